#pragma once

#include "platform/image/Color.h"
#include "platform/text/StyledText.h"

#include <QFont>
#include <QSizeF>
#include <QString>

// Fonts with bold and italic faces, and styled text built from a few
// settings. Draw the results with text::Layout.
namespace toolkit {

// The font with the bold and/or italic trait, from a real face of its family;
// the font itself when the family has no such face or neither flag is set.
QFont makeBolItalicFont(const QFont &font, bool bold, bool italic);

// The text in the named font at a size in points and in a colour. A name
// that names no installed font leaves the text in the default font.
text::StyledText makeAttributedText(const QString &text, const QString &fontName, double fontSize,
                                    const image::RGBColor &color);

// The text with every one of these settings over its whole length.
// alignment: 0 left, 1 centred, 2 right, 3 justified, others the default.
// underline and strikethrough: 0 none, 1 single, others double.
// kern: points after each character. strokeWidth: percent of the font size,
// positive outlines without filling, negative fills and outlines.
// A font name that names no font leaves the font out; the rest still holds.
text::StyledText setText(const QString &text, const QString &fontName, double fontSize,
                         const image::RGBColor &textColor, qint64 alignment, const image::RGBColor &shadowColor,
                         QSizeF shadowOffset, double shadowBlurRadius, qint64 underline,
                         const image::RGBColor &underlineColor, qint64 strikethrough,
                         const image::RGBColor &strikethroughColor, double kern, double lineSpacing, double strokeWidth,
                         const image::RGBColor &strokeColor, bool bold, bool italic);

} // namespace toolkit
