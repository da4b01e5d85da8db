#pragma once

#include "platform/image/Color.h"
#include "platform/image/PointImage.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

// The backdrop behind the transparent scene view: the chosen backdrop
// (a backdropIndex) stretched over the whole view, and the X and Y axis
// arrows with the labels "X", "Y" and "Z" at its centre. It reports
// nothing back; the application keeps the chosen index and the axes flag.
//
// backdropIndex: 0 the grey checkerboard of 20-point squares, 1 white,
// 2 black, 3 navy, 4 dark navy, 5 darkest navy, 6 yellow, 7 orange, 8 blue;
// any other value the checkerboard.
class screenView : public QWidget {
    Q_OBJECT
public:
    explicit screenView(QWidget *parent = nullptr);

    // Keeps the index and rebuilds the backdrop for it.
    void setColor(qint64 backdropIndex);
    // Rebuilds the backdrop image for an index, keeping the current index.
    void changeBackColor(qint64 backdropIndex);
    // YES shows the axes, NO hides them.
    void hideAxes(bool show);
    // Rebuilds the backdrop for the present size (the checkerboard is only
    // stretched between two calls).
    void refreshMe();

    // Never sent by the program; kept as the view's own operations.
    void setupBackgroundImage();
    QSizeF getScreenSize() const;

    static image::PointImage createColorImage(QSizeF size, const image::RGBColor &color);
    // A checkerboard of width x height points with squares of `square`
    // points, a corner of the squares at the top-left corner, which holds color0.
    static image::PointImage getCheckboard(double square, double width, double height, const image::RGBColor &color0,
                                           const image::RGBColor &color1);

    struct AttributedText {
        QString text;
        QFont font;
        QColor color;
    };
    // A text with the font of that name at that size in pixels and a colour.
    static AttributedText makeAttributedText(const QString &text, const QString &fontName, double fontSize,
                                             const image::RGBColor &color);

    // The state, for the application and tests.
    qint64 currentColor() const { return m_currentColor; }
    bool axesShown() const { return m_showAxes; }
    const image::PointImage &backdropImage() const { return m_myImage; }

    // The colour of a solid backdrop index (1 to 8); none for the checkerboard.
    static std::optional<image::RGBColor> backdropColor(qint64 backdropIndex);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void awakeFromNib();

    image::PointImage m_myImage;
    bool m_showAxes = false;
    qint64 m_currentColor = 0;
};
