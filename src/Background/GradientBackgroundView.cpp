/*
 * Paints fixed colour gradients as view backgrounds. A constant row gives each view its stops,
 * size and angle; makeGradation turns that row into a stored image, and paintEvent only draws what
 * is stored. A resize alone therefore leaves the old image in place until makeGradation runs
 * again.
 */
#include "Background/GradientBackgroundView.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

using Row = gradientBackgroundView::Row;

// Defined ahead of the rows because kView12 and kView14 copy it while they are initialised, in
// order of definition.
const std::vector<gradientBackgroundView::RowStop> kPaleBlues = {
    {218, 236, 252, 0.000000}, {210, 234, 252, 0.500405}, {207, 233, 252, 1.000000}};

const Row kView1 = {
    {{9, 38, 80, 0.000000}, {11, 45, 86, 0.329924}, {9, 31, 49, 0.754342}, {17, 51, 66, 1.000000}}, 0, 0, 60};
const Row kView10 = {{{0, 0, 255, 0.083336}, {0, 0, 168, 0.228819}, {0, 181, 255, 0.980001}}, 0, 0, 270};
const Row kView11 = {{{255, 255, 0, 0.007151}, {255, 241, 76, 1.000000}}, 6500, 0, 270};
const Row kView12 = {kPaleBlues, 356, 6500, 0};
const Row kView13 = {{{181, 254, 1, 0.000000}, {105, 144, 1, 1.000000}}, 0, 0, 270};
const Row kView14 = {kPaleBlues, 356, 6500, 270};

} // namespace

// The row is held by reference, so it must outlive the view; the constants above do.
gradientBackgroundView::gradientBackgroundView(const Row &row, const char *name, QWidget *parent)
    : QWidget(parent), m_row(row)
{
    setObjectName(QString::fromLatin1(name));
}

void gradientBackgroundView::makeGradation()
{
    m_fields.setStopKeys();
    // Without this, each rebuild would add the row's stops again behind the earlier ones.
    m_fields.colorArray.clear();
    for (const RowStop &s : m_row.stops)
        m_fields.appendStop(s.red, s.green, s.blue, 100, s.position);
    // Each zero side is replaced on its own: kView11 in a view 600 high gives 6500 x 600.
    const QSizeF size(m_row.width > 0 ? m_row.width : width(), m_row.height > 0 ? m_row.height : height());
    m_myImage = createGradientImage(size, m_row.angle);
    update();
}

image::PointImage gradientBackgroundView::createGradientImage(QSizeF size, double angle) const
{
    return m_fields.createGradientImage(size, angle);
}

void gradientBackgroundView::paintEvent(QPaintEvent *)
{
    // The whole image every time, whatever the dirty region; the view clips.
    if (!m_myImage || m_myImage->isNull())
        return;
    const QSizeF s = m_myImage->size();
    QPainter painter(this);
    // A taller image gets a negative top: 6500 in a view 400 high starts at -6100, so its lowest
    // 400 points show.
    painter.drawImage(QRectF(0, height() - s.height(), s.width(), s.height()), m_myImage->bitmap());
}

BackgroundView1::BackgroundView1(QWidget *parent) : gradientBackgroundView(kView1, "BackgroundView1", parent) {}
BackgroundView10::BackgroundView10(QWidget *parent) : gradientBackgroundView(kView10, "backview10", parent) {}
BackgroundView11::BackgroundView11(QWidget *parent) : gradientBackgroundView(kView11, "BackgroundView11", parent) {}
BackgroundView12::BackgroundView12(QWidget *parent) : gradientBackgroundView(kView12, "BackgroundView12", parent) {}
BackgroundView13::BackgroundView13(QWidget *parent) : gradientBackgroundView(kView13, "BackgroundView13", parent) {}
BackgroundView14::BackgroundView14(QWidget *parent) : gradientBackgroundView(kView14, "BackgroundView14", parent) {}
