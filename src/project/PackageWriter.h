#pragma once

#include "project/format/ProjectFormat.h"

#include <QString>

namespace project {

// The staging folder "package" in the application folder.
QString stagingFolder(const QString &appFolder);

// Writes a package's three files into the staging folder, checking each,
// and puts the package at `target` in place of whatever was there. The
// application folder also keeps the note of a replacement under way.
// On failure `reason` holds the system's text, the target is as it was and
// the staging folder is gone; `moveFailed` tells whether the files were
// written and only putting the package in place failed.
bool writePackage(const PackageFiles &files, const QString &target, const QString &appFolder, QString *reason,
                  bool *moveFailed = nullptr);

// Puts back a package that a save cut short had set aside, and removes
// what it left; run at start-up.
void recoverInterruptedSaves(const QString &appFolder);

} // namespace project
