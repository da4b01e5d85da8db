#pragma once

#include "platform/files/Access.h"
#include "project/format/ProjectFormat.h"

#include <QString>

namespace project {

// How a save failed.
enum class WriteFailure {
    None,
    NotWritten,   // nothing was put in place: the files, the folder or the check
    NotMoved,     // the files were written; only putting the package in place failed
    NotAPackage,  // what is at the target is no package (isPackageAt), and stays
    Unreadable,   // what is at the target is a folder that cannot be read, and stays
    NotKeptThere, // the target's file system cannot keep a package as it is to be
};

// Writes a package's three files into a staging folder of this save's own
// beside the target, checking each, and puts the package at `target` (the
// package a link there points to) in place of the package that was there.
// The application folder keeps the note of a replacement under way. Files
// that a reader would refuse (see fitsReader) are not written at all. On
// failure `reason` holds the system's text, `failure` its kind, the target
// is as it was and nothing is left beside it. While another save into the
// same folder ends, the thread's events but user input are handled.
// With `bound` (the package opened or last saved there), the package is no
// more open than that one was unless it is still the one at the target;
// `saved` gets the package as it was put in place. Where what the save
// moved from the target could not go back, `keptAside` says where it is.
bool writePackage(const PackageFiles &files, const QString &target, const QString &appFolder, QString *reason,
                  WriteFailure *failure = nullptr, const std::optional<files::AccessSnapshot> &bound = std::nullopt,
                  std::optional<files::AccessSnapshot> *saved = nullptr, QString *keptAside = nullptr);

// Whether a save may replace what is at `path` (a link followed): nothing,
// or a folder holding nothing or one of a package's files. A damaged
// package, or one with files added by hand, is one; a file or any other
// folder is not, nor a folder that cannot be read (`readError` gets the
// errno of the read then, else 0).
bool isPackageAt(const QString &path, int *readError = nullptr);

// Where nothing is at `package` but a save of it cut short had set the old
// package aside beside it, puts that back (under the folder's lock, the
// thread's events but user input handled while another save there ends);
// answers whether it did. For an open or a save of a name that looks free.
bool putBackInterruptedSave(const QString &package);

// Puts back a package that a save cut short had set aside, and removes
// what it left; run at start-up.
void recoverInterruptedSaves(const QString &appFolder);

} // namespace project
