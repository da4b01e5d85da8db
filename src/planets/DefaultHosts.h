#pragma once

#include "planets/EditorPorts.h"

#include <QHash>
#include <QPointer>

class QFrame;

namespace planets {

// Plain Qt sheets, alerts and popovers for a window that brings no sheet
// layer of its own: window-modal dialogs hung 25 points below the window's
// top edge, alerts answering 1000 and 1001, popup frames under their button.
class DefaultSheetHost : public SheetHost {
public:
    explicit DefaultSheetHost(QWidget *window) : m_window(window) {}
    void beginSheet(QDialog *sheet) override;
    void endSheet(QDialog *sheet) override;
    void beginAlert(const Alert &alert, std::function<void(int)> completion) override;

private:
    QPointer<QWidget> m_window;
};

class DefaultPopoverHost : public PopoverHost {
public:
    ~DefaultPopoverHost() override;
    void showPopover(QWidget *content, QWidget *anchor) override;
    void closePopover(QWidget *content) override;

private:
    QHash<QWidget *, QPointer<QFrame>> m_frames;
};

} // namespace planets
