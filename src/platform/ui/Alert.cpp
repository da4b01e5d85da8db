/*
 * Builds a message box from an icon, two texts, an optional view of the caller's and a row of
 * buttons, and reports the clicked button as a number. Callers fill it in first, then show it as a
 * sheet or run it modally; both ways pass through finishLayout(). A click, or Escape through the
 * cancel handler, reaches end() with that button's code. The accessory view is only on loan, so it
 * is detached before the body is destroyed.
 */
#include "platform/ui/Alert.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace ui {

Alert::Alert(QWidget *parent) : Sheet(parent)
{
    setObjectName(QStringLiteral("alert"));
    auto *body = new QWidget;
    auto *grid = m_grid = new QGridLayout(body);
    grid->setContentsMargins(20, 18, 20, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);

    m_icon = new QLabel;
    m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("alertMessage"));
    m_message->setWordWrap(true);
    QFont bold = m_message->font();
    bold.setBold(true);
    m_message->setFont(bold);
    m_info = new QLabel;
    m_info->setObjectName(QStringLiteral("alertInformative"));
    m_info->setWordWrap(true);
    m_info->hide();
    for (QLabel *l : {m_message, m_info}) {
        l->setTextFormat(Qt::PlainText);
        l->setMinimumWidth(300);
        l->setMaximumWidth(380);
    }
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(8);
    // The stretch keeps index 0 and pushes the buttons to the right; each new button goes in at
    // index 1, so adding A and then B shows B, A.
    m_buttonRow->addStretch(1);

    // Row 2 stays free for the accessory view, which setAccessoryView() puts in column 1.
    grid->addWidget(m_icon, 0, 0, 2, 1);
    grid->addWidget(m_message, 0, 1);
    grid->addWidget(m_info, 1, 1);
    grid->addLayout(m_buttonRow, 3, 0, 1, 2);
    grid->setRowMinimumHeight(3, 40);
    grid->setRowStretch(1, 1);
    setContentView(body);
    setAlertStyle(Style::Warning);

    // Escape answers the second button, or the only one.
    setCancelHandler([this] {
        // The lookup runs when the cancel comes, so buttons added after construction count. Going
        // through click() gives Escape the same path as the mouse, and a disabled button ignores
        // it.
        if (QPushButton *b = buttonForReturn(m_buttons.size() > 1 ? kAlertSecondButtonReturn : kAlertFirstButtonReturn))
            b->click();
    });
}

Alert::~Alert()
{
    // The grid made the accessory a child of the body, so it has to come out first or it would be
    // deleted along with it.
    takeAccessoryView();
    // The body is the alert's own content, not a caller's view.
    delete takeContentView();
}

void Alert::setAccessoryView(QWidget *view)
{
    if (view == m_accessory)
        return;
    takeAccessoryView();
    m_accessory = view;
    if (view) {
        m_grid->addWidget(view, 2, 1);
        view->show();
    }
}

void Alert::takeAccessoryView()
{
    // A view that its owner has already deleted reads as null through the QPointer and is skipped.
    if (QWidget *view = m_accessory) {
        m_grid->removeWidget(view);
        view->hide();
        view->setParent(nullptr);
    }
    m_accessory = nullptr;
}

void Alert::setMessageText(const QString &text)
{
    m_message->setText(text);
    m_message->setAccessibleName(text);
}

QString Alert::messageText() const
{
    return m_message->text();
}

void Alert::setInformativeText(const QString &text)
{
    m_info->setText(text);
    m_info->setAccessibleName(text);
    m_info->setVisible(!text.isEmpty());
}

QString Alert::informativeText() const
{
    return m_info->text();
}

void Alert::setAlertStyle(Style style)
{
    m_style = style;
    QStyle::StandardPixmap which = QStyle::SP_MessageBoxWarning;
    if (style == Style::Informational)
        which = QStyle::SP_MessageBoxInformation;
    else if (style == Style::Critical)
        which = QStyle::SP_MessageBoxCritical;
    m_icon->setPixmap(QApplication::style()->standardIcon(which).pixmap(48, 48));
}

QPushButton *Alert::addButtonWithTitle(const QString &title)
{
    // The count before the append gives the code: the third button gets 1000 + 2 = 1002, which
    // buttonForReturn() maps back to index 2.
    const int code = kAlertFirstButtonReturn + int(m_buttons.size());
    auto *b = new QPushButton(title);
    b->setObjectName(QStringLiteral("alertButton%1").arg(code));
    b->setAccessibleName(title);
    b->setMinimumWidth(88);
    // An auto-default button would take over Return whenever it has the focus; this leaves Return
    // with the first button.
    b->setAutoDefault(false);
    if (m_buttons.isEmpty())
        b->setDefault(true);
    // Right to left: the first button stands at the right end.
    m_buttonRow->insertWidget(1, b);
    m_buttons.append(b);
    connect(b, &QPushButton::clicked, this, [this, code] { end(code); });
    return b;
}

QPushButton *Alert::buttonForReturn(int returnCode) const
{
    const int i = returnCode - kAlertFirstButtonReturn;
    return i >= 0 && i < m_buttons.size() ? m_buttons.at(i) : nullptr;
}

void Alert::finishLayout()
{
    if (m_buttons.isEmpty())
        addButtonWithTitle(QStringLiteral("OK"));
    adjustSize();
}

void Alert::beginSheetModalForWindow(QWidget *window, SheetCompletion completion)
{
    finishLayout();
    begin(window, [this, completion = std::move(completion)](int code) {
        // The accessory is back with its owner before the completion reads it.
        takeAccessoryView();
        // Deletion waits for the event loop, so the alert and its buttons can still be read inside
        // the completion.
        deleteLater();
        if (completion)
            completion(code);
    });
    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();
}

int Alert::runModal()
{
    finishLayout();
    // Modality only takes effect on a hidden window, so it is set before exec() shows it. Unlike
    // the sheet path, nothing here deletes the alert.
    setWindowModality(Qt::ApplicationModal);
    return exec();
}

} // namespace ui
