/*
 * Shows sheets, alerts and popovers with plain Qt widgets. Dialogs and alerts are centred on the
 * window passed at construction and opened without blocking, so an alert's answer comes later
 * through its completion. Popovers live in parentless popup frames, kept in a table by content
 * widget and reused at each showing; the content itself stays the caller's.
 */
#include "planets/DefaultHosts.h"

#include <QDialog>
#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace planets {
namespace {

constexpr int kSheetOffset = 25;

void placeUnderTitleBar(QWidget *window, QWidget *sheet)
{
    if (!window)
        return;
    // The size must be settled first, because centring uses the sheet's width: a window at x 100,
    // 800 wide, puts a 340 wide sheet at 100 + 230 = 330.
    sheet->adjustSize();
    const QRect frame = window->frameGeometry();
    sheet->move(frame.x() + (frame.width() - sheet->width()) / 2, frame.y() + kSheetOffset);
}

} // namespace

void DefaultSheetHost::beginSheet(QDialog *sheet)
{
    sheet->setWindowModality(Qt::WindowModal);
    placeUnderTitleBar(m_window, sheet);
    sheet->open();
}

void DefaultSheetHost::endSheet(QDialog *sheet)
{
    if (sheet)
        sheet->hide();
}

void DefaultSheetHost::beginAlert(const Alert &alert, std::function<void(int)> completion)
{
    auto *box = new QMessageBox(m_window);
    box->setObjectName(QStringLiteral("alertSheet"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.message);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(alert.informative);
    QPushButton *first = box->addButton(alert.firstButton, QMessageBox::AcceptRole);
    QPushButton *second = box->addButton(alert.secondButton, QMessageBox::RejectRole);
    box->setDefaultButton(first);
    box->setEscapeButton(second);
    box->setWindowModality(Qt::WindowModal);
    // Only the first button yields 1000; the second button and Escape both end as 1001.
    QObject::connect(box, &QMessageBox::finished, box, [box, first, completion](int) {
        if (completion)
            completion(box->clickedButton() == first ? 1000 : 1001);
    });
    placeUnderTitleBar(m_window, box);
    box->open();
}

DefaultPopoverHost::~DefaultPopoverHost()
{
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
        if (it.value()) {
            // The content is the caller's: take it out before the frame goes.
            if (it.key()->parentWidget() == it.value())
                it.key()->setParent(nullptr);
            delete it.value().data();
        }
}

void DefaultPopoverHost::showPopover(QWidget *content, QWidget *anchor)
{
    // Looking up an unknown content inserts a null pointer, so the frame is built once and found
    // again later.
    QPointer<QFrame> &frame = m_frames[content];
    if (!frame) {
        frame = new QFrame(nullptr, Qt::Popup);
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(frame);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(content);
    }
    frame->adjustSize();
    if (anchor) {
        // Vertical centres are aligned: an anchor 20 high at y 300 puts a frame 100 high at 300 -
        // 50 + 10 = 260.
        const QPoint at = anchor->mapToGlobal(QPoint(anchor->width(), 0));
        frame->move(at.x() + 4, at.y() - frame->height() / 2 + anchor->height() / 2);
    }
    content->show();
    frame->show();
}

void DefaultPopoverHost::closePopover(QWidget *content)
{
    auto it = m_frames.find(content);
    if (it != m_frames.end() && it.value())
        it.value()->hide();
}

} // namespace planets
