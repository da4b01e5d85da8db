#pragma once

#include "platform/image/Color.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

class QPainter;

namespace text {

// A mutable text with attributes over ranges of it (font, foreground colour,
// ...), each attribute a named value. Ranges count UTF-16 code units and are
// clipped to the text. Layout below lays it out and draws it.
class StyledText {
public:
    using Attributes = QVariantMap;
    // Attribute names and their value types.
    static inline const QString FontAttribute = QStringLiteral("font");                             // QFont
    static inline const QString ForegroundColorAttribute = QStringLiteral("foregroundColor");       // RGBColor
    static inline const QString ShadowAttribute = QStringLiteral("shadow");                         // Shadow
    static inline const QString ParagraphStyleAttribute = QStringLiteral("paragraphStyle");         // ParagraphStyle
    static inline const QString UnderlineStyleAttribute = QStringLiteral("underlineStyle");         // LineStyle
    static inline const QString UnderlineColorAttribute = QStringLiteral("underlineColor");         // RGBColor
    static inline const QString StrikethroughStyleAttribute = QStringLiteral("strikethroughStyle"); // LineStyle
    static inline const QString StrikethroughColorAttribute = QStringLiteral("strikethroughColor"); // RGBColor
    static inline const QString KernAttribute = QStringLiteral("kern");                             // double, points
    // double, percent of the font size: positive outlines the glyphs without
    // filling them, negative fills and outlines them, 0 only fills.
    static inline const QString StrokeWidthAttribute = QStringLiteral("strokeWidth");
    static inline const QString StrokeColorAttribute = QStringLiteral("strokeColor");       // RGBColor
    static inline const QString BaselineOffsetAttribute = QStringLiteral("baselineOffset"); // double, points, upward

    StyledText() = default;
    explicit StyledText(const QString &text, const Attributes &attributes = {});

    const QString &string() const { return m_text; }
    qsizetype length() const { return m_text.size(); }

    // Replaces every attribute over the range by `attributes`.
    void setAttributes(const Attributes &attributes, qsizetype location, qsizetype length);
    // Sets one attribute over the range, keeping the others.
    void addAttribute(const QString &name, const QVariant &value, qsizetype location, qsizetype length);
    void removeAttribute(const QString &name, qsizetype location, qsizetype length);
    // Replaces the characters of the range; the new ones take the attributes
    // of the character before them (or after, at the start).
    void replaceCharacters(qsizetype location, qsizetype length, const QString &text);
    void append(const StyledText &other);

    // The attributes at an index and the run of equal attributes around it.
    Attributes attributesAt(qsizetype index, qsizetype *runStart = nullptr, qsizetype *runLength = nullptr) const;
    QVariant attribute(const QString &name, qsizetype index) const;

    struct Run {
        qsizetype length = 0;
        Attributes attributes;
    };
    // The runs in text order; neighbours differ, and their lengths add up to the text's.
    const std::vector<Run> &runs() const { return m_runs; }

    friend bool operator==(const StyledText &a, const StyledText &b);

private:
    template <typename Edit> void editRange(qsizetype location, qsizetype length, Edit edit);
    void splitAt(qsizetype index);
    void merge();

    QString m_text;
    std::vector<Run> m_runs;
};

// The values of the drawing attributes, and the one renderer of styled text.
// It draws what Qt's own text drawing lacks: double underlines, coloured and
// double strikethroughs, outlined and outline-only glyphs, blurred shadows.
// A missing attribute takes its default: defaultFont(), black, no shadow,
// natural alignment; a line or a stroke without a colour of its own takes
// the foreground colour.

enum class LineStyle { None, Single, Double };

enum class Alignment {
    Natural, // left, or right for a right-to-left paragraph
    Left,
    Center,
    Right,
    Justified, // lines of a text laid out in a width stretch to it, but the last
};

struct Shadow {
    image::RGBColor color{0, 0, 0, 1.f / 3}; // black at a third, as shadows come by default
    QSizeF offset;                           // y upward: a positive height lifts the shadow
    double blurRadius = 0;
    friend bool operator==(const Shadow &, const Shadow &) = default;
};

struct ParagraphStyle {
    Alignment alignment = Alignment::Natural;
    double lineSpacing = 0; // extra space between lines
    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;
};

// An attribute's value when it is there and of type T.
template <typename T> std::optional<T> attributeOf(const StyledText::Attributes &attributes, const QString &name)
{
    const auto it = attributes.constFind(name);
    if (it == attributes.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

// The font of text that names none: Helvetica at 12 points.
QFont defaultFont();

// A styled text laid out once, to measure and draw as often as needed.
// Lines break at line breaks, and also to fit a width when one is given.
// Coordinates are in points with y downward from the layout's top-left
// corner; a paragraph takes the paragraph style of its first character.
class Layout {
public:
    explicit Layout(const StyledText &text, double width = 0);
    ~Layout();
    Layout(Layout &&) noexcept;
    Layout &operator=(Layout &&) noexcept;

    // The size that the text takes: the widest line (or the given width)
    // by the height of every line.
    QSizeF size() const;
    int lineCount() const;
    // The y of a line's baseline below the top.
    double baseline(int line) const;

    // Draws the text with the layout's top-left corner at `topLeft`.
    void draw(QPainter &painter, QPointF topLeft) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The size of a text laid out with lines breaking at line breaks only.
QSizeF size(const StyledText &text);
// Lays the text out (in `width` when it is positive) and draws it from `topLeft`.
void draw(QPainter &painter, const StyledText &text, QPointF topLeft, double width = 0);

} // namespace text
