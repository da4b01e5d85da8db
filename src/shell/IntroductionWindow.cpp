/*
 * Builds the tour window and walks it through its pages. The constructor lays out page 1's picture
 * and the controls, and showFirstPage() adds the badge and the text with the program's name. After
 * that back7Clicked() and forward7Clicked() move m_currentPage by one, change the picture and
 * button states, and leave text and badge to showPage(). Pages count from 1 while kPages counts
 * from 0, so each lookup subtracts 1. The static helpers draw badges and style buttons without
 * needing a window.
 */
#include "shell/IntroductionWindow.h"

#include "Background/SolidBackgroundView.h"
#include "platform/bundle/Bundle.h"
#include "platform/image/Drawing.h"
#include "platform/text/Fonts.h"
#include "shell/DropView.h"
#include "shell/SolidBands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace shell {

// The order here is the order of the tour. kPageCount sets the array's size, so it has to change
// along with the rows: a row too few would leave null names in the last entry.
const std::array<IntroductionWindow::Page, IntroductionWindow::kPageCount> IntroductionWindow::kPages{{
    {"01_intro", "introductionDescript1"},
    {"02_plottingPlanet", "introductionDescript2"},
    {"03_3axes", "introductionDescript3"},
    {"04_docsize", "introductionDescript4"},
    {"05_moveplanet", "introductionDescript5"},
    {"06_surface", "introductionDescript6"},
    {"07_style", "introductionDescript7"},
    {"08_camera", "introductionDescript8"},
    {"09_sun", "introductionDescript9"},
    {"10_export", "introductionDescript10"},
    {"11_progress", "introductionDescript11"},
    {"12_help", "introductionDescript12"},
}};

namespace {

constexpr int kPictureWidth = 560;
constexpr int kPictureHeight = 315;

void named(QWidget *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    w->setAccessibleName(QLatin1String(name));
}

QPixmap pagePicture(qint64 page)
{
    // The page is not checked here; callers must pass 1 to kPageCount. Page 12 reads entry 11.
    const QImage picture = bundle::image(QLatin1String(IntroductionWindow::kPages[size_t(page - 1)].picture));
    // An empty pixmap clears the label, so a missing picture does not leave the previous page's on
    // show.
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

} // namespace

IntroductionWindow::IntroductionWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    named(this, "introductionWindow");
    // Closing only hides the window, so its page and its widgets stay as they were.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Needed for the dark palette colour to be painted; child widgets take the white text from the
    // same palette.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(30, 30, 30));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    header = new headerView(this);
    header->setFixedHeight(8);
    foot = new footView(this);

    // The picture over a view that paints nothing: the window shows
    // through wherever a page's picture is missing.
    auto *pictureArea = new QWidget(this);
    pictureArea->setFixedSize(kPictureWidth, kPictureHeight);
    auto *stack = new QStackedLayout(pictureArea);
    // StackAll keeps both widgets visible and raises the current one. The first widget added
    // becomes the current one, so introView7 has to be added before the background to lie on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    pictureBackground = new background::BackgroundView5(pictureArea);
    introView7 = new QLabel(pictureArea);
    named(introView7, "introView7");
    introView7->setAlignment(Qt::AlignCenter);
    introView7->setAttribute(Qt::WA_TranslucentBackground);
    stack->addWidget(introView7);
    stack->addWidget(pictureBackground);
    // Page 1's picture is the window's own; the launch sets only the badge and the text.
    introView7->setPixmap(pagePicture(1));

    countView7 = new QLabel(this);
    named(countView7, "countView7");
    countView7->setFixedSize(32, 32);
    introductionLabel7 = new QLabel(this);
    named(introductionLabel7, "introductionLabel7");
    introductionLabel7->setWordWrap(true);
    introductionLabel7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    introductionLabel7->setMinimumHeight(64);
    QFont textFont = introductionLabel7->font();
    textFont.setPixelSize(15);
    introductionLabel7->setFont(textFont);

    dropView = new DropView(this);
    dropView->setFixedSize(56, 56);
    dropView->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    dropView->setToolTip(bundle::localizedString(QStringLiteral("controlIntroductionDrop")));

    noshowButton7 = new QCheckBox(this);
    named(noshowButton7, "noshowButton7");
    backButton7 = new QPushButton(this);
    named(backButton7, "backButton7");
    forwardButton7 = new QPushButton(this);
    named(forwardButton7, "forwardButton7");
    backButton7->setText(bundle::localizedString(QStringLiteral("controlIntroductionBack")));
    forwardButton7->setText(bundle::localizedString(QStringLiteral("controlIntroductionForward")));
    // Matches m_currentPage starting at 1, where there is nothing to go back to.
    backButton7->setEnabled(false);
    forwardButton7->setEnabled(true);
    forwardButton7->setDefault(true);
    connect(backButton7, &QPushButton::clicked, this, &IntroductionWindow::back7Clicked);
    connect(forwardButton7, &QPushButton::clicked, this, &IntroductionWindow::forward7Clicked);

    auto *text = new QHBoxLayout;
    text->addWidget(countView7, 0, Qt::AlignTop);
    text->addSpacing(14);
    text->addWidget(introductionLabel7, 1);
    text->addSpacing(14);
    text->addWidget(dropView, 0, Qt::AlignTop);

    auto *bar = new QHBoxLayout(foot);
    bar->setContentsMargins(20, 10, 20, 10);
    bar->addWidget(noshowButton7, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    bar->addWidget(backButton7);
    bar->addSpacing(8);
    bar->addWidget(forwardButton7);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 16);
    body->addWidget(pictureArea, 0, Qt::AlignHCenter);
    body->addSpacing(16);
    body->addLayout(text, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addLayout(body, 1);
    column->addWidget(foot);

    header->awakeFromNib();
    foot->awakeFromNib();
    pictureBackground->awakeFromNib();
    // The 40 is the body's left and right margin of 20 each, so the window cannot get narrower
    // than 600 and cut into the picture.
    setMinimumSize(kPictureWidth + 40, 0);
}

void IntroductionWindow::showFirstPage(const QString &appName)
{
    // Kept because showPage() needs the name again when Back returns to page 1.
    m_appName = appName;
    m_currentPage = 1;
    // Orange is given directly; badgeColor(1) would be red, which page 1 gets only when Back
    // reaches it. Picture and buttons are not touched, so call this while the window is still on
    // page 1.
    countView7->setPixmap(QPixmap::fromImage(badge(QStringLiteral("1"), orangeColor())));
    introductionLabel7->setText(
        bundle::fillFormat(bundle::localizedString(QLatin1String(kPages[0].textKey)), {appName}));
}

QColor IntroductionWindow::badgeColor(qint64 page)
{
    return page == 1 || page == kPageCount ? redColor() : orangeColor();
}

void IntroductionWindow::back7Clicked()
{
    // Page 1 stops here, so the smallest page computed below is 1 and the kPages lookup stays in
    // range.
    if (m_currentPage < 2 || m_currentPage > kPageCount)
        return;
    const qint64 page = m_currentPage - 1;
    introView7->setPixmap(pagePicture(page));
    m_currentPage = page;
    if (page == 1) {
        backButton7->setEnabled(false);
        forwardButton7->setEnabled(true);
    } else if (page >= 8) {
        // Going from 12 to 11 has to turn Forward on again. Pages 2 to 7 need no branch: both
        // buttons are already enabled when Back reaches them.
        backButton7->setEnabled(true);
        forwardButton7->setEnabled(true);
    }
    showPage(page, badgeColor(page));
}

void IntroductionWindow::forward7Clicked()
{
    // Page 11 is the last one that may move on; 12 returns here and keeps the lookup within
    // kPages.
    if (m_currentPage < 1 || m_currentPage > kPageCount - 1)
        return;
    const qint64 page = m_currentPage + 1;
    introView7->setPixmap(pagePicture(page));
    m_currentPage = page;
    // Only the ends change the buttons: leaving page 1 enables Back and reaching page 12 disables
    // Forward. Pages 3 to 11 find both enabled.
    if (page == 2) {
        backButton7->setEnabled(true);
        forwardButton7->setEnabled(true);
    } else if (page == kPageCount) {
        // Forward goes first: focus must not land on a button being disabled.
        forwardButton7->setEnabled(false);
        backButton7->setEnabled(true);
        backButton7->setFocus();
    }
    showPage(page, badgeColor(page));
}

void IntroductionWindow::showPage(qint64 page, const QColor &color)
{
    const QString key = QLatin1String(kPages[size_t(page - 1)].textKey);
    QString text = bundle::localizedString(key);
    // Only page 1's text is a format; the others are shown as they stand, without a pass through
    // fillFormat().
    if (page == 1)
        text = bundle::fillFormat(text, {m_appName});
    introductionLabel7->setText(text);
    countView7->setPixmap(QPixmap::fromImage(badge(QString::number(page), color)));
    // Only Back leads here with page 1, and it has just disabled its own button, so the keyboard
    // goes to the one that still works.
    if (page == 1)
        forwardButton7->setFocus();
}

QImage IntroductionWindow::badge(const QString &text, const QColor &color)
{
    // The tile is 32 x 32, so corner radii of 16, half its side, meet and turn the square into a
    // disc.
    return roundCorners7(stringImage7(text, color), QSizeF(16, 16)).bestRepresentation();
}

std::optional<QFont> IntroductionWindow::fontFromBundle(const QString &name, qreal height, const QString &type)
{
    // bundle::fontFromFile takes the type before the height, the reverse of this method's order.
    return bundle::fontFromFile(name, type, height);
}

image::Image IntroductionWindow::stringImage7(const QString &text, const QColor &color)
{
    // A missing font file gives an empty optional, which the other overload turns into black text
    // in the default font.
    return stringImage7(text, color, fontFromBundle(QStringLiteral("Univercity"), 18, QStringLiteral("otf")));
}

image::Image IntroductionWindow::stringImage7(const QString &text, const QColor &color,
                                              const std::optional<QFont> &font)
{
    // Without the font no attribute is set: the default font and colour.
    const image::TextStyle style = font ? image::TextStyle{*font, Qt::white} : image::TextStyle{QFont(), Qt::black};
    return image::textTile(text, color, QSizeF(32, 32), style, QPointF(0, 1));
}

image::Image IntroductionWindow::roundCorners7(const image::Image &image, QSizeF radii)
{
    // The clip covers the image's full size, so only the corners are lost.
    return image::roundedClip(image, image.size(), radii.width(), radii.height());
}

void IntroductionWindow::setButtonText(const QColor &color, const QString &fontName, qreal size,
                                       QAbstractButton *button)
{
    if (!button)
        return;
    // A name no installed face carries keeps the button's family.
    QFont font = text::fontWithName(fontName, size).value_or(button->font());
    // Set after the lookup, so a found font and the button's own fallback font both end up at the
    // requested size.
    font.setPixelSize(text::pixelSizeFor(size));
    button->setFont(font);
    QPalette pal = button->palette();
    // The disabled look stays the palette's: a disabled button must read as one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
            pal.setColor(group, role, color);
    button->setPalette(pal);
}

void IntroductionWindow::setLaunchButtonText(QAbstractButton *button)
{
    // The small system font (deletePlanetButton1's) is the same family here.
    const QFont system = QApplication::font();
    // QFontInfo gives the pixel size really in use; QFont::pixelSize() would be -1 for a font set
    // in points.
    setButtonText(Qt::white, system.family(), QFontInfo(system).pixelSize(), button);
}

void IntroductionWindow::setLaunchStyle()
{
    // Must come first: it sets the Text role to white, and the palette below is a copy taken
    // afterwards that makes Text dark again. In the other order the check would be white on a
    // nearly white box.
    setLaunchButtonText(noshowButton7);
    // The box itself light with a dark check, so it stands out from the
    // dark window; the label keeps its white text.
    QPalette pal = noshowButton7->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, QColor(236, 236, 236));
        pal.setColor(group, QPalette::Text, QColor(30, 30, 32));
    }
    noshowButton7->setPalette(pal);
}

} // namespace shell
