#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

// Styled text: characters with runs of attributes, and the one renderer that
// lays them out and draws them. It draws what Qt's own text drawing lacks:
// double underlines, coloured and double strikethroughs, outlined and
// outline-only glyphs, and blurred shadows.
namespace styledtext {

enum class LineStyle { None, Single, Double };

enum class Alignment {
    Natural, // left, or right for a right-to-left paragraph
    Left,
    Center,
    Right,
    Justified, // lines of a text laid out in a width stretch to it, but the last
};

struct Shadow {
    QColor color = QColor(0, 0, 0, 85); // black at a third, as shadows come by default
    QSizeF offset;                      // y upward: a positive height lifts the shadow
    double blurRadius = 0;
    friend bool operator==(const Shadow &, const Shadow &) = default;
};

struct ParagraphStyle {
    Alignment alignment = Alignment::Natural;
    double lineSpacing = 0; // extra space between a paragraph's lines
    friend bool operator==(const ParagraphStyle &, const ParagraphStyle &) = default;
};

// A missing value takes the renderer's default: defaultFont(), black, no
// shadow, natural alignment; a decoration without a colour of its own takes
// the foreground colour, and so does a stroke.
struct Attributes {
    std::optional<QFont> font;
    std::optional<QColor> foreground;
    std::optional<Shadow> shadow;
    std::optional<ParagraphStyle> paragraph;
    LineStyle underline = LineStyle::None;
    std::optional<QColor> underlineColor;
    LineStyle strikethrough = LineStyle::None;
    std::optional<QColor> strikethroughColor;
    double kern = 0; // extra advance after each character, in points
    // In percent of the font size: positive outlines the glyphs without
    // filling them, negative fills and outlines them, 0 only fills.
    double strokeWidth = 0;
    std::optional<QColor> strokeColor;
    double baselineOffset = 0; // points, upward
    friend bool operator==(const Attributes &, const Attributes &) = default;
};

struct Run {
    qsizetype start = 0;
    qsizetype length = 0;
    Attributes attributes;
};

class StyledText {
public:
    StyledText() = default;
    explicit StyledText(const QString &text, const Attributes &attributes = {});

    const QString &text() const { return m_text; }
    qsizetype length() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    // The runs cover the text in order, without gaps; none for an empty text.
    const QList<Run> &runs() const { return m_runs; }
    Attributes attributesAt(qsizetype index) const;

    // Edits the attributes over a range (cut to the text), splitting runs at
    // its ends; each run's own attributes are handed to `edit`.
    void editAttributes(qsizetype start, qsizetype length, const std::function<void(Attributes &)> &edit);
    void editAttributes(const std::function<void(Attributes &)> &edit) { editAttributes(0, length(), edit); }

private:
    void splitAt(qsizetype index);
    void mergeEqualNeighbours();

    QString m_text;
    QList<Run> m_runs;
};

// The font of a run that names none: Helvetica at 12 points.
QFont defaultFont();

// A styled text laid out once, to measure and draw as often as needed.
// Lines break at line breaks, and also to fit a width when one is given.
// Coordinates are in points with y downward from the layout's top-left corner.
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

// The size of a text drawn in one go, lines breaking at line breaks only.
QSizeF size(const StyledText &text);
// Lays the text out in the rectangle's width and draws it from its top-left corner.
void draw(QPainter &painter, const StyledText &text, QPointF topLeft, double width = 0);

} // namespace styledtext
