#pragma once

#include "platform/image/Image.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <functional>
#include <optional>
#include <vector>

namespace image {

// How drawn pixels meet what is there: Copy replaces them (alpha
// included), SourceOver lays them on top, Clear makes them transparent.
enum class Composite { Copy, SourceOver, Clear };

// A font and a colour for text.
struct TextStyle {
    QFont font;
    QColor color;
    // The font of that name at that size in the colour; when no font has
    // that name, the default font in black (the colour is dropped too).
    static TextStyle named(const QString &fontName, double size, const QColor &color);
    // The text's size laid out as lines (its advance and its line heights).
    QSizeF measure(const QString &text) const;
};

// A shadow cast by what is drawn: offset in points (y upward), the blur
// radius in points (a Gaussian of half that deviation) and its colour.
struct Shadow {
    QPointF offset;
    double blurRadius = 0;
    QColor color;
};

// Drawing into an image, in points with the origin at the bottom-left
// corner and y upward, between making the canvas and end() (or its end of
// life). A plain image gets a transparent bitmap at the canvas's density; an
// image with representations is drawn on top of its picture. At the end the
// image holds the drawn bitmap as its only representation; its size stays.
class Canvas {
public:
    // `density` is pixels per point: by default the image's own, 1 for a plain image.
    explicit Canvas(Image target, std::optional<qreal> density = std::nullopt);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // False when the image's size gives no bitmap; drawing then does nothing.
    bool isValid() const { return m_painter.isActive(); }
    qreal density() const { return m_density; }
    const QImage &bitmap() const { return m_bitmap; }

    void setHighInterpolation(bool on);
    // Transform, clip, interpolation and shadow.
    void save();
    void restore();
    // Applies `t` to everything drawn after, before the transforms already in force.
    void concat(const QTransform &t);
    // Narrows the clip to the path (antialiased edges).
    void clip(const QPainterPath &path);
    void setShadow(std::optional<Shadow> shadow);

    void fillRect(const QRectF &rect, const QColor &color, Composite op = Composite::Copy);
    // Draws the part `source` of the image (in its points) into `dest`.
    void drawImage(const Image &image, const QRectF &dest, const QRectF &source, Composite op = Composite::SourceOver,
                   qreal fraction = 1.0);
    // Draws the whole image into `dest`.
    void drawImage(const Image &image, const QRectF &dest, Composite op = Composite::SourceOver, qreal fraction = 1.0);
    // The part `source` at its own size with its lower-left corner at `at`.
    void drawImage(const Image &image, QPointF at, const QRectF &source, Composite op = Composite::SourceOver,
                   qreal fraction = 1.0);
    // The text with its lower-left corner at `at`.
    void drawText(const QString &text, const TextStyle &style, QPointF at);
    // Hands the painter over for drawing in y-down coordinates in which `box`
    // (given in the canvas's points) keeps its numbers, its top edge at
    // box.y(): for drawing code written for Qt's coordinates, such as text layout.
    void paintDownward(const QRectF &box, const std::function<void(QPainter &)> &paint);

    void end();

private:
    struct State {
        QTransform user;
        std::optional<Shadow> shadow;
        bool high;
        bool broken;
    };
    QTransform deviceTransform() const { return m_user * m_flip; }
    void applyComposite(QPainter &p, Composite op) const;
    void drawBitmap(QPainter &p, const QTransform &local, const QImage &rep, QRectF dest, QRectF sourcePx);

    Image m_target;
    QImage m_bitmap;
    QPainter m_painter;
    qreal m_density = 1.0;
    QTransform m_flip; // upward points to device pixels
    QTransform m_user;
    std::optional<Shadow> m_shadow;
    bool m_high = false;
    bool m_broken = false; // the transform is not finite: nothing is drawn
    std::vector<State> m_states;
};

} // namespace image
