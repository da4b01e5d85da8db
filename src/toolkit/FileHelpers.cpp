/*
 * Answers questions about paths and performs simple copy, move and delete work, leaving the disk
 * access to the files namespace and Qt. The functions share no state and need no order of calls,
 * since each one looks at the disk afresh. Two private helpers carry common steps: one builds the
 * target path for copying or moving into a folder, the other finds the type behind both type
 * queries. Reading lines is built on reading text, so both fail for the same files.
 */
#include "toolkit/FileHelpers.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/files/Bookmarks.h"
#include "platform/files/Files.h"
#include "platform/text/NumberText.h"
#include "platform/text/Strings.h"
#include "toolkit/TextSearch.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QStorageInfo>

namespace toolkit {
namespace {

// The folders that the application treats as documents: project packages.
const QStringList kPackageExtensions{QStringLiteral("qdx")};

// Text files larger than this are not read whole.
constexpr qint64 kMaxTextBytes = qint64(1) << 30;

// Keeps only the last component of the source: "/a/b.txt" into "/c" gives "/c/b.txt".
QString targetIn(const QString &source, const QString &destinationFolder)
{
    return files::appendingPathComponent(destinationFolder, files::lastPathComponent(source));
}

std::optional<QMimeType> typeOf(const QString &path)
{
    // QMimeDatabase can guess a type from the name alone, so without this test a path with nothing
    // at it would still get a type.
    if (!files::exists(path))
        return std::nullopt;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (!type.isValid())
        return std::nullopt;
    return type;
}

bool isNewline(QChar c)
{
    // The range covers line feed, vertical tab, form feed and carriage return; the rest are next
    // line, line separator and paragraph separator. A CR LF pair matches twice here, and
    // readTextlines joins it.
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

bool isPathDirectory(const QString &path, bool packages)
{
    if (!files::isDirectory(path))
        return false;
    return packages || !files::isPackage(path, kPackageExtensions);
}

bool validateUnique(const QString &text, const QStringList &list)
{
    return !list.contains(text, Qt::CaseSensitive);
}

std::optional<QString> getfiletype1(const QString &path)
{
    const auto type = typeOf(path);
    return type ? std::optional<QString>(type->name()) : std::nullopt;
}

std::optional<QString> getfiletype2(const QString &path)
{
    const auto type = typeOf(path);
    // The description is localised by Qt, so it suits display rather than comparison. A type
    // without one gives none here, while getfiletype1 still gives its name.
    if (!type || type->comment().isEmpty())
        return std::nullopt;
    return type->comment();
}

QString getitsDirectory(const QString &path)
{
    return files::deletingLastPathComponent(path);
}

QString convertShell(const QString &path)
{
    return Replace(path, QStringLiteral(" "), QStringLiteral("\\ "));
}

QString convertShellString(const QString &text)
{
    QString quoted = text;
    // A shell has no escape inside single quotes, so each quote closes the word, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QUrl convertpathURL(const QString &path, bool directory)
{
    if (path.isEmpty())
        return {};
    QString absolute = QFileInfo(path).absoluteFilePath();
    // The final slash marks a folder, so a relative URL resolved against the result lands inside
    // it, not beside it. The root already ends in one and gets no second.
    if (directory && !absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    return QUrl::fromLocalFile(absolute);
}

void copyfile1(const QString &source, const QString &destinationFolder)
{
    const QString target = targetIn(source, destinationFolder);
    if (!files::exists(target))
        files::copyItem(source, target);
}

void copyfile2(const QString &source, const QString &target)
{
    files::copyItem(source, target);
}

void movefile(const QString &source, const QString &destinationFolder)
{
    // A source that already lies in the folder is its own target, so it counts as present and
    // stays where it is.
    const QString target = targetIn(source, destinationFolder);
    if (!files::exists(target))
        files::moveItem(source, target);
}

void deleteAllFiles(const QString &folder)
{
    // This test must stay ahead of the listing and the loop, which remove entries one by one.
    if (files::isProtectedPath(folder))
        return;
    // A link at the folder's place is removed itself, never emptied through.
    const auto names = files::listFolder(folder, false);
    // A folder that cannot be listed counts as having no entries, and its own removal is still
    // tried below.
    for (const QString &name : names.value_or(QStringList())) {
        const QString entry = files::appendingPathComponent(folder, name);
        if (core::fileExists(entry))
            files::removeItem(entry);
    }
    if (core::fileExists(folder))
        files::removeItem(folder);
}

qint64 countFiles(const QString &folder)
{
    // Zero stands for an empty folder as well as a failed listing. Names beginning with a dot
    // count here but are dropped by getFileContents, so the two can differ.
    const auto names = files::listFolder(folder);
    return names ? names->size() : 0;
}

std::optional<QStringList> readTextlines(const QString &path)
{
    const auto text = readText(path);
    if (!text)
        return std::nullopt;
    QStringList lines;
    // Start is the first character of the line being gathered. "a\r\nb\n" gives "a", "b" and "":
    // the break at 1 takes the line feed at 2 with it, and the next line starts at 3.
    qsizetype start = 0;
    for (qsizetype i = 0; i < text->size(); ++i) {
        if (!isNewline(text->at(i)))
            continue;
        lines << text->mid(start, i - start);
        if (text->at(i) == QLatin1Char('\r') && i + 1 < text->size() && text->at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // What follows the last break is a line even when empty, so an empty file gives one empty
    // line.
    lines << text->mid(start);
    return lines;
}

std::optional<QString> readText(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    if (!files::readRegularFile(path, kMaxTextBytes, &bytes))
        return std::nullopt;
    return text::decodeUtf8(bytes);
}

std::optional<QByteArray> convertURLtoBookmark(const QUrl &url)
{
    return files::bookmarkData(url, files::WithSecurityScope);
}

std::optional<QUrl> convertBookmarktoURL(const QByteArray &bookmark)
{
    // Resolves with the security scope that convertURLtoBookmark asks for, so the two belong
    // together.
    bool stale = false;
    return files::resolveBookmark(bookmark, files::ResolveWithSecurityScope, &stale);
}

std::optional<QString> getVolumeName(const QString &path)
{
    if (path.isEmpty() || !files::exists(path))
        return std::nullopt;
    const QStorageInfo volume(path);
    if (!volume.isValid())
        return std::nullopt;
    // A volume without a label is named after its mount point, as file managers show it.
    return volume.name().isEmpty() ? volume.displayName() : volume.name();
}

std::optional<QStringList> getFileContents(const QString &folder)
{
    const auto names = files::listFolder(folder);
    // This looks at the unfiltered listing: a folder holding nothing but dot entries passes it and
    // gives an empty list, not none.
    if (!names || names->isEmpty())
        return std::nullopt;
    QStringList paths;
    paths.reserve(names->size());
    for (const QString &name : *names)
        if (Left(name, 1) != QLatin1String("."))
            paths << files::appendingPathComponent(folder, name);
    return paths;
}

qint64 getFilesize(const QString &path)
{
    // An item whose size cannot be read gives 0, the same as an empty file.
    return files::itemSize(path).value_or(0);
}

QString translateSize(const QVariant &size, qint64 unit)
{
    const qint64 bytes = size.typeId() == QMetaType::QString ? text::longLongValue(size.toString()) : size.toLongLong();
    float divisor = 1000000000.f;
    const char *suffix = "GB";
    if (unit == 0) {
        divisor = 1000.f;
        suffix = "KB";
    } else if (unit == 1) {
        divisor = 1000000.f;
        suffix = "MB";
    }
    // The division is in single precision: 2500000 with unit 1 is divided by 1000000 and gives
    // "2.5MB". Byte counts above 16777216 may be rounded slightly first.
    return text::format01f(double(float(bytes) / divisor)) + QLatin1String(suffix);
}

} // namespace toolkit
