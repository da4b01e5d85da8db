#pragma once

#include <QFont>
#include <QString>
#include <optional>

// Fonts looked up by name, as the platform's font-by-name lookup answers:
// a name that names no installed font gives none, rather than a fallback.
namespace fonts {

// The font of that family at a size in points (one point is one pixel on a
// 1x surface). A name that fontconfig maps to a metric-compatible family
// (Helvetica to Liberation Sans) counts as found; a name that only falls
// back to the default family does not.
std::optional<QFont> fontNamed(const QString &name, double size);
// The font text gets when no font is named: the application's default
// family at 12 points.
QFont defaultFont();
// A size in points as a pixel size, at least 1.
int pixelSizeFor(double size);

} // namespace fonts
