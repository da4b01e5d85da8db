#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

class QWidget;
namespace ui {
class WindowEvents;
}

namespace core {

class SettingsStore;

// Keeps the frames of the main window and of the two auxiliary windows
// (gradationWindow, searchWindow) in the table Windows: width, height and
// the frame's bottom-left corner, y counted upward from the bottom of the
// primary screen (ui::frameFromGeometry converts). Only the main window's
// frame is ever applied, once, at start-up.
class WindowFrameStore {
public:
    // Height of the drawn title bar: the strip that must stay on a screen.
    static constexpr double kTitleBarHeight = 28;

    WindowFrameStore(SettingsStore &store, QWidget *window, QWidget *gradationWindow = nullptr,
                     QWidget *searchWindow = nullptr);
    ~WindowFrameStore();
    WindowFrameStore(const WindowFrameStore &) = delete;
    WindowFrameStore &operator=(const WindowFrameStore &) = delete;

    // Reads Windows into the store's windowArray and places the main window
    // (not yet shown): centred when centerWindowAtLaunch is on or no usable
    // size is stored (then the centred frame is written), else at the stored
    // frame, moved where needed so that its title bar lies on a screen.
    void populateDB0();

    // Write the frame of one window to its four rows.
    void saveWindowFrame();
    void gradationSaveFrame();
    void searchSaveFrame();

    // Observes the move, end-of-live-resize and close notifications of the
    // auxiliary windows, each reaching its handler below once.
    void observeWindows();

    // Handlers of the auxiliary windows' notifications.
    void gradationDidMove() { gradationSaveFrame(); }
    void gradationDidEndLiveResize() { gradationSaveFrame(); }
    void gradationWillClose() {}
    void searchDidMove() { searchSaveFrame(); }
    void searchDidEndLiveResize() { searchSaveFrame(); }
    void searchWillClose() {}

    // The text of one coordinate: single precision, at most seven
    // significant digits, whole numbers without a decimal point.
    static QString coordinateText(double value);

    // A Qt frame moved and clamped so that its title bar lies on one of the
    // given available screen areas; returned unchanged when it already does.
    static QRectF keepTitleBarOnScreen(const QRectF &frame, const QList<QRectF> &screens);

private:
    void saveFrame(QWidget *window, int set);
    void centre();
    void applyFrame(const QRectF &qtFrame);

    SettingsStore &m_store;
    QWidget *m_window;
    QWidget *m_gradationWindow;
    QWidget *m_searchWindow;
    QList<QPointer<ui::WindowEvents>> m_events; // the adapters observeWindows made
};

} // namespace core
