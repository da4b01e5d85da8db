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

styledtext::StyledText makeAttributedText(const QString &text, const QString &fontName, double fontSize,
                                          const RGBColor &color)
{
    styledtext::Attributes a;
    a.font = fonts::fontNamed(fontName, fontSize);
    a.foreground = color.toQColor();
    return styledtext::StyledText(text, a);
}

styledtext::StyledText setText(const QString &text, const QString &fontName, double fontSize, const RGBColor &textColor,
                               qint64 alignment, const RGBColor &shadowColor, QSizeF shadowOffset,
                               double shadowBlurRadius, qint64 underline, const RGBColor &underlineColor,
                               qint64 strikethrough, const RGBColor &strikethroughColor, double kern,
                               double lineSpacing, double strokeWidth, const RGBColor &strokeColor, bool bold,
                               bool italic)
{
    const styledtext::Shadow shadow{shadowColor.toQColor(), shadowOffset, shadowBlurRadius};
    styledtext::ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    paragraph.alignment = alignmentFor(alignment);

    styledtext::Attributes a;
    a.baselineOffset = 0;
    a.paragraph = paragraph;
    a.underline = lineStyle(underline);
    a.underlineColor = underlineColor.toQColor();
    a.strikethrough = lineStyle(strikethrough);
    a.strikethroughColor = strikethroughColor.toQColor();
    if (const auto font = fonts::fontNamed(fontName, fontSize))
        a.font = makeBolItalicFont(*font, bold, italic);
    a.foreground = textColor.toQColor();
    a.shadow = shadow;
    a.kern = float(kern);
    a.strokeColor = strokeColor.toQColor();
    a.strokeWidth = float(strokeWidth);
    return styledtext::StyledText(text, a);
}

} // namespace toolkit
