#include "platform/controls/ColorPanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QScreen>
#include <QSignalBlocker>

#include <algorithm>

namespace controls {
namespace {

struct Panel {
    QPointer<QColorDialog> dialog;
    QPointer<QObject> owner;
    QMetaObject::Connection ownerGone;
    Send send;
    QColor start;
};

Panel &panel()
{
    static Panel p;
    return p;
}

// The window the dialog belongs to: the well's own, so that a popover
// holding the well knows the dialog as its own and stays open while it is
// used. A popup would close at the dialog's first click: the active window
// then.
QWidget *parentFor(QWidget *owner)
{
    QWidget *w = owner ? owner->window() : nullptr;
    if (w && w->windowType() != Qt::Popup)
        return w;
    QWidget *active = QApplication::activeWindow();
    return (active && active->windowType() != Qt::Popup) ? active : nullptr;
}

void sendToOwner(const QColor &c)
{
    Panel &p = panel();
    if (p.owner && p.send && c.isValid())
        p.send(c);
}

void forgetOwner()
{
    Panel &p = panel();
    QObject::disconnect(p.ownerGone);
    p.owner = nullptr;
    p.send = {};
}

// A dialog that sends to no one would look alive and change nothing.
void closeForNoOwner()
{
    forgetOwner();
    if (QColorDialog *d = panel().dialog)
        d->hide();
}

// Beside the well's window, right or left, where the screen has room: over
// it, the dialog would hide the popover that holds the well. Without room
// the dialog stands where Qt puts it.
void placeBeside(QDialog *d, const QWidget *win)
{
    if (!win || !win->isVisible())
        return;
    const QScreen *screen = win->screen() ? win->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int kGap = 8;
    d->adjustSize();
    const QSize s = d->size();
    const QRect avail = screen->availableGeometry();
    const QRect w = win->frameGeometry();
    int x = 0;
    if (w.right() + kGap + s.width() <= avail.right())
        x = w.right() + kGap;
    else if (w.left() - kGap - s.width() >= avail.left())
        x = w.left() - kGap - s.width();
    else
        return;
    const int y = std::clamp(w.top(), avail.top(), std::max(avail.top(), avail.bottom() - s.height() + 1));
    d->move(x, y);
}

} // namespace

void open(QWidget *well, const QColor &start, Send send, QObject *owner)
{
    Panel &p = panel();
    if (!owner)
        owner = well;
    QWidget *parent = parentFor(well);
    if (p.dialog && p.dialog->parentWidget() != parent) {
        // Another window's dialog: let it go, keeping what its owner has.
        p.dialog->disconnect();
        p.dialog->hide();
        p.dialog->deleteLater();
        p.dialog = nullptr;
    }
    if (!p.dialog) {
        auto *d = new QColorDialog(parent);
        d->setObjectName(QStringLiteral("colorPanel"));
        d->setWindowTitle(QObject::tr("Colours"));
        d->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::ShowAlphaChannel);
        d->setModal(false);
        QObject::connect(d, &QColorDialog::currentColorChanged, d, [](const QColor &c) { sendToOwner(c); });
        QObject::connect(d, &QDialog::rejected, d, [] {
            sendToOwner(panel().start);
            forgetOwner();
        });
        QObject::connect(d, &QDialog::accepted, d, [] { forgetOwner(); });
        p.dialog = d;
    }
    forgetOwner();
    p.owner = owner;
    if (owner)
        p.ownerGone = QObject::connect(owner, &QObject::destroyed, p.dialog.data(), [] { closeForNoOwner(); });
    p.send = std::move(send);
    p.start = start;
    {
        const QSignalBlocker block(p.dialog.data());
        p.dialog->setCurrentColor(start);
    }
    if (!p.dialog->isVisible())
        placeBeside(p.dialog, parent);
    p.dialog->show();
    p.dialog->raise();
    p.dialog->activateWindow();
}

QColorDialog *dialog()
{
    Panel &p = panel();
    return (p.dialog && p.dialog->isVisible()) ? p.dialog.data() : nullptr;
}

QObject *owner()
{
    return panel().owner;
}

void release(QObject *owner)
{
    if (owner && panel().owner == owner)
        closeForNoOwner();
}

void follow(QObject *owner, const QColor &color)
{
    Panel &p = panel();
    if (!owner || p.owner != owner || !p.dialog || p.dialog->currentColor() == color)
        return;
    const QSignalBlocker block(p.dialog.data());
    p.dialog->setCurrentColor(color);
}

} // namespace controls
