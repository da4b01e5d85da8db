/*
 * Draws the controls that sit in the cells of a planet table and passes what the user does in them
 * to the table's column handlers. Text fields, the check box and the colour well find their target
 * through the widget tree: tableFor climbs to the enclosing PlanetTableView, and cellHandlersFor
 * asks it for the handler object at the moment of the edit. The pop-up buttons instead report to
 * the CellMenu they were built with, whose item model they share. Showing a value, as showIndex
 * and showChosenColor do, calls no handler, so a table can refresh its controls without causing an
 * edit.
 */
#include "tableView1/CellControls.h"

#include "platform/controls/ColorPanel.h"
#include "tableView1/CellMenus.h"
#include "tableView1/PlanetCellHandlers.h"
#include "tableView1/PlanetTableView.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tableview {

namespace {
// The search starts at the parent, so the nearest enclosing table wins. It gives null both for a
// null control and for one outside a table, so callers test the result.
PlanetTableView *tableFor(const QWidget *control)
{
    for (QWidget *w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *table = qobject_cast<PlanetTableView *>(w))
            return table;
    return nullptr;
}
} // namespace

PlanetCellHandlers *cellHandlersFor(const QWidget *control)
{
    const PlanetTableView *table = tableFor(control);
    return table ? table->handlers() : nullptr;
}

// ---- text fields ----------------------------------------------------------------

PlanetTextField::PlanetTextField(Handler handler, QWidget *parent) : QLineEdit(parent), m_handler(handler)
{
    setFrame(false);
}

void PlanetTextField::keyPressEvent(QKeyEvent *event)
{
    // Return and the keypad's Enter both send the text. The event stops here and does not reach
    // QLineEdit, so returnPressed and editingFinished are not emitted for it. A read-only field
    // leaves the key to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
        event->accept();
        if (PlanetCellHandlers *h = cellHandlersFor(this))
            (h->*m_handler)(text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlanetTextField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // With these two reasons the focus is only lent to another window or to a popup such as the
    // context menu, so the text must survive. Otherwise the table fills the field from its record
    // again.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (PlanetTableView *table = tableFor(this))
        table->showRecordIn(this);
}

textField1_01::textField1_01(QWidget *parent) : PlanetTextField(&PlanetCellHandlers::textChange1_01, parent) {}
textField1_05::textField1_05(QWidget *parent) : PlanetTextField(&PlanetCellHandlers::textChange1_05, parent) {}
textField1_06::textField1_06(QWidget *parent) : PlanetTextField(&PlanetCellHandlers::textChange1_06, parent) {}
textField1_07::textField1_07(QWidget *parent) : PlanetTextField(&PlanetCellHandlers::textChange1_07, parent) {}
textField1_08::textField1_08(QWidget *parent) : PlanetTextField(&PlanetCellHandlers::textChange1_08, parent) {}

// ---- state check box ------------------------------------------------------------

QRectF checkButtonStyle1_02::boxFrame(const QRectF &cell)
{
    const qreal side = 18;
    // The box is centred at a fixed size: a 24 by 24 cell has its centre at 12, 12, which puts the
    // box at 3, 3 with sides of 18.
    return QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
}

void checkButtonStyle1_02::drawImage(QPainter &painter, const QRectF &frame, bool enabled, bool highlighted, bool on)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Each square is painted over the middle of the one before, so the order matters. In an 18
    // point frame the squares are 14, 10 and 6 points wide, and the outer 2 points stay free,
    // which is where paintEvent draws the focus frame.
    painter.fillRect(frame.adjusted(2, 2, -2, -2),
                     enabled ? QColor(Qt::white) : QColor::fromRgbF(1 / 3., 1 / 3., 1 / 3.));
    painter.fillRect(frame.adjusted(4, 4, -4, -4),
                     highlighted ? QColor::fromRgbF(0.3, 0.3, 0.3) : QColor::fromRgbF(0.6, 0.6, 0.6));
    if (on)
        painter.fillRect(frame.adjusted(6, 6, -6, -6), QColor::fromRgbF(0, 200 / 255., 0));
    painter.restore();
}

checkButton1_02::checkButton1_02(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    // QAbstractButton flips the checked state before it emits clicked, so isChecked() is already
    // the new state here. Calling setChecked() does not emit clicked, so showing a record's state
    // sends nothing.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (PlanetCellHandlers *h = cellHandlersFor(this))
            h->stateChange1_02(isChecked() ? 1 : 0);
    });
}

QSize checkButton1_02::sizeHint() const
{
    return {24, 24};
}

void checkButton1_02::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    checkButtonStyle1_02::drawImage(p, checkButtonStyle1_02::boxFrame(rect()), isEnabled(), isDown(), isChecked());
    if (hasFocus()) {
        p.setPen(QPen(palette().highlight().color(), 1));
        p.drawRect(checkButtonStyle1_02::boxFrame(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

// ---- colour well ----------------------------------------------------------------

colorWell1_09::colorWell1_09(QWidget *parent) : QAbstractButton(parent), m_color(Qt::blue)
{
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, &colorWell1_09::openPanel);
}

QSize colorWell1_09::sizeHint() const
{
    return {44, 22};
}

void colorWell1_09::setColor(const QColor &color)
{
    m_color = color;
    // This call is what sets setColor apart from showChosenColor: a colour set from outside is
    // also passed on to the colour panel code, while one that comes from the dialog is not handed
    // back to it.
    controls::follow(this, color);
    update();
}

void colorWell1_09::drawWell(QPainter &painter, const QRectF &cell, const QColor &color, bool enabled)
{
    painter.save();
    QRectF outer = cell.adjusted(4, 4, -4, -4);
    // The well stops growing at 52 points: a cell 100 wide leaves 92 after the margins and is cut
    // to 52, while the 44 by 22 size hint gives 36 by 14. The colour itself lies 3 points further
    // in, 30 by 8 in that case.
    outer.setWidth(std::min(outer.width(), 52.0));
    painter.setPen(QPen(enabled ? QColor(120, 120, 120) : QColor(170, 170, 170), 1));
    painter.setBrush(enabled ? QColor(245, 245, 245) : QColor(225, 225, 225));
    painter.drawRect(outer.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.fillRect(outer.adjusted(3, 3, -3, -3), color);
    painter.restore();
}

void colorWell1_09::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    drawWell(p, rect(), m_color, isEnabled());
    if (hasFocus() || isDown()) {
        p.setPen(QPen(palette().highlight().color(), 2));
        QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
        // The limit is 2 more than the well's 52 because this frame starts 1 point further left;
        // it so runs 1 point outside the well on both sides, from 3 to 57 around 4 to 56.
        r.setWidth(std::min(r.width(), 54.0));
        p.drawRect(r);
    }
}

void colorWell1_09::openPanel()
{
    PlanetTableView *table = tableFor(this);
    // With a valid row the table opens the panel, because the edit must stay with that row's
    // planet even when this well is moved to another row. Without one, the well itself receives
    // the changes.
    if (table && table->controlsRow() >= 0) {
        table->openColorPanel(table->controlsRow(), this, m_color);
        return;
    }
    // The callback can be called after this well is destroyed; the QPointer is null by then and
    // the change is dropped.
    QPointer<colorWell1_09> self(this);
    controls::open(this, m_color, [self](const QColor &c) {
        if (self)
            self->userChangedColor(c);
    });
}

QColorDialog *colorWell1_09::colorPanel() const
{
    const PlanetTableView *table = tableFor(this);
    // In a table the rows decide, not the widget, since one well serves whichever row holds the
    // controls. If the panel was opened for row 3 and the controls are now on row 5, the answer is
    // null. Testing controlsRow() first keeps a negative row from matching.
    const bool mine =
        table ? table->controlsRow() >= 0 && table->colorPanelRow() == table->controlsRow() : controls::owner() == this;
    return mine ? controls::dialog() : nullptr;
}

void colorWell1_09::showChosenColor(const QColor &color)
{
    m_color = color;
    update();
}

void colorWell1_09::userChangedColor(const QColor &color)
{
    showChosenColor(color);
    if (PlanetCellHandlers *h = cellHandlersFor(this))
        h->colorChange1_09(color);
}

// ---- pop-up buttons -------------------------------------------------------------

namespace {

// The pop-up list shows the menu's images at their own size in points,
// while the button shows a small one.
class MenuItemDelegate : public QStyledItemDelegate {
public:
    MenuItemDelegate(QSize imageSize, QObject *parent) : QStyledItemDelegate(parent), m_size(imageSize) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // This must follow the base call, which fills in a decoration size of its own from the
        // icon and would overwrite this one.
        option->decorationSize = m_size;
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The row is at least 6 points taller than the image, so neighbouring images do not touch:
        // a 64 point image needs a row of 70.
        return {s.width(), std::max(s.height(), m_size.height() + 6)};
    }

private:
    QSize m_size;
};

} // namespace

CellPopupButton::CellPopupButton(CellMenu *menu, QWidget *parent) : QComboBox(parent), m_menu(menu)
{
    // A scrolling list rather than a menu as tall as the screen.
    setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    const QSizeF side = menu->itemImageSize();
    // The last item is the sample because item 0 has no image. The menu must therefore be filled
    // before a button is built on it; if the sample is null, the menu's nominal item size is used.
    const QImage sample = menu->itemImage(menu->count() - 1);
    const QSize shown = sample.isNull() ? side.toSize() : sample.deviceIndependentSize().toSize();
    setItemDelegate(new MenuItemDelegate(shown, this));
    // The model belongs to the menu and is shared, and m_menu is a plain pointer, so the menu must
    // outlive its buttons.
    setModel(menu->items());
    setMaxVisibleItems(6);
    view()->setMinimumWidth(int(side.width()) + 90);
    setIconSize(QSize(20, 20));
    setFocusPolicy(Qt::StrongFocus);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex(), so showIndex()
    // does not come back as an edit. Choosing the current item again does send its index.
    connect(this, &QComboBox::activated, this, [this](int index) { m_menu->performActionForItemAtIndex(index); });
}

void CellPopupButton::showIndex(int index)
{
    if (index >= 0 && index < count()) {
        setCurrentIndex(index);
    } else {
        // With no current item, paintEvent draws the placeholder text. In a list of 83 items,
        // index 100 thus appears as "100" instead of looking like a valid choice.
        setPlaceholderText(QString::number(index));
        setCurrentIndex(-1);
    }
}

void CellPopupButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QPalette &pal = palette();
    p.setPen(QPen(hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid), 1));
    p.setBrush(pal.color(isDown() ? QPalette::Midlight : QPalette::Button));
    p.drawRoundedRect(r, 3, 3);

    qreal x = r.left() + 5;
    const int item = currentIndex();
    const QIcon icon = item >= 0 ? itemIcon(item) : QIcon();
    if (!icon.isNull()) {
        const QSize box = iconSize();
        const QRect target(int(x), qRound(r.center().y() - box.height() / 2.0), box.width(), box.height());
        icon.paint(&p, target, Qt::AlignLeft | Qt::AlignVCenter);
        x += box.width() + 5;
    }
    const qreal arrow = 14;
    // The text gets what the icon and the chevron leave. In a button 120 wide with a 20 point
    // icon, r runs from 1.5 to 118.5 and x is 31.5, so the text has 118.5 - 14 - 4 - 31.5 = 69
    // points before it is elided.
    const QRectF textRect(x, r.top(), r.right() - arrow - 4 - x, r.height());
    p.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    const QString text = item >= 0 ? itemText(item) : placeholderText();
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text, Qt::ElideRight, int(textRect.width())));
    // The chevron of a pop-up button.
    const QPointF c(r.right() - arrow / 2 - 2, r.center().y());
    p.setPen(QPen(pal.color(QPalette::ButtonText), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF{c + QPointF(-3.5, -1.5), c + QPointF(0, 2), c + QPointF(3.5, -1.5)});
}

bool CellPopupButton::isDown() const
{
    // The button counts as pressed for as long as its list is open.
    return view() && view()->isVisible();
}

styleMetalPopupButton1_03::styleMetalPopupButton1_03(CellMenu *menu, QWidget *parent) : CellPopupButton(menu, parent)
{
    setIconSize(QSize(20, 20));
}

surfaceMetalPopupButton1_04::surfaceMetalPopupButton1_04(CellMenu *menu, QWidget *parent)
    : CellPopupButton(menu, parent)
{
    // The double width lets a picture up to twice as wide as tall use the full 20 points of
    // height.
    setIconSize(QSize(40, 20));
}

} // namespace tableview
