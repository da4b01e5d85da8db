#pragma once

#include <QString>

namespace toolkit {

// Plays the resource name.type of the program's resource folder and returns
// at once. A missing file writes "error, file not found: <path>" to the
// system log and plays nothing.
void playSound(const QString &name, const QString &type);

} // namespace toolkit
