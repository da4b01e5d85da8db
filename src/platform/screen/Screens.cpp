/*
 * Gives the largest device pixel ratio of the attached screens, starting from 1 so that smaller
 * ratios never lower the result.
 */
#include "platform/screen/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace screen {

float largestBackingScaleFactor()
{
    float scale = 1.0f;
    if (!qGuiApp || !QGuiApplication::primaryScreen())
        return scale;
    for (const QScreen *screen : QGuiApplication::screens())
        scale = std::max(scale, float(screen->devicePixelRatio()));
    return scale;
}

} // namespace screen
