#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;

namespace shell {

// The introduction tour's window: a picture, a text, the round page badge
// and the do-not-show box. Not modal; the main window works while it shows.
class IntroductionWindow : public QWidget {
    Q_OBJECT
public:
    explicit IntroductionWindow(QWidget *parent = nullptr);

    QLabel *introView7 = nullptr;         // the page picture
    QLabel *countView7 = nullptr;         // the page badge
    QLabel *introductionLabel7 = nullptr; // the page text
    QCheckBox *noshowButton7 = nullptr;   // do not show at start-up

    // A 32 x 32 square of `color` with `text` in white in the bundle font at
    // 18 points, centred and raised by 1 point.
    static QImage stringImage7(const QString &text, const QColor &color);
    // A copy of `image` clipped to a rounded rectangle with these radii.
    static QImage roundCorners7(const QImage &image, QSizeF radii);
    // Gives the whole title of `button` this colour and the font of that
    // family at `size` points (pixels on a 1x screen); the text stays.
    static void setButtonText(const QColor &color, const QString &fontName, qreal size, QAbstractButton *button);
    // setButtonText with white and the system font at its regular size, as
    // the launch gives the tour's box and the main panel's buttons.
    static void setLaunchButtonText(QAbstractButton *button);

    // The launch's style: the do-not-show box's title in white.
    void setLaunchStyle();
    // The launch's first page: the badge an orange "1" on a disc, the text
    // page 1's, a format of `appName`.
    void showFirstPage(const QString &appName);
};

} // namespace shell
