#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

// File and path operations of the toolkit: path tests, file types, shell
// quoting, copying, moving and deleting, folder listings, text files,
// bookmarks, volume names and sizes. Nothing reports an error: a failed
// operation does nothing, a failed read gives none (std::nullopt).
namespace toolkit {

// Whether the path is a folder; a document package counts only when
// `packages` is true.
bool isPathDirectory(const QString &path, bool packages);
// Whether no element of the list equals the text (case-sensitive).
bool validateUnique(const QString &text, const QStringList &list);
// The type identifier (MIME type) of the item at the path, and its description.
std::optional<QString> getfiletype1(const QString &path);
std::optional<QString> getfiletype2(const QString &path);
QString getitsDirectory(const QString &path);
// Every blank escaped with a backslash.
QString convertShell(const QString &path);
// The text as one single-quoted shell word.
QString convertShellString(const QString &text);
QUrl convertpathURL(const QString &path, bool directory);

// Copies the item into the folder under its own name, unless something is there already.
void copyfile1(const QString &source, const QString &destinationFolder);
// Copies the item to the target path, unless something is there already.
void copyfile2(const QString &source, const QString &target);
// Moves the item into the folder under its own name, unless something is
// there already; the source goes only once its copy is whole.
void movefile(const QString &source, const QString &destinationFolder);
// Removes the folder's entries and then the folder; never "", "/" or the
// home folder, and never through a link.
void deleteAllFiles(const QString &folder);
// The folder's entries, hidden ones included; 0 when it cannot be listed.
qint64 countFiles(const QString &folder);
// The lines of a UTF-8 text file (CR LF is one break); none when unreadable.
std::optional<QStringList> readTextlines(const QString &path);
std::optional<QString> readText(const QString &path);
std::optional<QByteArray> convertURLtoBookmark(const QUrl &url);
std::optional<QUrl> convertBookmarktoURL(const QByteArray &bookmark);
std::optional<QString> getVolumeName(const QString &path);
// The full paths of the folder's entries that do not begin with "."; none
// when the folder is empty or cannot be listed.
std::optional<QStringList> getFileContents(const QString &folder);
qint64 getFilesize(const QString &path);
// "1.5KB" (unit 0), "2.5MB" (unit 1) or "1.5GB" (any other unit), in decimal
// units; the size is a number or a text that begins with one.
QString translateSize(const QVariant &size, qint64 unit);

} // namespace toolkit
