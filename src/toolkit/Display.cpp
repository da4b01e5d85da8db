#include "toolkit/Display.h"

#include "platform/ui/DesktopPicture.h"
#include "platform/ui/Screens.h"

namespace toolkit {

std::optional<QString> getCurrentDesktop()
{
    const QString path = ui::desktopPicturePath();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool isRetina()
{
    return ui::largestBackingScaleFactor() > 1.0f;
}

} // namespace toolkit
