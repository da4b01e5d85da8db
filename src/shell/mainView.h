#pragma once

#include "gradients/GradientStop.h"
#include "platform/image/Color.h"
#include "platform/image/PointImage.h"

#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>

// The view that spans the main window. The window has no frame of its own,
// so this view paints its whole background: black, with a 24-point grey
// band along the top behind the drawn title bar, whose controls are its
// children. The picture is rendered once per size (refreshMain) and drawn
// unscaled from the lower-left corner on every repaint.
class mainView : public QWidget {
    Q_OBJECT
public:
    explicit mainView(QWidget *parent = nullptr);

    static constexpr double kBandHeight = 24;

    // Once the window around the view is built: the first picture.
    void awakeFromNib() { makeGradation(); }
    // Renders the picture again at the view's present size and repaints.
    void refreshMain();
    // Renders myImage: black, with the title band along the top.
    void makeGradation();

    // The view's own copies of the shared image operations.
    static image::PointImage createColorImage(QSizeF size, const image::RGBColor &color);
    image::PointImage createGradientImage(QSizeF size, double angle) const;
    // The base with the overlay drawn over it, the overlay's lower-left
    // corner at `point` (y upward from the base's bottom edge).
    static image::PointImage overImage2(image::PointImage base, const image::PointImage &overlay, QPointF point);

    const image::PointImage *myImage() const { return m_myImage ? &*m_myImage : nullptr; }
    const gradients::colorArray &colorArray() const { return m_colorArray; }
    const gradients::gradientStop &dict() const { return m_dict; }
    const QString &key1a() const { return m_key1a; }
    const QString &key1b() const { return m_key1b; }
    const QString &key1c() const { return m_key1c; }
    const QString &key1d() const { return m_key1d; }
    const QString &key1e() const { return m_key1e; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    std::optional<image::PointImage> m_myImage;
    QImage m_opaque; // myImage's pixels, seen as RGB32 for painting
    gradients::colorArray m_colorArray;
    gradients::gradientStop m_dict;
    QString m_key1a, m_key1b, m_key1c, m_key1d, m_key1e;
};
