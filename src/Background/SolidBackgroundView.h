#pragma once

#include "platform/image/Color.h"
#include "platform/image/PointImage.h"

#include <QWidget>
#include <optional>

// A view that paints its whole area in one fixed colour by stretching a
// 1 x 1 image of it, replacing what lies beneath (alpha included). The
// image is made once, when the window holding the view has been built.
class solidBackgroundView : public QWidget {
    Q_OBJECT
public:
    // Sent once the window holding the view has been built.
    void awakeFromNib() { setupBackgroundImage(); }
    // Makes the 1 x 1 image of the view's colour; a second call keeps it.
    void setupBackgroundImage();
    static image::PointImage createColorImage(QSizeF size, const image::RGBColor &color);

    // Null until set up.
    const image::PointImage *image() const { return m_myImage ? &*m_myImage : nullptr; }
    image::RGBColor color() const { return m_color; }

protected:
    solidBackgroundView(const image::RGBColor &color, const char *name, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    image::RGBColor m_color;
    std::optional<image::PointImage> m_myImage;
};

// Black.
class BackgroundView0 : public solidBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView0(QWidget *parent = nullptr);
};

// White.
class BackgroundView2 : public solidBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView2(QWidget *parent = nullptr);
};

// White.
class BackgroundView3 : public solidBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView3(QWidget *parent = nullptr);
};

// Pale green (205, 250, 205).
class BackgroundView4 : public solidBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView4(QWidget *parent = nullptr);
};

// A view that would paint the bundle image of the empty name, which does
// not exist: it paints nothing and lets what lies behind it show.
class BackgroundView5 : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundView5(QWidget *parent = nullptr);
    void awakeFromNib() { setupBackgroundImage(); }
    void setupBackgroundImage();
    const image::PointImage *image() const { return m_myImage ? &*m_myImage : nullptr; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<image::PointImage> m_myImage;
};
