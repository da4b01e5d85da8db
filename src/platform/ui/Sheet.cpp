#include "platform/ui/Sheet.h"

#include "platform/ui/Appearance.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace ui {
namespace {

const char kHostName[] = "ui_sheetHost";
const char kCompletionProperty[] = "ui_sheetSerial";

// Lives on the window: holds its positioner and keeps its sheets in place.
class SheetHost : public QObject {
    Q_OBJECT
public:
    explicit SheetHost(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1String(kHostName));
        window->installEventFilter(this);
        // After the activation is done: the click's own handling comes first.
        connect(qApp, &QGuiApplication::focusWindowChanged, this,
                [this] { QTimer::singleShot(0, this, &SheetHost::keepKeyboard); });
    }

    SheetPositioner positioner;
    QList<QPointer<QDialog>> sheets;

    QList<QDialog *> live() const
    {
        QList<QDialog *> out;
        for (const auto &s : sheets)
            if (s && s->isVisible())
                out.append(s.data());
        return out;
    }

    void place(QDialog *sheet) { sheet->move(sheetGeometry(m_window, sheet).topLeft()); }

    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if (obj == m_window && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
            for (QDialog *s : live())
                place(s);
        return false;
    }

private:
    // A click on a window a sheet blocks (the window, its menu bar, a
    // popover of it) still makes that window the active one: the X11
    // platform activates the window it clicks, and a window manager may too.
    // Its keys would then reach nothing, as the sheet blocks them, so the
    // keyboard goes back to the sheet.
    void keepKeyboard()
    {
        QWindow *focus = QGuiApplication::focusWindow();
        QWindow *blocked = m_window->windowHandle();
        if (!focus || !blocked || live().isEmpty())
            return;
        QWidget *owner = keyboardOwner();
        QWindow *own = owner ? owner->windowHandle() : nullptr;
        if (!own || focus == own || own->isAncestorOf(focus))
            return; // the sheet, or a window it opened
        if (focus != blocked && !blocked->isAncestorOf(focus))
            return; // a window the sheet does not block
        owner->activateWindow();
        // The control that had the keyboard in the sheet gets it again.
        if (QWidget *f = owner->focusWidget())
            f->setFocus(Qt::ActiveWindowFocusReason);
    }

    // The modal window on top when it is of this window (a sheet, an alert
    // over a sheet, a dialog a sheet opened); else the latest sheet.
    QWidget *keyboardOwner() const
    {
        QWidget *top = QApplication::activeModalWidget();
        if (top && top != m_window && top->isVisible() && top->windowHandle() &&
            m_window->windowHandle()->isAncestorOf(top->windowHandle()))
            return top;
        const QList<QDialog *> shown = live();
        return shown.isEmpty() ? nullptr : shown.last();
    }

    QWidget *m_window;
};

SheetHost *hostOf(QWidget *window, bool create)
{
    if (!window)
        return nullptr;
    auto *host =
        static_cast<SheetHost *>(window->findChild<QObject *>(QLatin1String(kHostName), Qt::FindDirectChildrenOnly));
    if (!host && create)
        host = new SheetHost(window);
    return host;
}

// Follows a sheet's own size changes while it shows.
class SheetTracker : public QObject {
    Q_OBJECT
public:
    SheetTracker(QDialog *sheet, SheetHost *host) : QObject(sheet), m_host(host) { sheet->installEventFilter(this); }
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && m_host)
            m_host->place(static_cast<QDialog *>(obj));
        return false;
    }

private:
    QPointer<SheetHost> m_host;
};

} // namespace

void setSheetPositioner(QWidget *window, SheetPositioner positioner)
{
    if (SheetHost *host = hostOf(window, true))
        host->positioner = std::move(positioner);
}

QRectF proposedSheetRect(const QWidget *window)
{
    const QSizeF s = window->size();
    return QRectF(0, s.height(), s.width(), 0);
}

QRect sheetGeometry(QWidget *window, QWidget *sheet)
{
    const QRectF proposed = proposedSheetRect(window);
    QRectF r = proposed;
    if (SheetHost *host = hostOf(window, false); host && host->positioner)
        r = host->positioner(window, sheet, proposed);
    const QSize size = sheet->size();
    const double x = r.x() + (r.width() - size.width()) / 2.0;
    const double top = window->height() - r.y();
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    return QRect(origin + QPoint(int(std::lround(x)), int(std::lround(top))), size);
}

void beginSheet(QDialog *sheet, QWidget *window, SheetCompletion completion)
{
    if (!sheet || !window)
        return;
    window = window->window();
    SheetHost *host = hostOf(window, true);
    const Qt::WindowFlags flags = Qt::Dialog | Qt::FramelessWindowHint;
    if (sheet->parentWidget() != window)
        sheet->setParent(window, flags);
    else if (sheet->windowFlags() != flags)
        sheet->setWindowFlags(flags);
    sheet->setAttribute(Qt::WA_WindowPropagation);
    sheet->setWindowModality(Qt::WindowModal);
    if (!sheet->findChild<SheetTracker *>(QString(), Qt::FindDirectChildrenOnly))
        new SheetTracker(sheet, host);
    host->sheets.removeAll(QPointer<QDialog>());
    if (!host->sheets.contains(sheet))
        host->sheets.append(sheet);

    // One completion per opening: a later opening replaces it, and a result
    // that arrives after the sheet was reopened does not reach the old one.
    const int serial = sheet->property(kCompletionProperty).toInt() + 1;
    sheet->setProperty(kCompletionProperty, serial);
    QObject::disconnect(sheet, &QDialog::finished, nullptr, nullptr);
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, serial, completion = std::move(completion)](int code) {
        if (sheet->property(kCompletionProperty).toInt() != serial)
            return;
        sheet->setProperty(kCompletionProperty, serial + 1);
        if (completion)
            completion(code);
    });

    sheet->ensurePolished();
    if (!sheet->testAttribute(Qt::WA_Resized))
        sheet->adjustSize();
    host->place(sheet);
    sheet->open();
    host->place(sheet);
}

void endSheet(QDialog *sheet, int returnCode)
{
    if (sheet)
        sheet->done(returnCode);
}

QList<QDialog *> attachedSheets(QWidget *window)
{
    SheetHost *host = window ? hostOf(window->window(), false) : nullptr;
    return host ? host->live() : QList<QDialog *>();
}

QDialog *attachedSheet(QWidget *window)
{
    const auto all = attachedSheets(window);
    return all.isEmpty() ? nullptr : all.last();
}

Sheet::Sheet(QWidget *window) : QDialog(window, Qt::Dialog | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_WindowPropagation);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

Sheet::~Sheet()
{
    // The content view belongs to its owner, not to the sheet.
    takeContentView();
}

void Sheet::setContentView(QWidget *content)
{
    if (content == m_content)
        return;
    takeContentView();
    m_content = content;
    if (content) {
        layout()->addWidget(content);
        content->show();
    }
}

QWidget *Sheet::takeContentView()
{
    QWidget *content = m_content;
    if (content) {
        layout()->removeWidget(content);
        content->hide();
        content->setParent(nullptr);
    }
    m_content = nullptr;
    return content;
}

void Sheet::begin(QWidget *window, SheetCompletion completion)
{
    beginSheet(this, window, std::move(completion));
}

void Sheet::end(int returnCode)
{
    endSheet(this, returnCode);
}

void Sheet::reject()
{
    if (m_cancel)
        m_cancel();
}

void Sheet::closeEvent(QCloseEvent *e)
{
    e->ignore();
    reject();
}

void Sheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintSheetBackground(p, rect(), palette());
}

} // namespace ui

#include "Sheet.moc"
