#include "project/PackageWriter.h"

#include "platform/files/Files.h"
#include "platform/files/FolderReplace.h"

#include <QDir>

namespace project {

namespace {
QStringList packageFileNames()
{
    return {data1FileName, data2FileName, data3FileName};
}
} // namespace

bool writePackage(const PackageFiles &files, const QString &target, const QString &appFolder, QString *reason,
                  WriteFailure *failure, const std::optional<files::AccessSnapshot> &bound,
                  std::optional<files::AccessSnapshot> *saved, QString *keptAside)
{
    auto fail = [&](const QString &why, WriteFailure kind = WriteFailure::NotWritten) {
        if (reason)
            *reason = why;
        if (failure)
            *failure = kind;
        return false;
    };
    if (failure)
        *failure = WriteFailure::None;
    if (target.isEmpty())
        return fail(QStringLiteral("No place to save to was given."));
    QString why;
    if (!fitsReader(files, &why))
        return fail(why);
    // Another save into the folder may hold it for a while: the window
    // repaints meanwhile, and takes no input that could start another command.
    files::FolderReplacement replacement(target, appFolder, files::FolderReplacement::Wait::EventsRunning,
                                         packageFileNames(), bound);
    const auto refused = [&](const QString &why, WriteFailure otherwise) {
        if (keptAside)
            *keptAside = replacement.keptAside();
        // Of a folder that cannot be read, the reason is the system's text of the read.
        if (const int err = replacement.refusedReadError())
            return fail(files::errnoText(err), WriteFailure::Unreadable);
        return fail(why, replacement.refusedTarget()       ? WriteFailure::NotAPackage
                         : replacement.refusedFileSystem() ? WriteFailure::NotKeptThere
                                                           : otherwise);
    };
    if (replacement.stagingFolder().isEmpty())
        return refused(replacement.error(), WriteFailure::NotWritten);

    const struct {
        const QString &name;
        const QByteArray &data;
    } parts[] = {{data1FileName, files.data1}, {data2FileName, files.data2}, {data3FileName, files.data3}};
    // Each file is private until the commit gives it the package's access.
    for (const auto &part : parts) {
        if (part.data.isEmpty())
            why = QStringLiteral("its content could not be made");
        else if (replacement.stageFile(part.name, part.data, &why))
            continue;
        // The package cannot be saved there at all: said of the package.
        if (replacement.refusedFileSystem())
            return fail(why, WriteFailure::NotKeptThere);
        return fail(QStringLiteral("“%1” cannot be written: %2").arg(part.name, why));
    }
    if (!replacement.commit(&why))
        return refused(why, WriteFailure::NotMoved);
    if (saved)
        *saved = replacement.committedAccess();
    return true;
}

bool isPackageAt(const QString &path, int *readError)
{
    return files::isReplaceable(path, packageFileNames(), readError);
}

bool putBackInterruptedSave(const QString &package)
{
    return files::putBackSetAside(package, files::FolderReplacement::Wait::EventsRunning);
}

void recoverInterruptedSaves(const QString &appFolder)
{
    // Where an earlier version staged every save.
    const QString oldStaging = QDir(appFolder).filePath(QStringLiteral("package"));
    if (files::isDirectory(oldStaging))
        files::removeOwnItem(oldStaging);
    files::recoverReplacements(appFolder);
}

} // namespace project
