/*
 * Keeps a text with runs of attributes, lays it out in lines and paints it with Qt. The runs cover
 * the text in order, with no empty run and no two equal neighbours; an edit splits runs at the
 * ends of its range, changes what lies between and merges again. A Layout breaks the text into
 * paragraphs and lines, then cuts the lines at run borders into pieces that hold glyphs, style and
 * position in layout coordinates. Drawing works from those pieces: shadows first, then text drawn
 * directly, then the layers of text that cast a shadow.
 */
#include "platform/text/StyledText.h"

#include "platform/image/Blur.h"
#include "platform/text/Fonts.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace text {

namespace {
// The part of [location, location + length) that lies inside a text of `size` units.
std::pair<qsizetype, qsizetype> clipped(qsizetype location, qsizetype length, qsizetype size)
{
    // Testing against max - length avoids overflowing the sum. A range may also start before the
    // text: location -2 with length 5 in ten units gives [0, 3). A negative length counts as
    // empty.
    const qsizetype end = length > 0 && location > std::numeric_limits<qsizetype>::max() - length
                              ? size
                              : location + std::max<qsizetype>(length, 0);
    return {std::clamp<qsizetype>(location, 0, size),
            std::clamp<qsizetype>(end, std::clamp<qsizetype>(location, 0, size), size)};
}
} // namespace

// An empty text has no runs at all, so attributes given with it are not kept.
StyledText::StyledText(const QString &text, const Attributes &attributes) : m_text(text)
{
    if (!m_text.isEmpty())
        m_runs.push_back({m_text.size(), attributes});
}

// Makes a run begin at index: a run of 5 split at 2 becomes runs of 2 and 3. An index on an
// existing border or at the text's end changes nothing. The result may hold equal neighbours, so
// callers finish with merge().
void StyledText::splitAt(qsizetype index)
{
    qsizetype start = 0;
    for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
        if (index == start)
            return;
        if (index < start + it->length) {
            Run tail{start + it->length - index, it->attributes};
            it->length = index - start;
            // The insertion invalidates the iterator, hence the immediate return.
            m_runs.insert(it + 1, std::move(tail));
            return;
        }
        start += it->length;
    }
}

// Restores the run rules after an edit by dropping empty runs and joining equal neighbours.
// operator== relies on this, because it compares run by run.
void StyledText::merge()
{
    std::vector<Run> merged;
    merged.reserve(m_runs.size());
    for (Run &r : m_runs) {
        if (r.length <= 0)
            continue;
        if (!merged.empty() && merged.back().attributes == r.attributes)
            merged.back().length += r.length;
        else
            merged.push_back(std::move(r));
    }
    m_runs = std::move(merged);
}

template <typename Edit> void StyledText::editRange(qsizetype location, qsizetype length, Edit edit)
{
    // The range is clipped first, so callers may pass any location and length; an empty result
    // leaves the runs alone.
    const auto [begin, end] = clipped(location, length, m_text.size());
    if (begin == end)
        return;
    splitAt(begin);
    splitAt(end);
    qsizetype start = 0;
    for (Run &r : m_runs) {
        // After the two splits each run lies wholly inside or outside the range, so testing its
        // start is enough.
        if (start >= begin && start < end)
            edit(r.attributes);
        start += r.length;
    }
    merge();
}

void StyledText::setAttributes(const Attributes &attributes, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a = attributes; });
}

void StyledText::addAttribute(const QString &name, const QVariant &value, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a.insert(name, value); });
}

void StyledText::removeAttribute(const QString &name, qsizetype location, qsizetype length)
{
    editRange(location, length, [&](Attributes &a) { a.remove(name); });
}

void StyledText::replaceCharacters(qsizetype location, qsizetype length, const QString &text)
{
    const auto [begin, end] = clipped(location, length, m_text.size());
    // Replacing characters: those of the first replaced one; inserting: those before, or after at the start.
    Attributes inherited;
    // The attributes are read before the splits and before the text changes, while the indexes
    // still describe the old content.
    if (end > begin)
        inherited = attributesAt(begin);
    else if (begin > 0)
        inherited = attributesAt(begin - 1);
    else
        inherited = attributesAt(0);
    splitAt(begin);
    splitAt(end);
    std::vector<Run> runs;
    qsizetype start = 0;
    bool inserted = false;
    for (Run &r : m_runs) {
        // The new run goes before the first run at or after begin. For a plain insertion begin
        // equals end, so the run found there is kept as well.
        if (start >= begin && !inserted) {
            runs.push_back({text.size(), inherited});
            inserted = true;
        }
        const qsizetype runStart = start;
        start += r.length;
        if (runStart < begin || runStart >= end)
            runs.push_back(std::move(r));
    }
    // The loop finds no place when inserting at the very end or into an empty text. If the new
    // text is empty, merge() removes the empty run again.
    if (!inserted)
        runs.push_back({text.size(), inherited});
    m_runs = std::move(runs);
    m_text.replace(begin, end - begin, text);
    merge();
}

void StyledText::append(const StyledText &other)
{
    m_text += other.m_text;
    auto from = other.m_runs.begin();
    // Only the seam can join two runs: the others already differ from their neighbours.
    if (from != other.m_runs.end() && !m_runs.empty() && m_runs.back().attributes == from->attributes) {
        m_runs.back().length += from->length;
        ++from;
    }
    m_runs.insert(m_runs.end(), from, other.m_runs.end());
}

// An index outside the text gives empty attributes and a run of length 0 at 0, as does an empty
// text. Either output pointer may be null.
StyledText::Attributes StyledText::attributesAt(qsizetype index, qsizetype *runStart, qsizetype *runLength) const
{
    qsizetype start = 0;
    for (const Run &r : m_runs) {
        if (index >= start && index < start + r.length) {
            if (runStart)
                *runStart = start;
            if (runLength)
                *runLength = r.length;
            return r.attributes;
        }
        start += r.length;
    }
    if (runStart)
        *runStart = 0;
    if (runLength)
        *runLength = 0;
    return {};
}

// Gives an invalid QVariant when the index is outside the text or the attribute is not set.
QVariant StyledText::attribute(const QString &name, qsizetype index) const
{
    return attributesAt(index).value(name);
}

bool operator==(const StyledText &a, const StyledText &b)
{
    if (a.m_text != b.m_text || a.m_runs.size() != b.m_runs.size())
        return false;
    for (std::size_t i = 0; i < a.m_runs.size(); ++i)
        if (a.m_runs[i].length != b.m_runs[i].length || a.m_runs[i].attributes != b.m_runs[i].attributes)
            return false;
    return true;
}

namespace {

// A run's attributes as the renderer uses them.
struct Style {
    std::optional<QFont> font;
    std::optional<QColor> foreground;
    std::optional<Shadow> shadow;
    std::optional<ParagraphStyle> paragraph;
    LineStyle underline = LineStyle::None;
    std::optional<QColor> underlineColor;
    LineStyle strikethrough = LineStyle::None;
    std::optional<QColor> strikethroughColor;
    double kern = 0;
    double strokeWidth = 0;
    std::optional<QColor> strokeColor;
    double baselineOffset = 0;
};

// A colour may be stored as either of two types; image::RGBColor is tried first, then QColor.
std::optional<QColor> colorOf(const StyledText::Attributes &a, const QString &name)
{
    if (const auto c = attributeOf<image::RGBColor>(a, name))
        return c->toQColor();
    return attributeOf<QColor>(a, name);
}

// Missing, unconvertible and non-finite values all become 0, so that layout and stroke arithmetic
// stay finite.
double numberOf(const StyledText::Attributes &a, const QString &name)
{
    const auto it = a.constFind(name);
    bool ok = false;
    const double v = it == a.constEnd() ? 0.0 : it->toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

LineStyle lineOf(const StyledText::Attributes &a, const QString &name)
{
    if (const auto l = attributeOf<LineStyle>(a, name))
        return *l;
    return LineStyle::None;
}

Style resolve(const StyledText::Attributes &a)
{
    Style s;
    s.font = attributeOf<QFont>(a, StyledText::FontAttribute);
    s.foreground = colorOf(a, StyledText::ForegroundColorAttribute);
    s.shadow = attributeOf<Shadow>(a, StyledText::ShadowAttribute);
    s.paragraph = attributeOf<ParagraphStyle>(a, StyledText::ParagraphStyleAttribute);
    s.underline = lineOf(a, StyledText::UnderlineStyleAttribute);
    s.underlineColor = colorOf(a, StyledText::UnderlineColorAttribute);
    s.strikethrough = lineOf(a, StyledText::StrikethroughStyleAttribute);
    s.strikethroughColor = colorOf(a, StyledText::StrikethroughColorAttribute);
    s.kern = numberOf(a, StyledText::KernAttribute);
    s.strokeWidth = numberOf(a, StyledText::StrokeWidthAttribute);
    s.strokeColor = colorOf(a, StyledText::StrokeColorAttribute);
    s.baselineOffset = numberOf(a, StyledText::BaselineOffsetAttribute);
    return s;
}

// The runs with where each starts.
struct PlacedRun {
    qsizetype start;
    qsizetype length;
    Style style;
};

// Resolves the attributes once per run, so that the layout need not look them up again for each
// line.
std::vector<PlacedRun> placedRuns(const StyledText &text)
{
    std::vector<PlacedRun> out;
    qsizetype start = 0;
    for (const StyledText::Run &r : text.runs()) {
        out.push_back({start, r.length, resolve(r.attributes)});
        start += r.length;
    }
    return out;
}

} // namespace

QFont defaultFont()
{
    // Chosen at the first call and kept for the life of the program, even if fonts are installed
    // later. fontWithName takes the font table's lock, so this must not be called with that lock
    // held.
    static const QFont font = [] {
        if (auto f = fontWithName(QStringLiteral("Helvetica"), 12))
            return *f;
        QFont fallback;
        fallback.setPixelSize(12);
        return fallback;
    }();
    return font;
}

// ---- layout ----

namespace {

bool isParagraphBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// One run's share of one line.
struct Piece {
    QList<QGlyphRun> glyphs; // positions in layout coordinates, baseline included
    Style attributes;
    QFont font;
    double x0 = 0, x1 = 0; // the piece's extent along its line
    double baseline = 0;
    double top = 0, bottom = 0; // its line's box
};

QColor orBlack(const std::optional<QColor> &c)
{
    return c.value_or(QColor(Qt::black));
}

// pixelSize() is -1 for a font whose size was set in points.
double fontSize(const QFont &f)
{
    return f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
}

// The stroke width is a percentage of the font size, and its sign does not affect the thickness:
// -3 at 20 pixels gives a pen of 0.6.
double strokePenWidth(const Piece &p)
{
    return std::abs(p.attributes.strokeWidth) * fontSize(p.font) / 100.0;
}

// Glyph outlines, and the outlines of their strokes, already made once, by
// face, size, glyph and stroke width: loading an outline runs the font's
// hinting program, and stroking a curve is slow, every time.
class OutlineCache {
public:
    // The glyph's outline (strokeWidth 0) or the area its stroke covers.
    QPainterPath outline(const QRawFont &raw, quint32 glyph, double strokeWidth)
    {
        const Key key{raw.familyName(), raw.styleName(), raw.pixelSize(), glyph, strokeWidth};
        // The lock also covers the making of a path, so two threads never build the same one at
        // once.
        QMutexLocker lock(&m_mutex);
        const auto it = m_paths.constFind(key);
        if (it != m_paths.constEnd())
            return *it;
        // A full cache is emptied as a whole instead of evicting single entries; outlines still in
        // use are simply made again.
        if (m_paths.size() >= kLimit)
            m_paths.clear();
        QPainterPath path = raw.pathForGlyph(glyph);
        if (strokeWidth > 0) {
            QPainterPathStroker stroker;
            stroker.setWidth(strokeWidth);
            stroker.setJoinStyle(Qt::MiterJoin);
            path = stroker.createStroke(path);
        }
        m_paths.insert(key, path);
        return path;
    }

private:
    // Everything the cached path depends on must be part of the key. The glyph index means
    // something only within one face, hence family and style, and stroked outlines lie beside
    // plain ones by their width.
    struct Key {
        QString family, style;
        double pixelSize;
        quint32 glyph;
        double strokeWidth;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.family, k.style, k.pixelSize, k.glyph, k.strokeWidth);
        }
    };
    static constexpr qsizetype kLimit = 8192;
    QMutex m_mutex;
    QHash<Key, QPainterPath> m_paths;
};

OutlineCache &outlines()
{
    static OutlineCache cache;
    return cache;
}

// The device-pixel scale of what the painter draws on.
double deviceScale(const QPainter &p)
{
    // The determinant is the scale of areas, so its root is the scale of lengths: a 2x surface has
    // determinant 4 and gives 2. A degenerate transform gives 1, so that callers can divide by the
    // result.
    const double s = std::sqrt(std::abs(p.deviceTransform().determinant()));
    return s > 0 && std::isfinite(s) ? s : 1.0;
}

// Fills each glyph's path on its own: Qt fills many small paths far faster
// than one path that spans them all.
void fillGlyphs(QPainter &p, const QGlyphRun &run, QPointF at, double strokeWidth, const QColor &color)
{
    const QRawFont raw = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    // Qt strokes lines up to a pixel wide quickly; wider strokes are
    // filled from their outlines, made once.
    const bool thin = strokeWidth > 0 && strokeWidth * deviceScale(p) <= 1;
    // A width of 0.4 on a 2x surface is 0.8 device pixels and goes to the pen; a width of 1 is 2
    // pixels there and is filled.
    if (thin) {
        QPen pen(color, strokeWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
    }
    for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
        // A thin stroke asks for the plain outline, since the pen adds the width itself. Cached
        // paths sit at the glyph's own origin, so one entry serves each position the glyph appears
        // at.
        const QPainterPath path = outlines().outline(raw, indexes[i], thin ? 0 : strokeWidth);
        if (!path.isEmpty())
            p.drawPath(path.translated(positions[i] + at));
    }
}

// A horizontal band `thickness` device pixels thick whose top edge is the
// device row nearest to `y`, so that thin lines stay crisp and the two
// lines of a double decoration never melt into one.
struct Band {
    double top;
    double height;
};
// Rounds in device space and maps back. A thickness of 1.2 at scale 2 is 2.4 and becomes 2 rows,
// and at least one row remains for hairlines. rowsDown counts whole thicknesses, so 2 moves the
// band 4 rows lower here.
Band snappedBand(const QPainter &p, double y, double thickness, int rowsDown)
{
    const QTransform t = p.deviceTransform();
    const double s = deviceScale(p);
    const double rows = std::max(1.0, std::round(thickness * s));
    const double devTop = std::round(t.map(QPointF(0, y)).y()) + rowsDown * rows;
    const QTransform back = t.inverted();
    const double top = back.map(QPointF(0, devTop)).y();
    const double bottom = back.map(QPointF(0, devTop + rows)).y();
    return {top, bottom - top};
}

// A single line's top edge is `top`; a double line adds a second one two
// line widths further down, leaving a gap of one line between them.
void drawDecoration(QPainter &p, const Piece &piece, QPointF origin, LineStyle style, const QColor &color, double top,
                    double thickness)
{
    if (style == LineStyle::None)
        return;
    const double x0 = origin.x() + piece.x0;
    const double w = piece.x1 - piece.x0;
    // The width follows the piece's extent, so a decoration also runs under the spaces inside it.
    const auto fill = [&](Band b) { p.fillRect(QRectF(x0, b.top, w, b.height), color); };
    fill(snappedBand(p, origin.y() + top, thickness, 0));
    if (style == LineStyle::Double)
        fill(snappedBand(p, origin.y() + top, thickness, 2));
}

void drawPiece(QPainter &p, const Piece &piece, QPointF origin)
{
    const Style &a = piece.attributes;
    // A positive offset raises the text, because y grows downwards in the painter's coordinates.
    const QPointF at = origin + QPointF(0, -a.baselineOffset);
    const QColor fg = orBlack(a.foreground);
    const QFontMetricsF fm(piece.font);

    if (a.strokeWidth == 0) {
        p.setPen(fg);
        for (const QGlyphRun &run : piece.glyphs)
            p.drawGlyphRun(at, run);
    } else {
        const double width = strokePenWidth(piece);
        // Without a colour of its own the stroke takes the text colour, as the two decorations
        // below do.
        const QColor strokeColor = a.strokeColor.value_or(fg);
        p.setPen(fg);
        for (const QGlyphRun &run : piece.glyphs) {
            if (a.strokeWidth < 0)
                p.drawGlyphRun(at, run);
            fillGlyphs(p, run, at, width, strokeColor);
        }
    }

    const bool aa = p.testRenderHint(QPainter::Antialiasing);
    // The decoration bands already lie on whole device rows; antialiasing is off so that their
    // edges stay hard, and the caller's setting returns afterwards.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Decorations move with the baseline offset. It is applied here because drawDecoration
    // receives the unshifted origin.
    const double base = piece.baseline - a.baselineOffset;
    const double thickness = std::max(fm.lineWidth(), 0.5);
    drawDecoration(p, piece, origin, a.underline, a.underlineColor.value_or(fg), base + fm.underlinePos(), thickness);
    // A strikethrough is centred on the strike-out line, a double one as a pair.
    const double strikeTop = base - fm.strikeOutPos() - thickness * (a.strikethrough == LineStyle::Double ? 1.5 : 0.5);
    drawDecoration(p, piece, origin, a.strikethrough, a.strikethroughColor.value_or(fg), strikeTop, thickness);
    p.setRenderHint(QPainter::Antialiasing, aa);
}

// Decides how large a layer image must be; ink outside this rectangle could be cut off there.
// Glyph bounds are joined in because italics and tall marks can leave the line box, and the offset
// widens only the side the text moves towards.
QRectF pieceBounds(const Piece &piece)
{
    QRectF r(piece.x0, piece.top, piece.x1 - piece.x0, piece.bottom - piece.top);
    for (const QGlyphRun &run : piece.glyphs)
        r = r.united(run.boundingRect());
    const double pad = strokePenWidth(piece) + 2; // outline and decorations below the descent
    return r.adjusted(-pad, -pad - std::max(0.0, piece.attributes.baselineOffset), pad,
                      pad + std::max(0.0, -piece.attributes.baselineOffset));
}

} // namespace

// Pieces drawn together into an image at the painter's resolution, and
// where it goes in the painter's coordinates (on whole device pixels).
struct Layer {
    QImage image;
    QRectF rect;
};

// What remains of a layout once the constructor ends; the QTextLayout objects are not kept. The
// pieces are in line order and in run order within a line.
struct Layout::Data {
    std::vector<Piece> pieces;
    std::vector<double> baselines;
    QSizeF size;

    // Renders the pieces that pick accepts into a transparent image. Gives none when there is
    // nothing to cover or when the image would exceed 8192 x 8192 pixels in area; the caller must
    // then draw without it.
    template <typename Pick>
    std::optional<Layer> layer(const QPainter &p, QPointF origin, double margin, Pick pick) const
    {
        QRectF bounds;
        for (const Piece &piece : pieces)
            if (pick(piece))
                bounds = bounds.united(pieceBounds(piece));
        if (bounds.isEmpty())
            return std::nullopt;
        bounds.adjust(-margin, -margin, margin, margin);
        const double s = deviceScale(p);
        // The extra pixel makes up for the fraction lost when the corner is moved down to a whole
        // device pixel.
        const QSize px(int(std::ceil(bounds.width() * s)) + 1, int(std::ceil(bounds.height() * s)) + 1);
        if (qint64(px.width()) * px.height() > qint64(8192) * 8192)
            return std::nullopt;
        // The image's corner on a device pixel, so that drawing it resamples nothing.
        const QTransform t = p.deviceTransform();
        const QPointF device = t.map(bounds.topLeft() + origin);
        const QPointF corner = t.inverted().map(QPointF(std::floor(device.x()), std::floor(device.y())));

        Layer out{QImage(px, QImage::Format_ARGB32_Premultiplied), QRectF(corner, QSizeF(px) / s)};
        out.image.fill(Qt::transparent);
        QPainter lp(&out.image);
        lp.setRenderHints(p.renderHints());
        lp.scale(s, s);
        // Maps the corner to the image's pixel (0, 0). The origin is already included in this
        // shift, which is why the pieces are drawn at (0, 0).
        lp.translate(origin - corner);
        for (const Piece &piece : pieces)
            if (pick(piece))
                drawPiece(lp, piece, QPointF(0, 0));
        return out;
    }
};

namespace {

// The shadow of a layer of text: its coverage blurred and in the shadow's colour.
QImage shadowOf(const QImage &text, const Shadow &shadow, double sigma)
{
    // Only the alpha matters, so the text's own colours do not tint its shadow.
    QImage mask = text.convertToFormat(QImage::Format_Alpha8);
    image::gaussianBlur(mask, sigma);
    QImage out(text.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(shadow.color.toQColor());
    QPainter p(&out);
    // Keeps the flat colour in proportion to the mask's alpha and clears it where the mask is
    // empty.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, mask);
    p.end();
    return out;
}

// A radius of 6 gives a deviation of 3. A negative or non-finite radius means no blur.
double blurSigma(const Shadow &shadow)
{
    // The blur radius reaches about two deviations out.
    return std::isfinite(shadow.blurRadius) ? std::max(0.0, shadow.blurRadius) / 2 : 0.0;
}

} // namespace

// Works in two passes: the first breaks each paragraph into lines, the second places the lines and
// cuts them into pieces. They cannot be joined, because without a wrapping width the box is as
// wide as the widest line of the whole text, and that must be known before centring or
// right-aligning anything.
Layout::Layout(const StyledText &text, double width) : d(std::make_unique<Data>())
{
    const bool wrap = width > 0 && std::isfinite(width);
    const QString &all = text.string();
    // The start counts in the whole text, while the QTextLayout counts from the paragraph's first
    // character; the code below converts between the two.
    struct Paragraph {
        std::unique_ptr<QTextLayout> layout;
        qsizetype start;
        ParagraphStyle style;
        bool rightToLeft;
    };
    std::vector<Paragraph> paragraphs;
    if (!all.isEmpty()) {
        qsizetype start = 0;
        while (true) {
            qsizetype end = start;
            while (end < all.size() && !isParagraphBreak(all[end]))
                ++end;
            paragraphs.push_back({nullptr, start, {}, false});
            if (end >= all.size())
                break;
            // CR LF is a single break: in "a\r\nb" the second paragraph starts at 3.
            start =
                end +
                ((all[end] == QLatin1Char('\r') && end + 1 < all.size() && all[end + 1] == QLatin1Char('\n')) ? 2 : 1);
            if (start >= all.size()) {
                paragraphs.push_back({nullptr, start, {}, false}); // the empty line after a final break
                break;
            }
        }
    }

    const std::vector<PlacedRun> runs = placedRuns(text);
    double widest = 0;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        Paragraph &para = paragraphs[i];
        qsizetype end = para.start;
        while (end < all.size() && !isParagraphBreak(all[end]))
            ++end;
        const QString chars = all.mid(para.start, end - para.start);
        // The empty line after a final break has no character of its own, so it takes the
        // attributes of the break before it. Its height thus follows the font used there.
        const Style first = resolve(text.attributesAt(std::min(para.start, all.size() - 1)));
        para.style = first.paragraph.value_or(ParagraphStyle{});
        para.rightToLeft = chars.isRightToLeft();
        para.layout = std::make_unique<QTextLayout>(chars, first.font.value_or(defaultFont()));

        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        option.setTextDirection(para.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const bool justify = wrap && para.style.alignment == Alignment::Justified;
        // Lines that are not justified are kept at the left here, because the second pass shifts
        // them; aligning in both places would move them twice.
        option.setAlignment(justify ? Qt::AlignJustify : Qt::AlignLeft | Qt::AlignAbsolute);
        para.layout->setTextOption(option);

        QList<QTextLayout::FormatRange> formats;
        for (const PlacedRun &r : runs) {
            // The overlap of run and paragraph, made relative to the paragraph: a run over [3, 10)
            // in a paragraph over [5, 8) formats 3 characters from 0.
            const qsizetype from = std::max(r.start, para.start);
            const qsizetype to = std::min(r.start + r.length, end);
            if (from >= to)
                continue;
            QFont f = r.style.font.value_or(defaultFont());
            // Kerning goes into the font given to Qt, so it already counts in line breaking and
            // measured widths.
            if (r.style.kern != 0)
                f.setLetterSpacing(QFont::AbsoluteSpacing, r.style.kern);
            QTextCharFormat cf;
            cf.setFont(f, QTextCharFormat::FontPropertiesAll);
            formats.append({int(from - para.start), int(to - from), cf});
        }
        para.layout->setFormats(formats);

        para.layout->beginLayout();
        while (true) {
            QTextLine line = para.layout->createLine();
            if (!line.isValid())
                break;
            // Makes line.height() include the font's leading, which the second pass uses to
            // advance y.
            line.setLeadingIncluded(true);
            // Without wrapping the line is only given ample space; its natural width is what
            // counts.
            line.setLineWidth(wrap ? width : 1e7);
            widest = std::max(widest, line.naturalTextWidth());
        }
        para.layout->endLayout();
    }

    const double boxWidth = wrap ? width : widest;
    double y = 0;
    int lineIndex = 0;
    const int lineTotal = [&] {
        int n = 0;
        for (const Paragraph &para : paragraphs)
            n += para.layout->lineCount();
        return n;
    }();
    for (const Paragraph &para : paragraphs) {
        const QTextLayout &tl = *para.layout;
        for (int li = 0; li < tl.lineCount(); ++li, ++lineIndex) {
            QTextLine line = tl.lineAt(li);
            const bool lastOfParagraph = li == tl.lineCount() - 1;
            double x = 0;
            const double room = boxWidth - line.naturalTextWidth();
            Alignment align = para.style.alignment;
            // Natural alignment follows the paragraph's direction. A paragraph's last line, or a
            // line without a wrapping width, is not stretched, so Justified resolves the same way
            // there.
            if (align == Alignment::Natural || (align == Alignment::Justified && (!wrap || lastOfParagraph)))
                align = para.rightToLeft ? Alignment::Right : Alignment::Left;
            // With a box of 200 and a line of 150 the room is 50: centring shifts by 25, right
            // alignment by 50. Other justified lines stay at 0, as Qt has already spread them.
            if (align == Alignment::Center)
                x = room / 2;
            else if (align == Alignment::Right)
                x = room;
            // Must come before glyphRuns and cursorToX, whose results include the line's position;
            // pieces cut earlier would keep the old coordinates.
            line.setPosition(QPointF(x, y));
            const double baseline = y + line.ascent();
            d->baselines.push_back(baseline);

            const qsizetype lineStart = para.start + line.textStart();
            const qsizetype lineEnd = lineStart + line.textLength();
            for (const PlacedRun &r : runs) {
                const qsizetype from = std::max(r.start, lineStart);
                const qsizetype to = std::min(r.start + r.length, lineEnd);
                // Runs that do not touch this line are passed over. An empty line yields no piece
                // but still has a baseline and a height.
                if (from >= to)
                    continue;
                Piece piece;
                piece.attributes = r.style;
                piece.font = r.style.font.value_or(defaultFont());
                const int local = int(from - para.start);
                piece.glyphs = line.glyphRuns(local, int(to - from));
                const double a = line.cursorToX(local), b = line.cursorToX(int(to - para.start));
                // In right-to-left text the later cursor position lies further left, so the two
                // ends are put in order.
                piece.x0 = std::min(a, b);
                piece.x1 = std::max(a, b);
                piece.baseline = baseline;
                piece.top = y;
                piece.bottom = y + line.height();
                d->pieces.push_back(std::move(piece));
            }
            y += line.height();
            // Spacing goes between lines, across paragraph borders too, but not after the last:
            // three lines of 14 with spacing 2 make 46. Negative spacing counts as 0.
            if (lineIndex + 1 < lineTotal && std::isfinite(para.style.lineSpacing))
                y += std::max(0.0, para.style.lineSpacing);
        }
    }
    d->size = QSizeF(paragraphs.empty() ? 0 : boxWidth, y);
}

// Defaulted here, where Data is complete, as destroying it requires. A moved-from Layout has no
// Data and may only be destroyed or assigned to.
Layout::~Layout() = default;
Layout::Layout(Layout &&) noexcept = default;
Layout &Layout::operator=(Layout &&) noexcept = default;

QSizeF Layout::size() const
{
    return d->size;
}

int Layout::lineCount() const
{
    return int(d->baselines.size());
}

// A line number out of range gives 0 rather than an error.
double Layout::baseline(int line) const
{
    return line >= 0 && line < lineCount() ? d->baselines[line] : 0.0;
}

void Layout::draw(QPainter &painter, QPointF topLeft) const
{
    if (d->pieces.empty())
        return;
    // Render hints, pen and brush change below; restore() at the end gives the painter back as it
    // came.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    std::vector<Shadow> shadows;
    for (const Piece &piece : d->pieces) {
        const auto &sh = piece.attributes.shadow;
        // Runs with equal shadows share one entry and hence one layer, so their shadow is blurred
        // as one shape. A fully transparent shadow is ignored and its text is drawn directly.
        if (sh && sh->color.alpha > 0 && std::find(shadows.begin(), shadows.end(), *sh) == shadows.end())
            shadows.push_back(*sh);
    }
    // Text with a shadow is drawn once into a layer that gives the shadow
    // its shape; the layer then goes over the shadow. Under a rotation the
    // layer would be resampled, so there the text is drawn directly.
    const bool composite = painter.deviceTransform().type() <= QTransform::TxScale;
    const double s = deviceScale(painter);
    std::vector<Layer> layers;
    std::vector<Shadow> layered;
    for (const Shadow &shadow : shadows) {
        const double sigma = blurSigma(shadow);
        // The margin leaves the blur room to fade out: with a deviation of 3 it is 10 on each
        // side.
        const auto layer = d->layer(painter, topLeft, std::ceil(3 * sigma) + 1,
                                    [&](const Piece &piece) { return piece.attributes.shadow == shadow; });
        // With no layer the shadow is left out; the text is still drawn, because the shadow never
        // enters the layered list.
        if (!layer)
            continue;
        // A positive shadow height points upwards, against the painter's y axis.
        const QPointF offset(shadow.offset.width(), -shadow.offset.height());
        // The layer's pixels are device pixels, so the deviation is scaled to match: 3 on a 2x
        // surface blurs by 6 pixels. All shadows are painted before any text, so that none falls
        // over a neighbouring run.
        painter.drawImage(layer->rect.translated(offset), shadowOf(layer->image, shadow, sigma * s));
        if (composite) {
            layers.push_back(*layer);
            layered.push_back(shadow);
        }
    }
    for (const Piece &piece : d->pieces) {
        const auto &sh = piece.attributes.shadow;
        // Covers pieces without a shadow and those whose shadow gave no layer to composite; the
        // others arrive with the layers below and would otherwise be painted twice.
        if (!sh || std::find(layered.begin(), layered.end(), *sh) == layered.end())
            drawPiece(painter, piece, topLeft);
    }
    for (const Layer &layer : layers)
        painter.drawImage(layer.rect, layer.image);
    painter.restore();
}

QSizeF size(const StyledText &text)
{
    return Layout(text).size();
}

// Each call lays the text out anew; a caller that draws the same text repeatedly can keep a Layout
// and call its draw instead.
void draw(QPainter &painter, const StyledText &text, QPointF topLeft, double width)
{
    Layout(text, width).draw(painter, topLeft);
}

} // namespace text
