#pragma once

#include <QFont>
#include <QString>
#include <optional>

// Fonts looked up by name, as the platform's font-by-name lookup answers:
// a name that names no installed font gives none, rather than a fallback.
namespace fonts {

// The font of that name at a size in points (one point is one pixel on a
// 1x surface; Qt draws whole pixel sizes, see pixelSizeFor). A name
// that fontconfig maps to a metric-compatible family (Helvetica to
// Liberation Sans) counts as found; one that only falls back to the default
// family does not. A size that is not a positive finite number gives 12.
std::optional<QFont> fontWithName(const QString &name, double pointSize);
// Whether the name names a font, as fontWithName understands it.
bool fontExists(const QString &name);
// A size in points as the whole pixel size text is drawn at: rounded, from
// 1 to 4096 (1 for a size that is not finite).
int pixelSizeFor(double pointSize);

} // namespace fonts
