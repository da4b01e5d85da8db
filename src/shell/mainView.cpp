#include "shell/mainView.h"

#include "core/helpers/SharedHelpers.h"
#include "gradients/GradientRenderer.h"
#include "platform/image/Drawing.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace shell {

mainView::mainView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mainview"));
    setAccessibleName(QStringLiteral("mainview"));
    // Every pixel comes from the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
}

void mainView::refreshMain()
{
    makeGradation();
    update();
}

void mainView::makeGradation()
{
    const QSizeF size(width(), height());
    image::PointImage base = createColorImage(size, image::RGBColor::black());

    m_key1a = QStringLiteral("red");
    m_key1b = QStringLiteral("green");
    m_key1c = QStringLiteral("blue");
    m_key1d = QStringLiteral("alpha");
    m_key1e = QStringLiteral("position");

    // The band's stops, kept as the texts they are ("0.0f" reads as 0).
    static const char *const kStops[6][4] = {
        {"0", "0", "0", "0.0f"},        {"239", "239", "239", "0.016870"}, {"100", "100", "100", "0.030503"},
        {"71", "71", "71", "0.490000"}, {"53", "53", "53", "0.499470"},    {"41", "41", "41", "1.000000"},
    };
    m_colorArray.clear();
    for (const auto &stop : kStops) {
        m_dict = gradients::gradientStop();
        m_dict.insert(m_key1a, QLatin1String(stop[0]));
        m_dict.insert(m_key1b, QLatin1String(stop[1]));
        m_dict.insert(m_key1c, QLatin1String(stop[2]));
        m_dict.insert(m_key1d, QStringLiteral("100"));
        m_dict.insert(m_key1e, QLatin1String(stop[3]));
        m_colorArray.append(m_dict);
    }

    const image::PointImage band = createGradientImage(QSizeF(size.width(), kBandHeight), 270);
    m_myImage = overImage2(std::move(base), band, QPointF(0, size.height() - kBandHeight));
    // Black under an opaque band: every pixel is opaque, so the same bytes
    // serve as an RGB32 image, which paints without blending.
    const QImage &bits = m_myImage->bitmap();
    m_opaque = bits.isNull()
                   ? QImage()
                   : QImage(bits.constBits(), bits.width(), bits.height(), bits.bytesPerLine(), QImage::Format_RGB32);
}

image::PointImage mainView::createColorImage(QSizeF size, const image::RGBColor &color)
{
    return core::createColorImage(size, color);
}

image::PointImage mainView::createGradientImage(QSizeF size, double angle) const
{
    const gradients::StopKeys keys{m_key1a, m_key1b, m_key1c, m_key1d, m_key1e};
    return gradients::createGradientImage(m_colorArray, keys, size, angle);
}

image::PointImage mainView::overImage2(image::PointImage base, const image::PointImage &overlay, QPointF point)
{
    return image::overlay(image::Image::fromPointImage(std::move(base)), image::Image::fromPointImage(overlay), point)
        .toPointImage();
}

void mainView::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    if (!m_myImage || m_myImage->isNull()) {
        p.fillRect(e->rect(), Qt::black);
        return;
    }
    // The picture is drawn at its own size from the lower-left corner. Below
    // its band it is black, so the black is filled rather than copied (half
    // the memory traffic on a large window), and only the band's rows are
    // copied from the picture. A size change that no handler reported leaves
    // the rest black rather than stale.
    const QImage &img = m_opaque;
    const int top = height() - img.height();
    p.fillRect(e->rect(), Qt::black);
    const QRect band = e->rect() & QRect(0, top, img.width(), std::min(int(kBandHeight), img.height()));
    if (!band.isEmpty())
        p.drawImage(band.topLeft(), img, band.translated(0, -top));
}

void mainView::mousePressEvent(QMouseEvent *e)
{
    // The press is taken and goes no further.
    e->accept();
}

void mainView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The window that holds the view makes it its first responder.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
}

} // namespace shell
