/*
 * Draws and runs the window's own title bar, and keeps the two document size fields and the
 * window's size in step. buildTitleBar must come first: until the title label exists, relayouts
 * return at once. After observeWindow, the window's events re-place the bar, redraw the background
 * and rewrite the fields. In the other direction, a size typed or read from a package passes
 * through the fields into setTopFrame, which sizes the window around it. enteringFull, set from
 * entering full screen until leaving it, stops the hidden bar from being laid out.
 */
#include "shell/mainWindowController.h"

#include "platform/bundle/Bundle.h"
#include "platform/text/NumberText.h"
#include "platform/ui/BorderlessFrame.h"
#include "platform/ui/FocusReturn.h"
#include "platform/ui/Sheet.h"
#include "platform/ui/WindowEvents.h"
#include "shell/mainView.h"
#include "shell/mainWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace shell {

namespace {

// The key under which each tracking area carries its name; hover reads it back to tell the areas
// apart.
const QString kSender = QStringLiteral("sender");

// A frame given with its origin at the bottom left of a view `height`
// high, as Qt's top-left geometry.
QRect fromBottomLeft(double x, double y, double w, double h, double height)
{
    // Flips the vertical axis: in a view 600 high, a button at y 580 and 16 high gets its top at
    // 600 - 596 = 4. Fractions are cut off, not rounded.
    return QRect(int(x), int(height - (y + h)), int(w), int(h));
}

// Where a window grown or shrunk goes: into the screen's free area when it
// fits there; else its left end and its title bar on the screen, so that
// its buttons can be reached and it can be dragged.
QPoint placedOn(const QRect &window, const QRect &free)
{
    // The size test keeps clamp's upper bound from falling below its lower one. At 1500 with size
    // 1000 in a span of 1920 from 0, the result is 920; a size over the span starts at low.
    const auto axis = [](int at, int size, int low, int span) {
        return size <= span ? std::clamp(at, low, low + span - size) : low;
    };
    // A window too tall for the free area keeps its y unless its top is above that area, so it may
    // run off the bottom.
    return {axis(window.x(), window.width(), free.x(), free.width()),
            window.height() <= free.height() ? axis(window.y(), window.height(), free.y(), free.height())
                                             : std::max(window.y(), free.y())};
}

// Both bounds are accepted. Text that is not a positive whole number is refused before it is
// converted, so its numeric reading never counts.
bool inRange(const QString &text, int low, int high)
{
    if (!text::isPositiveIntegerText(text))
        return false;
    const float v = text::floatValue(text);
    return v >= float(low) && v <= float(high);
}

} // namespace

TitleBarButton::TitleBarButton(QWidget *parent) : QAbstractButton(parent)
{
    // A click on a title bar button leaves the keyboard focus where it was, for example in a size
    // field.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TitleBarButton::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void TitleBarButton::paintEvent(QPaintEvent *)
{
    // Without an image nothing is painted, but the button still takes clicks.
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Centred at its own size; a momentary-change button keeps its image while pressed.
    const QSizeF s = m_image.size() / m_image.devicePixelRatio();
    // Dividing by the pixel ratio gives the size in points: an image of 28 by 32 pixels at ratio 2
    // covers 14 by 16.
    p.drawImage(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_image);
}

// The window is held by reference and not owned, so it must outlive the use made of it here.
mainWindowController::mainWindowController(mainWindow &window, QObject *parent) : QObject(parent), m_window(window)
{
    new ui::FocusReturn(&window, this);
}

mainWindowController::~mainWindowController() = default;

// Runs once: the label doubles as the mark that the bar is built, so a second call changes
// nothing, not even the title.
void mainWindowController::buildTitleBar(const QString &title)
{
    if (titleLabel0)
        return;
    mainView *view = m_window.mainview;

    // The label and buttons are children of the main view but not in its layout, which merely
    // leaves the top 28 points free. placeTitleBar positions them by hand.
    titleLabel0 = new QLabel(title, view);
    titleLabel0->setObjectName(QStringLiteral("titleLabel0"));
    titleLabel0->setAccessibleName(QStringLiteral("titleLabel0"));
    titleLabel0->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // A title that contains markup is shown letter for letter.
    titleLabel0->setTextFormat(Qt::PlainText);
    titleLabel0->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette white = titleLabel0->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    titleLabel0->setPalette(white);
    QFont font = QGuiApplication::font();
    font.setPixelSize(14);
    titleLabel0->setFont(font);
    // The label spans the whole width of the band, so presses there reach it before the main view,
    // which got this same setting in the window's constructor.
    ui::BorderlessFrame::setMouseDownCanMoveWindow(titleLabel0, true);
    titleLabel0->show();
    ui::TrackingArea::add(titleLabel0, this, {{kSender, QStringLiteral("titleLabel")}});

    struct Spec {
        // A reference to the member pointer, so that assigning through it in the loop fills in the
        // controller's own button.
        TitleBarButton *&button;
        const char *outlet;
        const char *accessible;
        const char *image;
        const char *sender;
        void (mainWindowController::*action)();
    };
    // The last names in each row must match the strings hover compares with, or the button stops
    // reacting to the pointer.
    const Spec specs[] = {
        {closeButton0, "closeButton0", "Close", "close-active-color", "closebutton",
         &mainWindowController::closeWindowClicked},
        {minButton0, "minButton0", "Minimise", "minimize-active-color", "minbutton",
         &mainWindowController::minimizeWindowClicked},
        {maxButton0, "maxButton0", "Zoom", "zoom-active-color", "maxbutton",
         &mainWindowController::maximizeWindowClicked},
    };
    // Created after the label, the buttons are stacked above it. The label runs under them across
    // the full width and would otherwise cover them.
    for (const Spec &s : specs) {
        s.button = new TitleBarButton(view);
        s.button->setObjectName(QLatin1String(s.outlet));
        s.button->setAccessibleName(QLatin1String(s.accessible));
        s.button->setImage(bundle::image(QLatin1String(s.image)));
        connect(s.button, &QAbstractButton::clicked, this, s.action);
        s.button->show();
        ui::TrackingArea::add(s.button, this, {{kSender, QLatin1String(s.sender)}});
    }

    // This button gets no tracking area, so its image stays the same under the pointer.
    fullButton0 = new TitleBarButton(view);
    fullButton0->setObjectName(QStringLiteral("fullButton0"));
    fullButton0->setAccessibleName(QStringLiteral("Full screen"));
    fullButton0->setImage(bundle::image(QStringLiteral("fullImage")));
    connect(fullButton0, &QAbstractButton::clicked, this, &mainWindowController::fullWindowClicked);
    fullButton0->show();
    // As built, the label is a point taller than the relayout makes it.
    placeTitleBar(25);

    if (!canEnterFull)
        fullButton0->hide();
    view->refreshMain();
    m_window.setWindowTitle(title);
}

void mainWindowController::setTitle(const QString &title)
{
    // Before the bar is built only the window's title changes; buildTitleBar later sets the label
    // from its own argument.
    if (titleLabel0)
        titleLabel0->setText(title);
    m_window.setWindowTitle(title);
}

void mainWindowController::layoutTitleBar()
{
    if (!titleLabel0)
        return;
    placeTitleBar(24);
    // The content (the main view spans it) is redisplayed with its new picture.
    m_window.mainview->refreshMain();
}

// Uses the label and all four buttons unchecked, so callers make sure they exist. The window's
// height cancels out, which keeps everything at a fixed distance from the top: a label height of
// 24 covers 4 to 28, and 25 starts at 3.
void mainWindowController::placeTitleBar(double labelHeight)
{
    const double W = m_window.width(), H = m_window.height();
    closeButton0->setGeometry(fromBottomLeft(8, H - 20, 14, 16, H));
    minButton0->setGeometry(fromBottomLeft(28, H - 20, 14, 16, H));
    maxButton0->setGeometry(fromBottomLeft(48, H - 20, 14, 16, H));
    titleLabel0->setGeometry(fromBottomLeft(0, H - 28, W, labelHeight, H));
    fullButton0->setGeometry(fromBottomLeft(W - 20, H - 20, 14, 14, H));
}

void mainWindowController::renewTitleTrackingArea()
{
    if (!titleLabel0)
        return;
    // The old areas go first, or every resize would leave one more on the label.
    for (ui::TrackingArea *area : ui::TrackingArea::areasOf(titleLabel0))
        ui::TrackingArea::remove(area);
    ui::TrackingArea::add(titleLabel0, this, {{kSender, QStringLiteral("titleLabel")}});
}

void mainWindowController::closeWindowClicked()
{
    m_window.close();
}

void mainWindowController::minimizeWindowClicked()
{
    m_window.miniaturize();
}

void mainWindowController::maximizeWindowClicked()
{
    m_window.zoom();
}

void mainWindowController::fullWindowClicked()
{
    m_window.toggleFullScreen();
}

void mainWindowController::mouseEntered(const ui::TrackingArea &area)
{
    hover(area, true);
}

void mainWindowController::mouseExited(const ui::TrackingArea &area)
{
    hover(area, false);
}

void mainWindowController::hover(const ui::TrackingArea &area, bool inside)
{
    // The areas are told apart by their "sender" alone.
    const QString sender = area.userInfo().value(kSender).toString();
    // Entering the title turns dragging by the window's background on, and leaving it turns that
    // off. A sender that matches no branch is ignored.
    if (sender == QLatin1String("titleLabel")) {
        m_window.setMovableByWindowBackground(inside);
    } else if (sender == QLatin1String("closebutton") || sender == QLatin1String("minbutton") ||
               sender == QLatin1String("maxbutton")) {
        // Whichever of the three, all three change together.
        const QString state = inside ? QStringLiteral("-rollover-color") : QStringLiteral("-active-color");
        closeButton0->setImage(bundle::image(QStringLiteral("close") + state));
        minButton0->setImage(bundle::image(QStringLiteral("minimize") + state));
        maxButton0->setImage(bundle::image(QStringLiteral("zoom") + state));
    }
}

void mainWindowController::windowWillResize()
{
    layoutTitleBar();
}

void mainWindowController::windowDidEndLiveResize()
{
    layoutTitleBar();
    // Sent here at the end of a live resize and not from windowDidReize, so listeners are spared
    // the steps in between.
    emit frameSettled();
    emit documentAreaChanged();
}

void mainWindowController::windowDidReize()
{
    // The flag stays set throughout full screen, not just during the change, so resizes there skip
    // the hidden bar yet still update the size fields.
    if (!enteringFull) {
        layoutTitleBar();
        renewTitleTrackingArea();
    }
    emit documentAreaChanged();
    updateSizeFields();
}

void mainWindowController::windowWillClose()
{
    emit closing();
    emit frameSettled();
}

void mainWindowController::setTitleBarVisible(bool visible)
{
    for (QWidget *w : {static_cast<QWidget *>(titleLabel0), static_cast<QWidget *>(closeButton0),
                       static_cast<QWidget *>(minButton0), static_cast<QWidget *>(maxButton0)})
        if (w)
            w->setVisible(visible);
    // The full-screen button comes back only where full screen is allowed, the same rule
    // buildTitleBar applies.
    if (fullButton0)
        fullButton0->setVisible(visible && canEnterFull);
}

void mainWindowController::windowWillEnterFullscreen()
{
    // Set before anything else, so that a resize caused by the change already finds it in
    // windowDidReize.
    enteringFull = true;
    setTitleBarVisible(false);
    m_window.mainview->refreshMain();
}

void mainWindowController::windowDidEnterFullscreen()
{
    m_window.mainview->refreshMain();
    emit documentAreaChanged();
    updateSizeFields();
}

void mainWindowController::windowDidExitFullscreen()
{
    enteringFull = false;
    setTitleBarVisible(true);
    // Leaving needs the same last steps as entering: a new picture, the signal and the size
    // fields.
    windowDidEnterFullscreen();
}

// Call it once; a second call would connect every handler again and run it twice per event.
void mainWindowController::observeWindow()
{
    ui::WindowEvents *ev = m_window.events();
    connect(ev, &ui::WindowEvents::didMove, this, &mainWindowController::windowDidMove);
    connect(ev, &ui::WindowEvents::willStartLiveResize, this, &mainWindowController::windowWillResize);
    connect(ev, &ui::WindowEvents::didEndLiveResize, this, &mainWindowController::windowDidEndLiveResize);
    connect(ev, &ui::WindowEvents::didResize, this, &mainWindowController::windowDidReize);
    connect(ev, &ui::WindowEvents::willClose, this, &mainWindowController::windowWillClose);
    connect(ev, &ui::WindowEvents::willEnterFullScreen, this, &mainWindowController::windowWillEnterFullscreen);
    connect(ev, &ui::WindowEvents::didEnterFullScreen, this, &mainWindowController::windowDidEnterFullscreen);
    connect(ev, &ui::WindowEvents::didExitFullScreen, this, &mainWindowController::windowDidExitFullscreen);
    connect(ev, &ui::WindowEvents::didBecomeKey, this, &mainWindowController::windowDidBecomeKey);
}

QRectF mainWindowController::windowWillPositionSheetUsingRect(QWidget *, QWidget *, const QRectF &rect) const
{
    return rect.translated(0, -kSheetOffset);
}

void mainWindowController::becomeWindowDelegate()
{
    // The function captures this controller, which must therefore live as long as the window may
    // ask where a sheet goes.
    ui::setSheetPositioner(&m_window, [this](QWidget *w, QWidget *sheet, const QRectF &rect) {
        return windowWillPositionSheetUsingRect(w, sheet, rect);
    });
}

QString mainWindowController::shownWidth() const
{
    // Takes off the one-point rim on both sides: an area 1002 wide holds a document 1000 wide.
    // Typed text is compared with this exact string, so the fields must be filled through the same
    // format.
    return text::format00f(m_window.topView1->width() - 2.0);
}

QString mainWindowController::shownHeight() const
{
    return text::format00f(m_window.topView1->height() - 2.0);
}

// Replaces whatever the fields hold, including text typed but not yet confirmed.
void mainWindowController::updateSizeFields()
{
    // The document's own size, whatever it is: what Save stores and Export
    // writes. The accepted range is for what is typed.
    m_window.widthField1->setText(shownWidth());
    m_window.heightField1->setText(shownHeight());
}

void mainWindowController::openDocumentSize(const QString &width, const QString &height, bool widthValid,
                                            bool heightValid)
{
    m_window.widthField1->setText(width);
    m_window.heightField1->setText(height);
    setFieldRed(m_window.widthField1, !widthValid);
    setFieldRed(m_window.heightField1, !heightValid);
    // setTopFrame reads its numbers from the fields, so they are filled first. If either value is
    // invalid, both are still shown but the window keeps its size.
    if (widthValid && heightValid)
        setTopFrame();
}

void mainWindowController::setTopFrame()
{
    // Both numbers are read before full screen or zoom is left: the resize that follows makes
    // updateSizeFields overwrite the fields. The 2 is the document area's rim.
    const float w = text::floatValue(m_window.widthField1->text()) + 2.0f;
    const float h = text::floatValue(m_window.heightField1->text()) + 2.0f;
    // A size is a window's own: full screen and zoom are left first, so the
    // window gets its title bar and its place back before it is sized.
    if (m_window.isInFullScreen())
        m_window.toggleFullScreen();
    if (m_window.isZoomed())
        m_window.zoom();

    // The bottom-left corner stays where it is, unless the window would
    // then reach above the screen's top: a title bar out of reach could
    // never be dragged back.
    QRectF frame = m_window.frameRect();
    // A document of 800 by 500 needs an area of 802 by 502 and so a window of 842 by 764.
    frame.setSize(QSizeF(double(w) + mainWindow::kExtraWidth, double(h) + mainWindow::kExtraHeight));
    m_window.setFrame(frame, true);
    // Checked once the new size is in place. A window with its top at 100 that grows from 600 to
    // 900 high upward from its bottom edge would start at -200; placedOn brings it back onto the
    // screen.
    if (QScreen *screen = m_window.screen())
        m_window.move(placedOn(m_window.geometry(), screen->availableGeometry()));

    // Set directly, so the area has its new size before the signal goes out, whenever the layouts
    // run.
    m_window.topView1->resize(int(w), int(h));
    emit documentAreaChanged();
}

bool mainWindowController::isAcceptedWidth(const QString &text)
{
    return inRange(text, kMinWidth, kMaxWidth);
}

bool mainWindowController::isAcceptedHeight(const QString &text)
{
    return inRange(text, kMinHeight, kMaxHeight);
}

void mainWindowController::setFieldRed(QLineEdit *field, bool red)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Text, red ? QColor(Qt::red) : QColor(Qt::black));
    field->setPalette(p);
}

// True means the command was dealt with here, even when the size was refused; false leaves other
// fields and other commands to the caller.
bool mainWindowController::controlTextViewDoCommandBySelector(QLineEdit *field, const QString &command)
{
    QLineEdit *width = m_window.widthField1;
    QLineEdit *height = m_window.heightField1;
    if ((field != width && field != height) || command != QLatin1String("insertNewline:"))
        return false;
    // A field that still shows the document's size is no typed size: a
    // package's 3000 stays, whatever the range for typing says.
    const bool widthOk = isAcceptedWidth(width->text()) || width->text() == shownWidth();
    const bool heightOk = isAcceptedHeight(height->text()) || height->text() == shownHeight();
    const bool ok = field == width ? widthOk : heightOk;
    // Also clears the red of an earlier refusal once the field holds an accepted size.
    setFieldRed(field, !ok);
    if (!ok)
        return true;
    // Both fields are applied together: the other one must hold a size
    // too, or the window would take whatever it reads as a number.
    QLineEdit *other = field == width ? height : width;
    if (!(field == width ? heightOk : widthOk)) {
        // With 800 in the width and letters in the height, Return in the width marks the height
        // red and leaves the window as it is.
        setFieldRed(other, true);
        return true;
    }
    setTopFrame();
    return true;
}

} // namespace shell
