#pragma once

#include <QFont>
#include <QString>
#include <optional>

// Fonts by name, the way the program asks for them: a name names a font only
// when an installed face carries it (Qt on its own would quietly substitute
// another family). Sizes are in points, one point a pixel; Qt draws text at
// whole pixel sizes, so a size is rounded to one (13.5 draws at 14).
namespace fonts {

// The font of a family name ("Liberation Sans"), a face name ("Liberation
// Sans Bold") or a PostScript-style name ("LiberationSans-Bold"), case and
// spaces aside. "Helvetica" (and its faces, "Helvetica-Oblique" ...) is Liberation
// Sans here, and a family name that fontconfig maps to a metric-compatible
// family (Arial to Liberation Sans) finds that family; a name that only
// falls back to the default family does not. The size as pixelSizeFor
// gives it. None when no installed face has the name.
std::optional<QFont> fontNamed(const QString &name, double size);

// Whether an installed face has the name, as fontNamed understands it.
bool fontExists(const QString &name);

// The font text gets when no font is named: the application's default
// family at 12 points.
QFont defaultFont();

// A size in points as a whole pixel size: 12 for a size that is not a
// positive number, at least 1, at most 4096.
int pixelSizeFor(double size);

// The font with the bold and/or italic trait added to the traits it has,
// keeping its family, width and size: a real face of the family (an oblique
// counts as italic; a face Qt would only synthesise does not). None when the
// family has no such face. With neither flag, the font itself.
std::optional<QFont> convertFont(const QFont &font, bool addBold, bool addItalic);

} // namespace fonts
