#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <sys/types.h>

// Who may read an item: carried from an old package to the new one that
// replaces it, so that a save never opens a package to more people.
namespace files {

struct AccessSnapshot;

// The process's umask, read without setting it (a umask() pair would change
// it for other threads meanwhile).
mode_t processUmask();

// What takeAccess answers where a mode was reported given but the item,
// read back, is more open than it is to be (a file system that keeps modes
// of its own).
inline constexpr int modesNotKept = -1;

// The most open, in its group's and others' rights, that the entry `name`
// (a file) of a package put at `target`, or the folder itself for an empty
// name, may be while it is staged: where a package is there, what the
// commit will leave it (see takeAccess); where none is, any (a new package
// keeps what its file system gives it). `umask` is the process's, read once
// for the save.
mode_t intendedMode(const QString &target, mode_t umask, const QString &name = QString());

// For an item just made at `path`, open as `fd`, that was to get the mode
// `mode`: where it came out more open, it is given `mode` and read back.
// Answers whether it is now no more open than `mostOpen`.
bool closeMadeItem(int fd, const QString &path, mode_t mode, mode_t mostOpen);

// Gives the folder `staged` (and each entry in it) the access of the item at
// `target`: owner where the saver may set it, group where the saver may
// (otherwise nobody gains: the group and others get what both had), modes,
// access ACLs by name and the folder's default ACL (otherwise the mode allows
// no more than the ACL did). An entry the old one lacks gets the folder's
// rights for a new file, less the umask. Where no folder is at the target,
// the new one gets what a folder and files made in its place would: 0777 and
// 0666 less the umask, or the parent's default ACL, and the parent's
// set-group-id bit. Links in the folder are left as they are. Each item's
// modes are read back. Answers 0, or where a package was there and an item
// is left more open than it is to be, the errno of the mode that could not
// be set (modesNotKept where it was reported set); a new package keeps what
// its file system gives it, as any new item there does. `umask` is the
// process's, read once for the save.
//
// With `bound`, where the target is not the folder it was read from (another
// folder stands there, or none), each item gets no more than its namesake
// there had, or than the folder's rights for a new item where it had none:
// modes meet, and where the ACLs differ neither is kept and the bits open
// the item to no one either kept out. The folder's default ACL is then the
// bound's.
int takeAccess(const QString &target, const QString &staged, mode_t umask, const AccessSnapshot *bound = nullptr);

// Which folder a package was, and who might read it then: for a save that
// is to replace it, so that what stands at its place later is told apart
// and nothing saved there is more open than it was.
struct AccessSnapshot {
    struct Item {
        mode_t mode = 0;      // type, set-id and permission bits
        QByteArray acl;       // its access ACL as the kernel keeps it; empty for none
        bool aclLost = false; // it had one that could not be read
    };
    dev_t device = 0;
    ino_t inode = 0;
    // When the folder was made, where its file system tells (-1 where not):
    // a folder made later may get the inode of one removed.
    qint64 bornSec = -1;
    quint32 bornNsec = 0;
    Item folder;
    QByteArray folderRule; // its default ACL; empty for none
    // Its files and folders by name; a link has none.
    std::map<QString, Item> entries;
};

// The snapshot of the folder at `path` (a link there followed); none where
// no folder is there. A folder that cannot be listed has no entries.
std::optional<AccessSnapshot> readAccess(const QString &path);

// Whether the folder at `path` (a link followed) is the one `snapshot`
// was read from.
bool isSameFolder(const AccessSnapshot &snapshot, const QString &path);

} // namespace files
