#pragma once

#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <map>
#include <sys/stat.h>

// Folders as name -> bytes maps, for tests that check what a folder holds
// byte for byte.
namespace filetrees {

using Tree = std::map<QString, QByteArray>;

inline bool makeTree(const QString &folder, const Tree &tree)
{
    QDir().mkpath(folder);
    for (const auto &[name, data] : tree) {
        QFile f(folder + QLatin1Char('/') + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return false;
    }
    return true;
}

inline Tree readTree(const QString &folder)
{
    Tree tree;
    for (const QFileInfo &e : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile f(e.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            tree[e.fileName()] = f.readAll();
    }
    return tree;
}

// What a folder holds all the way down, by each item's path in it: its
// owner, kind and mode, and its bytes or link target. Links are not followed.
inline std::map<QString, QString> snapshot(const QString &root, const QString &under = QString())
{
    std::map<QString, QString> out;
    const QString folder = under.isEmpty() ? root : root + QLatin1Char('/') + under;
    for (const QString &name : files::listFolder(folder, false).value_or(QStringList())) {
        const QString rel = under.isEmpty() ? name : under + QLatin1Char('/') + name;
        const QString path = root + QLatin1Char('/') + rel;
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString &entry = out[rel];
        entry = QString::number(st.st_uid) + QLatin1Char(' ') + QString::number(st.st_mode, 8) + QLatin1Char(' ');
        if (S_ISLNK(st.st_mode)) {
            entry += QFileInfo(path).symLinkTarget();
        } else if (S_ISREG(st.st_mode)) {
            QFile f(path);
            entry += f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(unreadable)");
        } else if (S_ISDIR(st.st_mode)) {
            out.merge(snapshot(root, rel));
        }
    }
    return out;
}

// What a folder holds besides the names in `keep`, hidden items included.
inline QStringList others(const QString &folder, const QStringList &keep)
{
    QStringList out;
    for (const QString &n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!keep.contains(n))
            out << n;
    return out;
}

// A package name of exactly `bytes` bytes of UTF-8: `ascii` plain letters,
// then three-byte characters, then plain letters to make it up, `last`
// and ".qdx".
inline QString nameOfBytes(int bytes, int ascii = 0, QChar last = QLatin1Char('z'))
{
    QString name(ascii, QLatin1Char('a'));
    while (name.toUtf8().size() + 3 + 5 <= bytes)
        name += QChar(0x2609); // the sun sign
    while (name.toUtf8().size() + 5 < bytes)
        name += QLatin1Char('b');
    return name + last + QStringLiteral(".qdx");
}

// How a test names a file system's rename flags in its traces.
inline const char *flagsName(files::RenameFlags flags)
{
    return flags == files::RenameFlags::All          ? "every rename flag"
           : flags == files::RenameFlags::NoExchange ? "no exchange"
                                                     : "no flags";
}

// Installs a fault seam for the life of the object.
struct ScopedFaults {
    files::FaultInjection f;
    ScopedFaults() { files::setFaultInjection(&f); }
    ~ScopedFaults() { files::setFaultInjection(nullptr); }
};

// What replacements of `target` made beside it.
inline QStringList besideOf(const QString &target)
{
    QStringList out;
    for (const QString &n : others(QFileInfo(target).absolutePath(), {}))
        if (files::isStagingName(target, n) || files::isSetAsideName(target, n))
            out << n;
    return out;
}

// Leaves `target` as a kill between setting the old package aside and
// moving the new one in leaves it where no journal note could be written:
// `old` under the name a replacement sets the old package aside under,
// `staged` beside it under a staging name, nothing at the target. Made
// without the lock, so that nothing else in the folder is sorted out
// meanwhile. False when it could not be made so.
inline bool leaveCutShort(const QString &target, const Tree &old, const Tree &staged)
{
    QString setAside;
    QString staging;
    {
        ScopedFaults faults;
        faults.f.renameFlags = files::RenameFlags::None;
        faults.f.atStep = [&](files::Step step, const QString &path) {
            if (step == files::Step::SetAside)
                setAside = path;
            return step == files::Step::Lock ? ENOLCK : 0;
        };
        // Something at the target, so that the commit sets it aside.
        if (!files::exists(target) && !QDir().mkpath(target))
            return false;
        files::FolderReplacement r(target, {});
        staging = r.stagingFolder();
        if (staging.isEmpty() || !makeTree(staging, old) || !r.commit())
            return false;
    }
    return files::isSetAsideName(target, QFileInfo(setAside).fileName()) &&
           std::rename(QFile::encodeName(target).constData(), QFile::encodeName(setAside).constData()) == 0 &&
           makeTree(staging, staged) && besideOf(target).size() == 2;
}

} // namespace filetrees
