/*
 * Builds a backdrop image when the index or the view's size calls for it, and paints that stored
 * image on every repaint with the axes on top. setColor remembers the index and passes it to
 * changeBackColor, which fills m_myImage; paintEvent only reads that image and the axes flag. A
 * resize does not rebuild the image, so refreshMe has to follow one if the checkerboard is to keep
 * its square size.
 */
#include "scene/screenView.h"

#include "platform/image/Filters.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/text/Fonts.h"
#include "platform/text/StyledText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace scene {

namespace {

image::RGBColor grey(float g)
{
    return {g, g, g, 1.f};
}

image::RGBColor calibrated255(int r, int g, int b)
{
    return {float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, 1.f};
}

// Lengths in view points: the side of a checkerboard square, the reach of an arrow from the
// centre, and how far its head strokes run back from the tip and out to each side.
constexpr double kSquare = 20.0;
constexpr double kArrow = 160.0;
constexpr double kHeadLength = 15.0;
constexpr double kHeadHalfWidth = 5.0;

} // namespace

screenView::screenView(QWidget *parent) : QWidget(parent)
{
    // Qt does not erase the widget before painting when this is set, so paintEvent must cover the
    // whole area itself; both of its backdrop branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    awakeFromNib();
}

void screenView::awakeFromNib()
{
    // The first checkerboard is made for whatever size the widget has during construction.
    setColor(0);
    m_showAxes = true;
}

std::optional<image::RGBColor> screenView::backdropColor(qint64 index)
{
    switch (index) {
    case 1:
        return image::RGBColor::white();
    case 2:
        return image::RGBColor::black();
    case 3:
        return calibrated255(20, 30, 80);
    case 4:
        return calibrated255(15, 10, 50);
    case 5:
        return calibrated255(5, 5, 20);
    case 6:
        return image::RGBColor{1.f, 1.f, 0.f, 1.f};
    case 7:
        return image::RGBColor{1.f, 0.5f, 0.f, 1.f};
    case 8:
        return image::RGBColor::blue_();
    // An empty result tells changeBackColor to draw the checkerboard; 0, 9 and -1 all end here.
    default:
        return std::nullopt;
    }
}

void screenView::setColor(qint64 backdropIndex)
{
    // The index is stored unchecked for refreshMe to use. A direct call to changeBackColor leaves
    // it alone, so the next refreshMe brings the stored backdrop back.
    m_currentColor = backdropIndex;
    changeBackColor(backdropIndex);
    update();
}

void screenView::changeBackColor(qint64 backdropIndex)
{
    if (const auto color = backdropColor(backdropIndex)) {
        // One pixel is enough for a solid colour because painting stretches it, so these backdrops
        // look the same after a resize.
        m_myImage = createColorImage(QSizeF(1, 1), *color);
    } else {
        // Made at the screen's density so that the squares' edges stay sharp.
        const QSizeF size = getScreenSize();
        const qreal dpr = devicePixelRatioF();
        // At density 2 a view of 800x600 points asks for squares of 40 on a board of 1600x1200;
        // the bitmap is then given the view's size in points.
        const image::PointImage board =
            getCheckboard(kSquare * dpr, size.width() * dpr, size.height() * dpr, grey(0.99f), grey(0.75f));
        m_myImage = image::PointImage(board.bitmap(), size);
    }
    update();
}

void screenView::hideAxes(bool show)
{
    m_showAxes = show;
    update();
}

void screenView::refreshMe()
{
    changeBackColor(m_currentColor);
    update();
}

void screenView::setupBackgroundImage()
{
    if (m_myImage.isNull())
        m_myImage = createColorImage(QSizeF(1, 1), grey(2.f / 3.f));
}

QSizeF screenView::getScreenSize() const
{
    return QSizeF(width(), height());
}

image::PointImage screenView::createColorImage(QSizeF size, const image::RGBColor &color)
{
    return core::createColorImage(size, color);
}

image::PointImage screenView::getCheckboard(double square, double width, double height, const image::RGBColor &color0,
                                            const image::RGBColor &color1)
{
    return image::checkerboard(square, width, height, color0, color1);
}

screenView::AttributedText screenView::makeAttributedText(const QString &text, const QString &fontName, double fontSize,
                                                          const image::RGBColor &color)
{
    // If no font has that name, the default font is used and fontSize has no effect on it.
    return {text, text::fontWithName(fontName, fontSize).value_or(text::defaultFont()), color.toQColor()};
}

void screenView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Source mode replaces pixels together with their alpha, so the transparent fill below really
    // clears the area instead of leaving what was there.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QRectF target(QPointF(0, 0), getScreenSize());
    if (m_myImage.isNull()) {
        p.fillRect(target, Qt::transparent);
    } else {
        // Without smoothing, a stretched checkerboard keeps hard edges between its squares.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, m_myImage.bitmap(), QRectF(QPointF(0, 0), m_myImage.bitmap().size()));
    }
    if (!m_showAxes)
        return;

    // The smoothed edges of lines and letters have to blend with the backdrop, which Source mode
    // would not do.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The drawing's own coordinates have y growing upward from the bottom edge.
    const double h = height();
    // In a view 600 high, y = 310 lands 290 below the top edge.
    const auto at = [h](double x, double y) { return QPointF(x, h - y); };
    const double cx = width() / 2.0;
    const double cy = height() / 2.0;

    const auto drawLabel = [&](const QString &text, double x, double y, const image::RGBColor &color) {
        const AttributedText t = makeAttributedText(text, QStringLiteral("Helvetica"), 16, color);
        p.setFont(t.font);
        p.setPen(t.color);
        // (x, y) is the lower-left corner of the text's line; Qt draws from the baseline.
        const QFontMetricsF fm(t.font);
        // Moving up by the descent goes from the line's lower edge to its baseline: y = 290 with a
        // descent of 4 puts the baseline at 294.
        p.drawText(at(x, y + fm.descent()), t.text);
    };
    // The three points must already have gone through at(); only the centre, where the shaft
    // starts, is converted here.
    const auto drawArrow = [&](QPointF tip, QPointF head1, QPointF head2, const image::RGBColor &color) {
        QPen pen(color.toQColor(), 1.5);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(at(cx, cy), tip);
        p.drawLine(tip, head1);
        p.drawLine(tip, head2);
    };

    const image::RGBColor red = calibrated255(230, 0, 0);
    // In an 800x600 view the shaft runs from (400, 300) to (560, 300), and the head strokes end at
    // (545, 305) and (545, 295), y counted upward.
    drawArrow(at(cx + kArrow, cy), at(cx + kArrow - kHeadLength, cy + kHeadHalfWidth),
              at(cx + kArrow - kHeadLength, cy - kHeadHalfWidth), red);
    // 165 leaves a gap of 5 points after the arrow's tip; the Y label uses the same distance
    // upward.
    drawLabel(QStringLiteral("X"), cx + 165, cy - 10, red);

    const image::RGBColor green = calibrated255(0, 160, 0);
    drawArrow(at(cx, cy + kArrow), at(cx + kHeadHalfWidth, cy + kArrow - kHeadLength),
              at(cx - kHeadHalfWidth, cy + kArrow - kHeadLength), green);
    drawLabel(QStringLiteral("Y"), cx - 5, cy + 165, green);

    // Z gets a label just below the centre and no arrow, since the drawing is flat and has only
    // two directions to show.
    drawLabel(QStringLiteral("Z"), cx - 5, cy - 17, image::RGBColor::blue_());
}

} // namespace scene
