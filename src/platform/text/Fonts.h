#pragma once

#include <QFont>
#include <QString>
#include <optional>

// Fonts by name, the way the program asks for them: a name names a font only
// when an installed face carries it (Qt on its own would quietly substitute
// another family). Sizes are in points, one point a pixel; Qt draws text at
// whole pixel sizes, so a size is rounded to one (13.5 draws at 14).
namespace text {

// The font of a family name ("Liberation Sans"), a face name ("Liberation
// Sans Bold") or a PostScript-style name ("LiberationSans-Bold"), case and
// spaces aside, at a size in points (one point is one pixel on a 1x surface;
// Qt draws whole pixel sizes, see pixelSizeFor). "Helvetica" (and its faces,
// "Helvetica-Oblique" ...) is Liberation Sans here, and a family name that
// fontconfig maps to a metric-compatible family (Arial to Liberation Sans)
// finds that family; a name that only falls back to the default family does
// not. A size that is not a positive finite number gives 12.
std::optional<QFont> fontWithName(const QString &name, double pointSize);
// Whether the name names a font, as fontWithName understands it.
bool fontExists(const QString &name);
// A size in points as the whole pixel size text is drawn at: rounded, from
// 1 to 4096 (1 for a size that is not finite).
int pixelSizeFor(double pointSize);

// The font with the bold and/or italic trait added to the traits it has,
// keeping its family, width and size: a real face of the family (an oblique
// counts as italic; a face Qt would only synthesise does not). None when the
// family has no such face. With neither flag, the font itself.
std::optional<QFont> convertFont(const QFont &font, bool addBold, bool addItalic);

} // namespace text
