#include "platform/controls/ColorPanel.h"

#include <QApplication>
#include <QColorDialog>
#include <QPointer>
#include <QSignalBlocker>

namespace controls {
namespace {

struct Panel {
    QPointer<QColorDialog> dialog;
    QPointer<QWidget> owner;
    Send send;
    QColor start;
};

Panel &panel()
{
    static Panel p;
    return p;
}

// The window the dialog stands over: the active one, unless that is a
// popup that closes as soon as the dialog takes a click.
QWidget *parentFor(QWidget *owner)
{
    QWidget *active = QApplication::activeWindow();
    if (active && !(active->windowFlags() & Qt::Popup) && active->windowType() != Qt::Popup)
        return active;
    QWidget *w = owner ? owner->window() : nullptr;
    return (w && w->windowType() != Qt::Popup) ? w : nullptr;
}

void sendToOwner(const QColor &c)
{
    Panel &p = panel();
    if (p.owner && p.send && c.isValid())
        p.send(c);
}

} // namespace

void open(QWidget *owner, const QColor &start, Send send)
{
    Panel &p = panel();
    QWidget *parent = parentFor(owner);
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
            Panel &q = panel();
            sendToOwner(q.start);
            q.owner = nullptr;
        });
        QObject::connect(d, &QDialog::accepted, d, [] { panel().owner = nullptr; });
        p.dialog = d;
    }
    p.owner = owner;
    p.send = std::move(send);
    p.start = start;
    {
        const QSignalBlocker block(p.dialog.data());
        p.dialog->setCurrentColor(start);
    }
    p.dialog->show();
    p.dialog->raise();
    p.dialog->activateWindow();
}

QColorDialog *dialog()
{
    Panel &p = panel();
    return (p.dialog && p.dialog->isVisible()) ? p.dialog.data() : nullptr;
}

QWidget *owner()
{
    return panel().owner;
}

void follow(QWidget *owner, const QColor &color)
{
    Panel &p = panel();
    if (!owner || p.owner != owner || !p.dialog || p.dialog->currentColor() == color)
        return;
    const QSignalBlocker block(p.dialog.data());
    p.dialog->setCurrentColor(color);
}

} // namespace controls
