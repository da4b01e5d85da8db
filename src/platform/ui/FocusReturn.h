#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

// Gives the keyboard focus back when one of the program's secondary
// windows (a sheet, an alert, a popover, a dialog) closes and leaves no
// window of the program active, as a window manager would: to the window
// that had it last and is still up (the popover that opened a colour
// dialog), else to the main window. Without one the focus would fall to
// nothing, or to the main window behind the popover, and the next key
// would be lost.
class FocusReturn : public QObject {
    Q_OBJECT
public:
    explicit FocusReturn(QWidget *mainWindow, QObject *parent = nullptr);
    ~FocusReturn() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveBack();
    // The most recently active window that is still shown, else the main one.
    QWidget *heir() const;

    QPointer<QWidget> m_main;
    // The program's windows in the order they last took the keyboard, latest first.
    QList<QPointer<QWidget>> m_recent;
};

} // namespace ui
