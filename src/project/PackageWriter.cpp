#include "project/PackageWriter.h"

#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"

#include <QDir>

namespace project {

QString stagingFolder(const QString &appFolder)
{
    return QDir(appFolder).filePath(QStringLiteral("package"));
}

bool writePackage(const PackageFiles &files, const QString &target, const QString &appFolder, QString *reason,
                  bool *moveFailed)
{
    if (moveFailed)
        *moveFailed = false;
    auto fail = [&](const QString &why) {
        if (reason)
            *reason = why;
        return false;
    };
    if (target.isEmpty())
        return fail(QStringLiteral("No place to save to was given."));
    const QString staging = stagingFolder(appFolder);
    // A staging folder left by a save that never finished goes first.
    if (files::exists(staging) && !files::removeItem(staging))
        return fail(QStringLiteral("The folder “%1” left by an earlier save cannot be removed.").arg(staging));
    if (!files::createFolder(staging))
        return fail(QStringLiteral("The folder “%1” cannot be created.").arg(staging));

    const struct {
        const QString &name;
        const QByteArray &data;
    } parts[] = {{data1FileName, files.data1}, {data2FileName, files.data2}, {data3FileName, files.data3}};
    for (const auto &part : parts) {
        QString why;
        if (part.data.isEmpty())
            why = QStringLiteral("its content could not be made");
        else if (files::writeFileAtomically(QDir(staging).filePath(part.name), part.data, &why))
            continue;
        files::removeItem(staging);
        return fail(QStringLiteral("“%1” cannot be written: %2").arg(part.name, why));
    }
    QString why;
    if (!files::replaceFolder(staging, target, appFolder, &why)) {
        if (moveFailed)
            *moveFailed = true;
        return fail(why);
    }
    return true;
}

void recoverInterruptedSaves(const QString &appFolder)
{
    files::recoverReplacements(appFolder);
}

} // namespace project
