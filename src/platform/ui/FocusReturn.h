#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

// Gives a main window the keyboard focus back when one of the program's
// other windows (a sheet, an alert, a popover, a dialog) closes and leaves
// no window of the program active, as a window manager would. Without one
// the focus would fall to nothing and the next shortcut would be lost.
class FocusReturn : public QObject {
    Q_OBJECT
public:
    explicit FocusReturn(QWidget *mainWindow, QObject *parent = nullptr);
    ~FocusReturn() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void giveBack();

    QPointer<QWidget> m_main;
};

} // namespace ui
