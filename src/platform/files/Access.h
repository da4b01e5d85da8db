#pragma once

#include <QString>

#include <sys/types.h>

// Who may read an item: carried from an old package to the new one that
// replaces it, so that a save never opens a package to more people.
namespace files {

// The process's umask, read without setting it (a umask() pair would change
// it for other threads meanwhile).
mode_t processUmask();

// Gives the folder `staged` (and each entry in it) the access of the item at
// `target`: owner where the saver may set it, group where the saver may
// (otherwise the group gets no more than others), modes, access ACLs by name
// and the folder's default ACL (otherwise the mode allows no more than the
// ACL did). An entry the old one lacks gets the folder's rights for a new
// file, less the umask. Where no folder is at the target, the new one gets
// what a folder and files made in its place would: 0777 and 0666 less the
// umask, or the parent's default ACL. Links in the folder are left as they
// are. Answers 0, or the errno of a mode that could not be set where that
// leaves an item more open than it is to be.
int takeAccess(const QString &target, const QString &staged);

} // namespace files
