#pragma once

#include "gradients/GradientRenderer.h"
#include "platform/image/PointImage.h"

#include <QWidget>
#include <optional>
#include <vector>

// A view that paints one fixed gradient of its own as its background. It
// renders its stop list into an image only when told to rebuild
// (makeGradation) and draws that image, unscaled, with its lower-left
// corner at the view's lower-left corner; the image may be smaller or larger
// than the view. The six background views differ only in their row.
class gradientBackgroundView : public QWidget {
    Q_OBJECT
public:
    struct RowStop {
        int red, green, blue;
        double position;
    };
    struct Row {
        std::vector<RowStop> stops; // alpha 100 each
        double width;               // points; 0: the view's width at the time
        double height;              // points; 0: the view's height at the time
        double angle;               // degrees
    };

    // Sent once the window holding the view has been built: the first image,
    // at the view's size of that moment.
    void awakeFromNib() { makeGradation(); }

    // Rebuilds the stop list and the image at the view's present size and
    // asks for a repaint.
    void makeGradation();
    // The stop-list renderer over this view's stops.
    image::PointImage createGradientImage(QSizeF size, double angle) const;

    // The image drawn; null before the first makeGradation.
    const image::PointImage *image() const { return m_myImage ? &*m_myImage : nullptr; }
    const gradients::colorArray &colorArray() const { return m_fields.colorArray; }
    const gradients::gradientStop &dict() const { return m_fields.dict; }
    const QString &key1a() const { return m_fields.key1a; }
    const QString &key1b() const { return m_fields.key1b; }
    const QString &key1c() const { return m_fields.key1c; }
    const QString &key1d() const { return m_fields.key1d; }
    const QString &key1e() const { return m_fields.key1e; }

protected:
    gradientBackgroundView(const Row &row, const char *name, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;

private:
    const Row &m_row;
    std::optional<image::PointImage> m_myImage;
    gradients::GradientStopFields m_fields;
};

// Dark blues at 60 degrees, at the view's size.
class BackgroundView1 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView1(QWidget *parent = nullptr);
    void refresh() { makeGradation(); }
};

// Blues from top to bottom, at the view's size; the main window has it
// rebuilt whenever its size changes.
class BackgroundView10 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView10(QWidget *parent = nullptr);
    void refreshMe() { makeGradation(); }
};

// Yellows from top to bottom, 6500 points wide and as high as the view.
class BackgroundView11 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView11(QWidget *parent = nullptr);
    void refresh() { makeGradation(); }
};

// Pale blues from left to right, 356 x 6500 points.
class BackgroundView12 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView12(QWidget *parent = nullptr);
    void refresh() { makeGradation(); }
};

// Yellow-greens from top to bottom, at the view's size.
class BackgroundView13 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView13(QWidget *parent = nullptr);
    void refresh() { makeGradation(); }
};

// The pale blues of BackgroundView12 from top to bottom, 356 x 6500 points.
class BackgroundView14 : public gradientBackgroundView {
    Q_OBJECT
public:
    explicit BackgroundView14(QWidget *parent = nullptr);
    void refresh() { makeGradation(); }
};
