/*
 * Fills views with one plain colour, or with a bundle image in the case of BackgroundView5. Setup
 * stores an image once, and paintEvent draws it on every repaint. Until setup has stored a usable
 * image, painting returns early and leaves the view's area untouched.
 */
#include "Background/SolidBackgroundView.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/bundle/Bundle.h"

#include <QPaintEvent>
#include <QPainter>

namespace background {

solidBackgroundView::solidBackgroundView(const image::RGBColor &color, const char *name, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setObjectName(QLatin1String(name));
    setAccessibleName(QLatin1String(name));
}

image::PointImage solidBackgroundView::createColorImage(QSizeF size, const image::RGBColor &color)
{
    return core::createColorImage(size, color);
}

void solidBackgroundView::setupBackgroundImage()
{
    // One pixel is enough because painting stretches it, and the colour has no setter, so the
    // image never needs remaking.
    if (!m_myImage)
        m_myImage = createColorImage(QSizeF(1, 1), m_color);
}

void solidBackgroundView::paintEvent(QPaintEvent *)
{
    if (!m_myImage || m_myImage->isNull())
        return;
    QPainter p(this);
    // The one pixel stretched over the whole view, replacing what is beneath.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // The target is the view's present size, so a resize needs no new image.
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size())), m_myImage->bitmap());
}

namespace {
// Colour parts run from 0 to 1 here: 205 / 255 is about 0.804 and 250 / 255 about 0.980.
constexpr float kPaleGreen[3] = {205.f / 255.f, 250.f / 255.f, 205.f / 255.f};
} // namespace

BackgroundView0::BackgroundView0(QWidget *parent)
    : solidBackgroundView(image::RGBColor::black(), "BackgroundView0", parent)
{
}
BackgroundView2::BackgroundView2(QWidget *parent)
    : solidBackgroundView(image::RGBColor::white(), "BackgroundView2", parent)
{
}
BackgroundView3::BackgroundView3(QWidget *parent)
    : solidBackgroundView(image::RGBColor::white(), "BackgroundView3", parent)
{
}
BackgroundView4::BackgroundView4(QWidget *parent)
    : solidBackgroundView(image::RGBColor{kPaleGreen[0], kPaleGreen[1], kPaleGreen[2], 1.f}, "BackgroundView4", parent)
{
}

BackgroundView5::BackgroundView5(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BackgroundView5"));
    setAccessibleName(QStringLiteral("BackgroundView5"));
}

void BackgroundView5::setupBackgroundImage()
{
    if (m_myImage)
        return;
    const QImage named = bundle::image(QString());
    // A null image is not stored, so m_myImage stays empty and a later call looks the image up
    // again. A found one gets its pixel size as its size in points.
    if (!named.isNull())
        m_myImage = image::PointImage(named, QSizeF(named.size()));
}

void BackgroundView5::paintEvent(QPaintEvent *)
{
    if (!m_myImage || m_myImage->isNull())
        return;
    QPainter p(this);
    // At the view's top-left here: y grows downward in Qt.
    p.drawImage(QPointF(0, height() - m_myImage->size().height()), m_myImage->bitmap());
}

} // namespace background
