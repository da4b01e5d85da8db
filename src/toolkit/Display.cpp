/*
 * Reports the desktop picture's path, with an empty one turned into none, and whether the largest
 * screen scale exceeds 1.
 */
#include "toolkit/Display.h"

#include "platform/screen/DesktopPicture.h"
#include "platform/screen/Screens.h"

namespace toolkit {

std::optional<QString> getCurrentDesktop()
{
    const QString path = screen::desktopPicturePath();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool isRetina()
{
    return screen::largestBackingScaleFactor() > 1.0f;
}

} // namespace toolkit
