#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include <functional>
#include <sys/types.h>

// File-system services: standard folders and file operations that never
// silently destroy what is already at a target.
namespace files {

// Sets HOME from the password database when it is unset or empty; false
// when the user has no home there either.
bool settleHomeFolder();
// ~/.local/share (the per-user data folder), written out in full; empty
// when the user has no home folder at all.
QString applicationSupportFolder();
// The user's Documents folder.
QString documentsFolder();

// Whether anything (file, folder, link) exists at the path. An empty path is no.
bool exists(const QString &path);
bool isDirectory(const QString &path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool createFolder(const QString &path);
// Paths that no removal may take: "", "/" and the home folder (QDir("")
// would be the current folder).
bool isProtectedPath(const QString &path);
// Removes a file, or a folder with everything in it; a link is removed, never
// followed. Each folder is opened from its parent's descriptor, and each
// entry looked at again as it goes, so that one another process turns into
// a link meanwhile goes as a link. Refuses the protected paths.
bool removeItem(const QString &path);

// An owner no item has.
inline constexpr uid_t noOwner = uid_t(-1);
// Whether an item owned by `owner` may be one a save of this program made:
// the process's user's, and where that is root, also `packageOwner`'s (the
// owner of the package saved, whose items a save by root keeps).
bool isSaversItem(uid_t owner, uid_t packageOwner = noOwner);
// The same for what a save left (a staging folder, an old package set
// aside), removed only where it isSaversItem: one that is not is left, and
// the system log says so. Its folders go even where they are read-only: each
// folder of the saver's in it is made 0700 through its own descriptor first.
bool removeOwnItem(const QString &path, uid_t packageOwner = noOwner);

// The path with a link at its end followed (a chain of them, too), written
// out in full, as the system resolves it: each folder on the way is the one
// its links lead to, and ".." goes up from there; the path itself when it
// is no link. The link's target need not exist. Empty, with the reason,
// for a loop of links, or where the system could not reach the folder.
QString followingLinks(const QString &path, QString *error = nullptr);
// `prefix` followed by six random letters and digits: a fresh name to try,
// for items that must not meet another's.
QString uniqueName(const QString &prefix);
inline constexpr int uniqueSuffixLength = 6;

// The entry names of a folder in the order the file system gives them, hidden
// ones included, "." and ".." left out; none when the folder cannot be read.
// With followLink false, a link at the path itself is not listed through.
std::optional<QStringList> listFolder(const QString &path, bool followLink = true);
// A text here would be taken for followLink: the call does not compile.
std::optional<QStringList> listFolder(const QString &path, const char *) = delete;
std::optional<QStringList> listFolder(const QString &path, const QString &) = delete;
// Only the names that start with `prefix`, matched on the file system's
// bytes before any is turned into text: for a folder of many thousands of
// entries where a few are wanted. A name of its own, so that a prefix can
// never bind to listFolder's bool.
std::optional<QStringList> listFolderStartingWith(const QString &path, const QString &prefix, bool followLink = true);
// A folder whose extension is one of `extensions` (compared without regard to
// case): a document that the file manager shows as one item.
bool isPackage(const QString &path, const QStringList &extensions);
// The size in bytes of the item itself (a link's own size); none when it
// cannot be read.
std::optional<qint64> itemSize(const QString &path);

// The path rules of the platform's path texts: "/tmp" + "a" is "/tmp/a",
// "/tmp/" + "a" too; the last component of "/tmp/a/" is removed to "/tmp",
// of "/tmp" to "/", of "a" to ""; "a" + extension "png" is "a.png".
// "/tmp/" ends in "tmp", "/" in "/".
QString lastPathComponent(const QString &path);
QString appendingPathComponent(const QString &path, const QString &component);
QString deletingLastPathComponent(const QString &path);
QString appendingPathExtension(const QString &path, const QString &extension);

// Renames without replacing anything at `to`: in one step where the file
// system can refuse a replacement, else (FUSE, NFS and SMB take no rename
// flags) by a plain rename once `to` is seen free, which no other writer
// can race only where every writer of the folder holds its lock. Answers 0
// or the errno.
int renameNoReplace(const QString &from, const QString &to);
// Swaps the items at two names in one step; 0 or the errno (see
// isRenameFlagRefused).
int exchangeNames(const QString &a, const QString &b);
// Whether a rename's errno says the file system takes no such flag.
bool isRenameFlagRefused(int err);

// Moves an item without replacing anything at the destination; works across
// file systems by copying, checking the copy against the source, then
// removing the source. On failure `error` holds a readable reason.
bool moveItem(const QString &source, const QString &destination, QString *error = nullptr);
// Copies a file or a whole folder to a destination that must not exist, and
// never into itself. Links are copied as links, never followed; a FIFO is made
// anew; a device or socket fails the copy. A failed copy leaves nothing behind.
bool copyItem(const QString &source, const QString &destination, QString *error = nullptr);

// Writes the whole file or nothing: a fresh file beside it, written, synced
// and renamed over it. A link at the path is followed (the link stays); a
// file replaced keeps its mode, a new one has `newMode` less the umask. A
// new file that its file system makes more open than `newMode` is given it
// first; one that stays more open than `mostOpen` in its group's and
// others' rights (a file system that keeps modes of its own) gets no byte:
// the write fails. On failure
// what was at the path is as it was and `error` holds the system's reason.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr, unsigned newMode = 0666,
                         unsigned mostOpen = 07777);

// Writes a file that must not exist yet, in place, and syncs it: for a file
// whose name no one else uses, read only by a reader that can tell a short one.
bool writeNewFile(const QString &path, const QByteArray &data, QString *error = nullptr);

// What stopped a read, for a caller that reads again where another
// process may be replacing the file.
enum class ReadFault {
    None,
    Missing,  // no such file, or a stale handle of a network folder
    Changed,  // it grew while it was read, or differs from what was read before
    TooLarge, // larger than the cap, refused before a byte is read
    Refused,  // not a regular file, or any other error of the system
    Link,     // a link where OpenFolder reads an entry: it opens none
};

// Reads a regular file of at most `maxBytes`; refuses FIFOs, devices, sockets
// and anything that cannot be opened without blocking.
bool readRegularFile(const QString &path, qint64 maxBytes, QByteArray *out, QString *error = nullptr,
                     ReadFault *fault = nullptr);

// A folder held open (a link at its path followed), so that files read
// through it all come from that one folder, even when another process puts
// another folder at its path meanwhile. Its entries are read without
// following a link: one that is a link is refused (ReadFault::Link), so
// that whoever may write the folder cannot point a read at another file. That holds where the file system
// keeps an open folder apart from its name; FUSE folders that go by path
// (sshfs, bindfs) read whatever is at the path at each read.
class OpenFolder {
public:
    explicit OpenFolder(const QString &path);
    ~OpenFolder();
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The errno of a failed open (ENOENT for an empty path).
    int openError() const { return m_openError; }
    // readRegularFile of the entry `name` of the folder.
    bool readRegularFile(const QString &name, qint64 maxBytes, QByteArray *out, QString *error = nullptr,
                         ReadFault *fault = nullptr) const;
    // Whether the entry `name` holds exactly `bytes`, compared piece by
    // piece; false with ReadFault::Changed where it differs, else with the
    // fault that stopped the read.
    bool holds(const QString &name, const QByteArray &bytes, QString *error = nullptr,
               ReadFault *fault = nullptr) const;

private:
    // False, with the fault, where the folder is not open or the seam fails the read.
    bool mayRead(const QString &name, QString *error, ReadFault *fault) const;

    QString m_path;
    int m_fd = -1;
    int m_openError = 0;
};

// A seam for tests that make the file system fail or the process die at a
// chosen moment. Each guarded operation reports its step first; a step that
// answers an errno fails with it.
enum class Step {
    WriteFile, // a file about to be written (path: the file)
    CopyFile,  // a file about to be copied (path: the destination)
    Stage,     // the staging folder about to be made beside its target
    Exchange,  // staged and old about to swap places in one rename
    SetAside,  // the old item about to be set aside
    MoveIn,    // the new item about to take the target's name
    RemoveOld, // the old item about to be removed
    Lock,      // the replacement lock of a folder about to be taken (path: the folder)
    Acl,       // an item of a new package about to take an ACL (path: the item)
    Modes,     // an item of a new package about to take its modes (path: the item)
    ModeGiven, // an item just made with its mode, or given it; before it is read back (path: the item)
    Probe,    // the filled staging folder about to be renamed once, to see that it keeps its files (path: its new name)
    PutBack,  // what a replacement moved from the target, judged not its own, about to go back (path: the target)
    ReadFile, // a file of an OpenFolder about to be read (path: the file)
    Remove,   // an item of a removal about to be looked at and removed (path: the item)
};
// The rename flags a file system takes: FUSE, NFS and SMB take none.
enum class RenameFlags {
    All,
    NoExchange,
    None,
};
struct FaultInjection {
    // Bytes that writes may still use; a write past them stops there with
    // ENOSPC. Negative: no limit.
    qint64 spaceLeft = -1;
    // A flag refused makes the rename fail with EINVAL, as there.
    RenameFlags renameFlags = RenameFlags::All;
    // Called at each step; a non-zero answer is the errno the step fails with.
    std::function<int(Step, const QString &path)> atStep;
};
// Null removes it. The caller keeps ownership.
void setFaultInjection(FaultInjection *faults);
// The errno for a step (0: go on), asked of the installed seam.
int injectedFault(Step step, const QString &path);

// The modes given to a new package's items are read back: this is the
// reason where an item is more open than it was to be.
QString modesNotKeptText();

// The text of an errno, as the system gives it.
QString errnoText(int err);

} // namespace files
