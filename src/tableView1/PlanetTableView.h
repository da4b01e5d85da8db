#pragma once

#include "planets/model/PlanetList.h"
#include "tableView1/CellMenus.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <memory>

namespace shell {
class PanelControls;
}

namespace tableview {

class PlanetCellHandlers;
class PlanetTableModel;

// The planet table: one row per record of the planet list, in list order,
// nine columns (the model's). Every row is painted from its record; only the selected row
// holds live controls, so a table of ten thousand planets costs no more
// widgets than a table of one.
class PlanetTableView : public QTableView {
    Q_OBJECT
public:
    explicit PlanetTableView(const planets::PlanetList &planetArray, QWidget *parent = nullptr);
    ~PlanetTableView() override;

    // Where the cell controls send their edits.
    void setHandlers(PlanetCellHandlers *handlers) { m_handlers = handlers; }
    PlanetCellHandlers *handlers() const { return m_handlers; }
    // The two shared menus, built on first use.
    styleMetalMenu1_03 &styleMenu();
    surfaceMetalMenu1_04 &surfaceMenu();

    // The controls that follow the row count and the selection.
    void setPanelControls(shell::PanelControls *panel);

    // Counts the rows again and fills the live controls afresh from the
    // list (the rows themselves follow the list as it changes).
    void reloadData();
    // The count and its side effects: `allButton1` enabled exactly while
    // there is a planet, and the export controls brought up to date
    // (the panel controls' row-count transition).
    int numberOfRowsInTableView();
    int rowCount() const;

    int selectedRow() const; // -1 when none
    // Selects one row alone (replacing the selection) and scrolls to it.
    void selectRowIndexes(int row);
    void scrollRowToVisible(int row);
    void deselectAll();
    // The live control of a cell of the selected row; null elsewhere.
    QWidget *controlAt(int row, int column) const;
    // The row whose live controls are open, or -1.
    int controlsRow() const { return m_controls.isValid() ? m_controls.row() : -1; }

    // Opens the colour dialog from the well of `row`, starting at `start`.
    // The dialog is bound to that planet, not to the well: its changes
    // reach the planet's record and sphere whether or not its row is still
    // selected, and it closes when the planet leaves the list.
    void openColorPanel(int row, QWidget *well, const QColor &start);
    // The row of the planet the colour dialog edits, or -1.
    int colorPanelRow() const;
    // A live control shows its planet's value again, dropping what the
    // user left in it unsent.
    void showRecordIn(QWidget *control);

    // Follows a change of the selection: the controls move to the new row,
    // and the deletion controls follow.
    void tableViewSelectionDidChange();
    void planetDeletionSelection();

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The live controls of columns first to last take their record afresh.
    void fillControls(int first, int last);
    void openControls(int row);
    void closeControls();

    const planets::PlanetList &m_planets;
    std::unique_ptr<PlanetTableModel> m_model;
    PlanetCellHandlers *m_handlers = nullptr;
    std::unique_ptr<styleMetalMenu1_03> m_styleMenu;
    std::unique_ptr<surfaceMetalMenu1_04> m_surfaceMenu;
    shell::PanelControls *m_panel = nullptr;
    QPersistentModelIndex m_controls;   // column 0 of the row whose controls are open
    QPointer<QWidget> m_pressedControl; // a button under the press that opened its row
    // What the colour dialog edits: the planet's row, followed as rows
    // come and go before it.
    QPointer<QObject> m_colorTarget;
    QPersistentModelIndex m_colorRow;
};

} // namespace tableview
