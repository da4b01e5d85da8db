#pragma once

#include <QString>
#include <optional>

// The user's screens and desktop.
namespace toolkit {

// The file of the main screen's desktop picture; none when the desktop
// names no picture file.
std::optional<QString> getCurrentDesktop();

// Whether any attached screen has more than one pixel per point, whichever
// screen the program's windows are on.
bool isRetina();

} // namespace toolkit
