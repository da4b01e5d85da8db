#include "tableView1/PlanetTableView.h"

#include "platform/controls/ColorPanel.h"
#include "shell/PanelControls.h"
#include "tableView1/CellControls.h"
#include "tableView1/PlanetCellHandlers.h"
#include "tableView1/PlanetTableModel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace tableview {

PlanetTableView::PlanetTableView(const planets::PlanetList &planetArray, QWidget *parent)
    : QTableView(parent), m_planets(planetArray), m_model(std::make_unique<PlanetTableModel>(planetArray))
{
    setObjectName(QStringLiteral("tableView1"));
    setAccessibleName(QStringLiteral("Planets"));
    setModel(m_model.get());
    setItemDelegate(new PlanetCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setAlternatingRowColors(true);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(30);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < PlanetTableModel::ColumnCount; ++c)
        setColumnWidth(c, PlanetTableModel::columns()[c].width);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlanetTableView::tableViewSelectionDidChange);
    // A list loaded anew leaves nothing selected; the reset itself would
    // drop the selection without a word.
    connect(m_model.get(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { selectionModel()->clear(); });
}

PlanetTableView::~PlanetTableView()
{
    closeControls();
    setModel(nullptr);
}

styleMetalMenu1_03 &PlanetTableView::styleMenu()
{
    if (!m_styleMenu)
        m_styleMenu = std::make_unique<styleMetalMenu1_03>([this] { return m_handlers; });
    return *m_styleMenu;
}

surfaceMetalMenu1_04 &PlanetTableView::surfaceMenu()
{
    if (!m_surfaceMenu)
        m_surfaceMenu = std::make_unique<surfaceMetalMenu1_04>([this] { return m_handlers; });
    return *m_surfaceMenu;
}

void PlanetTableView::setPanelControls(shell::PanelControls *panel)
{
    m_panel = panel;
    planetDeletionSelection();
}

int PlanetTableView::rowCount() const
{
    return m_model->rowCount();
}

int PlanetTableView::numberOfRowsInTableView()
{
    const int count = int(m_planets.size());
    if (m_panel)
        m_panel->afterRowCount(count);
    return count;
}

void PlanetTableView::reloadData()
{
    numberOfRowsInTableView();
    // The live controls show their record afresh, whatever they hold.
    fillControls(0, PlanetTableModel::ColumnCount - 1);
}

void PlanetTableView::fillControls(int first, int last)
{
    const int row = controlsRow();
    if (row < 0 || row >= rowCount())
        return;
    for (int c = first; c <= last; ++c) {
        const QModelIndex index = m_model->index(row, c);
        if (QWidget *control = indexWidget(index))
            itemDelegate()->setEditorData(control, index);
    }
}

void PlanetTableView::showRecordIn(QWidget *control)
{
    for (int c = 0; control && c < PlanetTableModel::ColumnCount; ++c)
        if (controlAt(controlsRow(), c) == control)
            fillControls(c, c);
}

void PlanetTableView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (topLeft.row() != bottomRight.row()) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // One record changed: its live controls take it, and only its row is
    // painted again, so a drag step or showing all of a large system costs
    // no more than the rows in view.
    const int row = topLeft.row();
    if (controlsRow() == row)
        fillControls(topLeft.column(), bottomRight.column());
    const int y = rowViewportPosition(row);
    const int height = rowHeight(row);
    if (y + height > 0 && y < viewport()->height())
        viewport()->update(QRect(0, y, viewport()->width(), height));
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(row);
        event.setLastRow(row);
        event.setFirstColumn(topLeft.column());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
#endif
}

void PlanetTableView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    // The selected last row that goes away leaves nothing selected; the
    // view would otherwise move the selection to the row above.
    const int row = selectedRow();
    if (row >= start && row <= end && end == rowCount() - 1)
        selectionModel()->clear();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

int PlanetTableView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void PlanetTableView::selectRowIndexes(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // A selection made by the program leaves the keyboard where it was: the
    // view would give the new row's name field the focus.
    const QPointer<QWidget> before = QApplication::focusWidget();
    const bool beforeInTable = before && isAncestorOf(before);
    const QModelIndex index = m_model->index(row, 0);
    if (selectedRow() != row || selectionModel()->selectedRows().size() != 1)
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollRowToVisible(row);
    QWidget *const now = QApplication::focusWidget();
    if (before && before->isVisible()) {
        if (now != before)
            before->setFocus(Qt::OtherFocusReason);
    } else if (beforeInTable) {
        setFocus(Qt::OtherFocusReason); // its control went with the old row
    } else if (now && isAncestorOf(now)) {
        now->clearFocus();
    }
}

void PlanetTableView::scrollRowToVisible(int row)
{
    if (row >= 0 && row < rowCount())
        scrollTo(m_model->index(row, 0), QAbstractItemView::EnsureVisible);
}

void PlanetTableView::deselectAll()
{
    if (selectionModel()->hasSelection())
        selectionModel()->clearSelection();
}

QWidget *PlanetTableView::controlAt(int row, int column) const
{
    if (!m_controls.isValid() || row != m_controls.row())
        return nullptr;
    return indexWidget(m_model->index(row, column));
}

void PlanetTableView::openColorPanel(int row, QWidget *well, const QColor &start)
{
    if (row < 0 || row >= rowCount())
        return;
    // One target per opening; the one before goes once the dialog has
    // moved on from it.
    const QPointer<QObject> previous = m_colorTarget;
    auto *target = new QObject(this);
    m_colorTarget = target;
    m_colorRow = m_model->index(row, 0);
    // The planet left the list (deleted, or the list loaded anew): the
    // dialog has nothing left to edit.
    const auto planetGone = [this, target] {
        if (m_colorTarget == target && !m_colorRow.isValid()) {
            controls::release(target);
            target->deleteLater();
        }
    };
    connect(m_model.get(), &QAbstractItemModel::rowsRemoved, target, planetGone);
    connect(m_model.get(), &QAbstractItemModel::modelReset, target, planetGone);
    const QPointer<QObject> bound(target);
    controls::open(
        well, start,
        [this, bound](const QColor &color) {
            if (!bound || bound != m_colorTarget || !m_colorRow.isValid())
                return;
            const int planet = m_colorRow.row();
            if (auto *live = qobject_cast<colorWell1_09 *>(controlAt(planet, PlanetTableModel::ColorColumn)))
                live->showChosenColor(color);
            if (m_handlers)
                m_handlers->colorChangeAt(planet, color);
        },
        target);
    delete previous.data();
}

int PlanetTableView::colorPanelRow() const
{
    if (!m_colorTarget || controls::owner() != m_colorTarget || !m_colorRow.isValid())
        return -1;
    return m_colorRow.row();
}

void PlanetTableView::mousePressEvent(QMouseEvent *event)
{
    m_pressedControl = nullptr;
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool painted = index.isValid() && !controlAt(index.row(), index.column());
    {
        // A half-shown row clicked is selected where it stands: the view
        // would scroll it into sight a moment later, and the next click would
        // land on the row above. The keyboard still scrolls to its row.
        const bool autoScrolls = hasAutoScroll();
        setAutoScroll(false);
        QTableView::mousePressEvent(event);
        setAutoScroll(autoScrolls);
    }
    if (!painted || event->button() != Qt::LeftButton)
        return;
    // The press selected a painted row and its controls opened: the same
    // click acts on the control under it, as it would on a live row.
    QWidget *control = controlAt(index.row(), index.column());
    if (!control || !control->isEnabled())
        return;
    const QPoint inControl = control->mapFrom(viewport(), event->position().toPoint());
    if (!control->rect().contains(inControl))
        return;
    if (auto *popup = qobject_cast<QComboBox *>(control)) {
        popup->setFocus(Qt::MouseFocusReason);
        popup->showPopup();
    } else if (qobject_cast<QAbstractButton *>(control)) {
        m_pressedControl = control;
    }
}

void PlanetTableView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<QWidget> control = m_pressedControl;
    m_pressedControl = nullptr;
    QTableView::mouseReleaseEvent(event);
    auto *button = qobject_cast<QAbstractButton *>(control.data());
    if (!button || event->button() != Qt::LeftButton || !button->isEnabled())
        return;
    if (button->rect().contains(button->mapFrom(viewport(), event->position().toPoint()))) {
        button->setFocus(Qt::MouseFocusReason);
        button->click();
    }
}

void PlanetTableView::keyPressEvent(QKeyEvent *event)
{
    // Typing that a live control leaves unused (a letter on the colour
    // well) is not the view's to take: it would hand the key to the current
    // cell's control and move the focus there, as if the user had typed
    // into that cell. Keys that move, and shortcuts, go on as they did.
    QWidget *focus = QApplication::focusWidget();
    const bool typed =
        !event->text().isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && focus && focus != this && isAncestorOf(focus)) {
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

void PlanetTableView::openControls(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_controls = m_model->index(row, 0);
    QWidget *previous = this;
    for (int c = 0; c < PlanetTableModel::ColumnCount; ++c) {
        const QModelIndex index = m_model->index(row, c);
        openPersistentEditor(index);
        QWidget *control = indexWidget(index);
        if (!control)
            continue;
        // The view selects a new field's text; a field shows it unselected
        // until the user edits it.
        if (auto *field = qobject_cast<QLineEdit *>(control))
            field->deselect();
        // The view puts each new control first after itself; Tab goes
        // through the row from left to right instead.
        QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void PlanetTableView::closeControls()
{
    if (m_controls.isValid())
        for (int c = 0; c < PlanetTableModel::ColumnCount; ++c)
            closePersistentEditor(m_model->index(m_controls.row(), c));
    m_controls = QPersistentModelIndex();
}

void PlanetTableView::tableViewSelectionDidChange()
{
    const int row = selectedRow();
    if (row != (m_controls.isValid() ? m_controls.row() : -1)) {
        closeControls();
        openControls(row);
    }
    viewport()->update();
    planetDeletionSelection();
}

void PlanetTableView::planetDeletionSelection()
{
    if (m_panel)
        m_panel->afterSelectionChange(selectionModel()->hasSelection());
}

} // namespace tableview
