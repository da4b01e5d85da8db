#include "tableView1/PlanetTableView.h"

#include "tableView1/PlanetTableModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QHeaderView>
#include <QLineEdit>

const std::array<PlanetTableView::ColumnInfo, PlanetTableView::ColumnCount> &PlanetTableView::columns()
{
    static const std::array<ColumnInfo, ColumnCount> table{{
        {QStringLiteral("nameColumn"), 101, planetRecord::Name, QStringLiteral("Name"), 170},
        {QStringLiteral("stateColumn"), 102, planetRecord::State, QStringLiteral("Shown"), 58},
        {QStringLiteral("styleColumn"), 103, planetRecord::StyleIndex, QStringLiteral("Style"), 120},
        {QStringLiteral("surfaceColumn"), 104, planetRecord::SurfaceIndex, QStringLiteral("Surface"), 140},
        {QStringLiteral("xColumn"), 105, planetRecord::XValue, QStringLiteral("X"), 100},
        {QStringLiteral("yColumn"), 106, planetRecord::YValue, QStringLiteral("Y"), 100},
        {QStringLiteral("zColumn"), 107, planetRecord::ZValue, QStringLiteral("Z"), 100},
        {QStringLiteral("radiusColumn"), 108, planetRecord::Radius, QStringLiteral("Radius"), 90},
        {QStringLiteral("colorColumn"), 109, planetRecord::Color, QStringLiteral("Colour"), 70},
    }};
    return table;
}

int PlanetTableView::columnForIdentifier(const QString &identifier)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (columns()[c].identifier == identifier)
            return c;
    return -1;
}

PlanetTableView::PlanetTableView(const PlanetList &planetArray, QWidget *parent)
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
    for (int c = 0; c < ColumnCount; ++c)
        setColumnWidth(c, columns()[c].width);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PlanetTableView::tableViewSelectionDidChange);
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

void PlanetTableView::setDeletionControls(QAction *planetDelete, QWidget *deletePlanetButton1)
{
    m_planetDelete = planetDelete;
    m_deleteButton = deletePlanetButton1;
    planetDeletionSelection();
}

int PlanetTableView::rowCount() const
{
    return m_model->rowCount();
}

int PlanetTableView::numberOfRowsInTableView()
{
    const int count = int(m_planets.size());
    if (m_allButton)
        m_allButton->setEnabled(count >= 1);
    if (m_validateExport)
        m_validateExport();
    return count;
}

void PlanetTableView::reloadData()
{
    numberOfRowsInTableView();
    // A selected row that goes away leaves nothing selected (the view would
    // otherwise move the selection to a neighbour).
    const int count = int(m_planets.size());
    if (selectedRow() >= count || (currentIndex().isValid() && currentIndex().row() >= count)) {
        selectionModel()->clear();
    }
    if (m_model->reload()) {
        // A new count: every row in view may show another record now.
        m_shown.clear();
        viewport()->update();
    }
    refreshShownRows();
}

void PlanetTableView::refreshShownRows()
{
    // The same rows: only rows in view whose record changed are painted
    // again, so a drag step costs one row, not the whole table.
    const int count = rowCount();
    int first = rowAt(0), last = rowAt(viewport()->height() - 1);
    if (first < 0)
        first = 0;
    if (last < 0)
        last = count - 1;
    QRegion dirty;
    QList<planetRecord> shown;
    shown.reserve(std::max(0, last - first + 1));
    for (int row = first; row <= last && row < count; ++row) {
        const planetRecord &now = m_planets[row];
        const int old = row - m_shownFirst;
        if (old < 0 || old >= m_shown.size() || !(m_shown[old] == now))
            dirty += QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
        shown.append(now);
    }
    m_shown = std::move(shown);
    m_shownFirst = first;
    if (!dirty.isEmpty())
        viewport()->update(dirty);
    // The live controls show their record afresh, whatever they hold.
    if (m_controlsRow >= 0 && m_controlsRow < count)
        for (int c = 0; c < ColumnCount; ++c) {
            const QModelIndex index = m_model->index(m_controlsRow, c);
            if (QWidget *control = indexWidget(index))
                itemDelegate()->setEditorData(control, index);
        }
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
    const QModelIndex index = m_model->index(row, 0);
    if (selectedRow() != row || selectionModel()->selectedRows().size() != 1)
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollRowToVisible(row);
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
    if (row != m_controlsRow || row < 0)
        return nullptr;
    return indexWidget(m_model->index(row, column));
}

void PlanetTableView::openControls(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_controlsRow = row;
    QWidget *previous = this;
    for (int c = 0; c < ColumnCount; ++c) {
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
    if (m_controlsRow >= 0 && m_controlsRow < rowCount())
        for (int c = 0; c < ColumnCount; ++c)
            closePersistentEditor(m_model->index(m_controlsRow, c));
    m_controlsRow = -1;
}

void PlanetTableView::tableViewSelectionDidChange()
{
    const int row = selectedRow();
    if (row != m_controlsRow) {
        closeControls();
        openControls(row);
    }
    viewport()->update();
    planetDeletionSelection();
}

void PlanetTableView::planetDeletionSelection()
{
    const bool any = selectionModel()->hasSelection();
    if (m_planetDelete)
        m_planetDelete->setEnabled(any);
    if (m_deleteButton)
        m_deleteButton->setEnabled(any);
}
