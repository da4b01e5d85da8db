/*
 * Builds fonts and styled text from plain names, numbers and flags. Private helpers turn the
 * integer codes into enum values and send unknown codes to a fallback. The shorter text builder
 * sets a colour and a font, while the longer one lays a full set of attributes over the text and
 * passes its font through the bold and italic conversion. In both, a failed font lookup still
 * gives usable text.
 */
#include "toolkit/Fonts.h"

#include "platform/text/Fonts.h"

namespace toolkit {
namespace {

text::LineStyle lineStyle(qint64 value)
{
    if (value == 0)
        return text::LineStyle::None;
    // Every code except 0 and 1 ends here as double, negative ones included.
    return value == 1 ? text::LineStyle::Single : text::LineStyle::Double;
}

text::Alignment alignmentFor(qint64 value)
{
    switch (value) {
    case 0:
        return text::Alignment::Left;
    case 1:
        return text::Alignment::Center;
    case 2:
        return text::Alignment::Right;
    case 3:
        return text::Alignment::Justified;
    default:
        return text::Alignment::Natural;
    }
}

} // namespace

QFont makeBolItalicFont(const QFont &font, bool bold, bool italic)
{
    // Both flags false means no change, not a plain face: a font that is already bold stays bold.
    if (!bold && !italic)
        return font;
    // When the conversion gives nothing, the original font comes back with neither trait added,
    // even if only one of the two was the obstacle.
    return text::convertFont(font, bold, italic).value_or(font);
}

text::StyledText makeAttributedText(const QString &text, const QString &fontName, double fontSize,
                                    const image::RGBColor &color)
{
    text::StyledText::Attributes a{{text::StyledText::ForegroundColorAttribute, QVariant::fromValue(color)}};
    // The attribute is left out rather than filled with a substitute, so the choice of a default
    // font stays with the layout.
    if (const auto font = text::fontWithName(fontName, fontSize))
        a.insert(text::StyledText::FontAttribute, *font);
    return text::StyledText(text, a);
}

text::StyledText setText(const QString &text, const QString &fontName, double fontSize,
                         const image::RGBColor &textColor, qint64 alignment, const image::RGBColor &shadowColor,
                         QSizeF shadowOffset, double shadowBlurRadius, qint64 underline,
                         const image::RGBColor &underlineColor, qint64 strikethrough,
                         const image::RGBColor &strikethroughColor, double kern, double lineSpacing, double strokeWidth,
                         const image::RGBColor &strokeColor, bool bold, bool italic)
{
    // The shadow and the paragraph style are each one attribute value holding several settings, so
    // they are put together before being set.
    const text::Shadow shadow{shadowColor, shadowOffset, shadowBlurRadius};
    text::ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.alignment = alignmentFor(alignment);

    text::StyledText out(text);
    // Setting attributes leaves the characters alone, so this length holds for all the calls
    // below. Empty text gives a range of length 0.
    const qsizetype all = out.length();
    const auto set = [&](const QString &name, const QVariant &value) { out.addAttribute(name, value, 0, all); };
    set(text::StyledText::BaselineOffsetAttribute, 0.0);
    set(text::StyledText::ParagraphStyleAttribute, QVariant::fromValue(paragraph));
    set(text::StyledText::UnderlineStyleAttribute, QVariant::fromValue(lineStyle(underline)));
    set(text::StyledText::UnderlineColorAttribute, QVariant::fromValue(underlineColor));
    set(text::StyledText::StrikethroughStyleAttribute, QVariant::fromValue(lineStyle(strikethrough)));
    set(text::StyledText::StrikethroughColorAttribute, QVariant::fromValue(strikethroughColor));
    // Foreground, shadow and font together; a name that names no font only drops the font.
    set(text::StyledText::ForegroundColorAttribute, QVariant::fromValue(textColor));
    set(text::StyledText::ShadowAttribute, QVariant::fromValue(shadow));
    // Bold and italic act on the font found here, so they have no effect when the name finds none.
    if (const auto font = text::fontWithName(fontName, fontSize))
        set(text::StyledText::FontAttribute, makeBolItalicFont(*font, bold, italic));
    // Kern and stroke width are handed over in single precision.
    set(text::StyledText::KernAttribute, double(float(kern)));
    set(text::StyledText::StrokeColorAttribute, QVariant::fromValue(strokeColor));
    set(text::StyledText::StrokeWidthAttribute, double(float(strokeWidth)));
    return out;
}

} // namespace toolkit
