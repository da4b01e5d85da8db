#pragma once

#include "platform/ui/TrackingArea.h"

#include <QAbstractButton>
#include <QImage>
#include <QObject>
#include <QRectF>

class QLabel;
class QLineEdit;

namespace shell {

class mainWindow;

// A borderless image button of the drawn title bar.
class TitleBarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TitleBarButton(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QImage m_image;
};

// The application object's part in the main window: the drawn title bar
// and its hover, the window's event handlers (relayout on resize and full
// screen), the placement of sheets, and the document size fields.
//
// What other areas do about the window's events they do as listeners of
// its signals: the window frame store saves the frame, BackgroundView10 and
// the backdrop view rebuild their pictures (in the order they connect), the
// introduction window closes.
//
// At launch, in this order: the window's events are observed (observeWindow,
// or the application object connects window.events() to handlers of its own
// that call these), buildTitleBar(appName), becomeWindowDelegate(), the
// size fields' Return goes to controlTextViewDoCommandBySelector, and
// updateSizeFields() shows the document size. Use the window's own events()
// adapter: a second adapter on the same window would keep a full-screen
// state of its own.
class mainWindowController : public QObject, public ui::TrackingOwner {
    Q_OBJECT
public:
    explicit mainWindowController(mainWindow &window, QObject *parent = nullptr);
    ~mainWindowController() override;

    mainWindow &window() const { return m_window; }

    // The sizes a user may type into the document size fields.
    static constexpr int kMinWidth = 610;
    static constexpr int kMaxWidth = 2518;
    static constexpr int kMinHeight = 420;
    static constexpr int kMaxHeight = 1150;
    static constexpr double kSheetOffset = 25;

    // --- the drawn title bar ------------------------------------------------
    QLabel *titleLabel0 = nullptr;
    TitleBarButton *closeButton0 = nullptr;
    TitleBarButton *minButton0 = nullptr;
    TitleBarButton *maxButton0 = nullptr;
    TitleBarButton *fullButton0 = nullptr;
    bool canEnterFull = true;
    bool enteringFull = false;

    // Builds the title label and the four buttons once, on the main view.
    void buildTitleBar(const QString &title);
    // The drawn title and the window's own title (what taskbars and window
    // lists show) together.
    void setTitle(const QString &title);
    // The relayout of the three handlers that do it: frames, redisplay, refreshMain.
    void layoutTitleBar();
    // Renews the title label's one tracking area.
    void renewTitleTrackingArea();

    void closeWindowClicked();
    void minimizeWindowClicked();
    void maximizeWindowClicked();
    void fullWindowClicked();

    void mouseEntered(const ui::TrackingArea &area) override;
    void mouseExited(const ui::TrackingArea &area) override;

    // --- window handlers ----------------------------------------------------
    void windowDidMove() {}
    void windowWillResize();
    void windowDidEndLiveResize();
    void windowDidReize();
    void windowWillClose();
    void windowWillEnterFullscreen();
    void windowDidEnterFullscreen();
    void windowDidExitFullscreen();
    void windowDidBecomeKey() {}
    // Connects the window's events straight to the handlers above (for a
    // launch that does not route them through handlers of its own).
    void observeWindow();

    // --- sheets ---------------------------------------------------------------
    // Every sheet of the main window hangs 25 points lower, under the title bar.
    QRectF windowWillPositionSheetUsingRect(QWidget *window, QWidget *sheet, const QRectF &rect) const;
    // Makes this the window's sheet positioner.
    void becomeWindowDelegate();

    // --- document size ----------------------------------------------------------
    void setTopFrame();
    // Return ("insertNewline:") in a size field: checks and applies. Answers
    // whether the command was handled; other fields and commands are not.
    bool controlTextViewDoCommandBySelector(QLineEdit *field, const QString &command);
    // The fields show the document area's size minus 2.
    void updateSizeFields();
    // The texts the fields show for the document area as it stands.
    QString shownWidth() const;
    QString shownHeight() const;
    // A project's document size: both texts go into the fields, each red
    // when refused; the window takes the size only when both are accepted.
    void openDocumentSize(const QString &width, const QString &height, bool widthValid, bool heightValid);
    static bool isAcceptedWidth(const QString &text);
    static bool isAcceptedHeight(const QString &text);

signals:
    // The window's frame is settled (end of a live resize, closing): store it.
    void frameSettled();
    // The document area has a new size: the views painted for it rebuild.
    void documentAreaChanged();
    // The window is closing; emitted before its frame settles.
    void closing();

private:
    void hover(const ui::TrackingArea &area, bool inside);
    // The frames of the title bar's controls for the window as it stands.
    void placeTitleBar(double labelHeight);
    void setFieldRed(QLineEdit *field, bool red);
    void setTitleBarVisible(bool visible);

    mainWindow &m_window;
};

} // namespace shell
