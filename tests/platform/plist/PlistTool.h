#pragma once

// Runs tests/platform/plist/plisttool.py: Python's plistlib as an
// independent reader and writer of property lists and keyed archives.

#include <QByteArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace plisttool {

inline QString script()
{
    // Beside this header, wherever the tree is.
    return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/plisttool.py");
}

struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline Result run(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{script()} + args);
    Result r;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "python3 did not start";
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "plisttool.py did not finish";
        p.kill();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// JSON text (see plisttool.py) to binary or XML property-list bytes.
inline QByteArray dump(const QByteArray &json, bool xml = false)
{
    const Result r = run(xml ? QStringList{"dump", "--xml"} : QStringList{"dump"}, json);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return r.out;
}

// Property-list bytes as plistlib reads them, in JSON.
inline QJsonDocument load(const QByteArray &bytes)
{
    const Result r = run({"load"}, bytes);
    EXPECT_EQ(r.exitCode, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out);
}

// A keyed archive's object graph as plistlib sees it; null with the reason
// in `why` when the layout is not the public one.
inline QJsonDocument decode(const QByteArray &bytes, QString *why = nullptr)
{
    const Result r = run({"decode"}, bytes);
    if (why)
        *why = QString::fromUtf8(r.err);
    return r.exitCode == 0 ? QJsonDocument::fromJson(r.out) : QJsonDocument();
}

inline QJsonDocument json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text));
}

} // namespace plisttool
