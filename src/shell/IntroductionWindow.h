#pragma once

#include "platform/image/Image.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;

namespace background {
class BackgroundView5;
}
namespace shell {

class DropView;
class headerView;
class footView;

// The introduction tour's window: twelve pages, each a picture, a text and
// the round page badge, walked with Back and Forward, and the do-not-show
// box. Not modal; the main window works while it shows.
class IntroductionWindow : public QWidget {
    Q_OBJECT
public:
    struct Page {
        const char *picture; // bundle image name
        const char *textKey; // localised text; page 1's is a format of the program's name
    };
    static constexpr int kPageCount = 12;
    static const std::array<Page, kPageCount> kPages;

    explicit IntroductionWindow(QWidget *parent = nullptr);

    QLabel *introView7 = nullptr;         // the page picture
    QLabel *countView7 = nullptr;         // the page badge
    QLabel *introductionLabel7 = nullptr; // the page text
    QPushButton *backButton7 = nullptr;
    QPushButton *forwardButton7 = nullptr;
    QCheckBox *noshowButton7 = nullptr; // do not show at start-up
    DropView *dropView = nullptr;       // a well a picture may be dropped on
    headerView *header = nullptr;
    footView *foot = nullptr;
    background::BackgroundView5 *pictureBackground = nullptr;

    // The page shown, 1 to 12; only Back and Forward change it after launch.
    qint64 currentPage() const { return m_currentPage; }
    // Page 1 as the launch leaves it: an orange badge and the text filled
    // with the program's name (the picture and buttons are the window's own).
    void showFirstPage(const QString &appName);

    void back7Clicked();
    void forward7Clicked();

    // Orange on pages 2 to 11, red on 1 and 12 when reached by a move.
    static QColor badgeColor(qint64 page);
    static QColor orangeColor() { return QColor(255, 128, 0); }
    static QColor redColor() { return QColor(255, 0, 0); }

    // The page badge: a disc of `color` with the number in white.
    static QImage badge(const QString &text, const QColor &color);
    // A 32 x 32 square of `color` with `text` in white in the bundle font at
    // 18 points, centred and raised by 1 point; without the font, in the
    // default font in black.
    static image::Image stringImage7(const QString &text, const QColor &color);
    static image::Image stringImage7(const QString &text, const QColor &color, const std::optional<QFont> &font);
    // A copy of `image` clipped to a rounded rectangle with these radii.
    static image::Image roundCorners7(const image::Image &image, QSizeF radii);
    // The font of a bundle font file at a pixel height; none when the file
    // is missing or holds no font.
    static std::optional<QFont> fontFromBundle(const QString &name, qreal height, const QString &type);
    // Gives the whole title of `button` this colour and the font of that
    // family at `size` points (pixels on a 1x screen); the text stays.
    static void setButtonText(const QColor &color, const QString &fontName, qreal size, QAbstractButton *button);
    // setButtonText with white and the system font at its regular size, as
    // the launch gives the tour's box and the main panel's buttons.
    static void setLaunchButtonText(QAbstractButton *button);
    // The launch's style: the do-not-show box's title in white.
    void setLaunchStyle();

private:
    void showPage(qint64 page, const QColor &color);

    qint64 m_currentPage = 1;
    QString m_appName;
};

} // namespace shell
