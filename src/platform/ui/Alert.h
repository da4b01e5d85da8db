#pragma once

#include "platform/ui/Sheet.h"

#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class QGridLayout;
class QHBoxLayout;

namespace ui {

// An alert: a message, an optional informative text and buttons. The first
// button added answers kAlertFirstButtonReturn (1000), the second 1001, and
// so on. The first button is the default (Return); Escape presses the second
// when there is one, else the first. As a sheet it ends in its completion
// and then deletes itself.
class Alert : public Sheet {
    Q_OBJECT
public:
    enum class Style { Warning, Informational, Critical };

    explicit Alert(QWidget *parent = nullptr);
    ~Alert() override;

    void setMessageText(const QString &text);
    QString messageText() const;
    void setInformativeText(const QString &text);
    QString informativeText() const;
    void setAlertStyle(Style style);
    Style alertStyle() const { return m_style; }

    // A view of the caller's under the texts. The alert never deletes it: it
    // goes back, hidden and without a parent, when the alert ends.
    void setAccessoryView(QWidget *view);
    QWidget *accessoryView() const { return m_accessory; }

    // Buttons stand right to left in the order they are added.
    QPushButton *addButtonWithTitle(const QString &title);
    const QList<QPushButton *> &buttons() const { return m_buttons; }
    // The button that answers `returnCode`; null when there is none.
    QPushButton *buttonForReturn(int returnCode) const;

    // Shows the alert as a sheet of `window`; `completion` gets the answer.
    void beginSheetModalForWindow(QWidget *window, SheetCompletion completion);
    // Application-modal, for alerts with no window to hang from.
    int runModal();

private:
    void finishLayout();
    void takeAccessoryView();

    Style m_style = Style::Warning;
    QLabel *m_icon = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_info = nullptr;
    QGridLayout *m_grid = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QPointer<QWidget> m_accessory;
    QList<QPushButton *> m_buttons;
};

} // namespace ui
