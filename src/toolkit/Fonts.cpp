#include "toolkit/Fonts.h"

#include "platform/text/Fonts.h"

namespace toolkit {
namespace {

styledtext::LineStyle lineStyle(qint64 value)
{
    if (value == 0)
        return styledtext::LineStyle::None;
    return value == 1 ? styledtext::LineStyle::Single : styledtext::LineStyle::Double;
}

styledtext::Alignment alignmentFor(qint64 value)
{
    switch (value) {
    case 0:
        return styledtext::Alignment::Left;
    case 1:
        return styledtext::Alignment::Center;
    case 2:
        return styledtext::Alignment::Right;
    case 3:
        return styledtext::Alignment::Justified;
    default:
        return styledtext::Alignment::Natural;
    }
}

} // namespace

QFont makeBolItalicFont(const QFont &font, bool bold, bool italic)
{
    if (!bold && !italic)
        return font;
    return fonts::convertFont(font, bold, italic).value_or(font);
}

StyledText makeAttributedText(const QString &text, const QString &fontName, double fontSize, const image::RGBColor &color)
{
    StyledText::Attributes a{{StyledText::ForegroundColorAttribute, QVariant::fromValue(color)}};
    if (const auto font = fonts::fontWithName(fontName, fontSize))
        a.insert(StyledText::FontAttribute, *font);
    return StyledText(text, a);
}

StyledText setText(const QString &text, const QString &fontName, double fontSize, const image::RGBColor &textColor,
                   qint64 alignment, const image::RGBColor &shadowColor, QSizeF shadowOffset, double shadowBlurRadius,
                   qint64 underline, const image::RGBColor &underlineColor, qint64 strikethrough,
                   const image::RGBColor &strikethroughColor, double kern, double lineSpacing, double strokeWidth,
                   const image::RGBColor &strokeColor, bool bold, bool italic)
{
    const styledtext::Shadow shadow{shadowColor, shadowOffset, shadowBlurRadius};
    styledtext::ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.alignment = alignmentFor(alignment);

    StyledText out(text);
    const qsizetype all = out.length();
    const auto set = [&](const QString &name, const QVariant &value) { out.addAttribute(name, value, 0, all); };
    set(StyledText::BaselineOffsetAttribute, 0.0);
    set(StyledText::ParagraphStyleAttribute, QVariant::fromValue(paragraph));
    set(StyledText::UnderlineStyleAttribute, QVariant::fromValue(lineStyle(underline)));
    set(StyledText::UnderlineColorAttribute, QVariant::fromValue(underlineColor));
    set(StyledText::StrikethroughStyleAttribute, QVariant::fromValue(lineStyle(strikethrough)));
    set(StyledText::StrikethroughColorAttribute, QVariant::fromValue(strikethroughColor));
    // Foreground, shadow and font together; a name that names no font only drops the font.
    set(StyledText::ForegroundColorAttribute, QVariant::fromValue(textColor));
    set(StyledText::ShadowAttribute, QVariant::fromValue(shadow));
    if (const auto font = fonts::fontWithName(fontName, fontSize))
        set(StyledText::FontAttribute, makeBolItalicFont(*font, bold, italic));
    // Kern and stroke width are handed over in single precision.
    set(StyledText::KernAttribute, double(float(kern)));
    set(StyledText::StrokeColorAttribute, QVariant::fromValue(strokeColor));
    set(StyledText::StrokeWidthAttribute, double(float(strokeWidth)));
    return out;
}

} // namespace toolkit
