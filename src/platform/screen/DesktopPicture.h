#pragma once

#include <QString>

// The desktop picture, as the desktop environment's own settings name it:
// GNOME's background keys (through gsettings) and KDE Plasma's desktop
// configuration file. With no desktop named in XDG_CURRENT_DESKTOP both are
// asked; other desktops keep it where we do not look.
namespace screen {

// The file of the main screen's desktop picture; empty when the desktop
// names none, or names one that is not a file on this machine.
QString desktopPicturePath();

} // namespace screen
