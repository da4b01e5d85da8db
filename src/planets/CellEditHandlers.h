#pragma once

#include "planets/EditorPorts.h"
#include "planets/model/PlanetList.h"
#include "tableView1/PlanetCellHandlers.h"

#include <QPointer>
#include <QWidget>
#include <functional>

namespace tableview {
class PlanetTableView;
}
namespace shell {
class PanelControls;
}

namespace planets {

// The planet table's nine column handlers and the scene view's pick and drag
// callbacks. Every accepted edit builds a new record in the old one's place,
// reloads the table and brings the planet's sphere up to date.
class CellEditHandlers : public tableview::PlanetCellHandlers {
public:
    // `scene` and `panel` may be null: the handlers then leave them alone.
    CellEditHandlers(PlanetList &planetArray, tableview::PlanetTableView &tableView1, PlanetScene *scene,
                     shell::PanelControls *panel);

    // The label a refused text shows for three seconds, and what hides it
    // again (by default the label is hidden).
    void setStatusLabel(QWidget *statusLabel1, std::function<void()> hideStatus1 = {});
    static constexpr int kStatusMilliseconds = 3000;

    void textChange1_01(const QString &text) override;
    void stateChange1_02(int state) override;
    void styleChange1_03(int index) override;
    void surfaceChange1_04(int index) override;
    void textChange1_05(const QString &text) override;
    void textChange1_06(const QString &text) override;
    void textChange1_07(const QString &text) override;
    void textChange1_08(const QString &text) override;
    void colorChange1_09(const QColor &color) override;
    void colorChangeAt(int row, const QColor &color) override;

    // A drag step: the planet's new position, as the scene view writes it.
    void updateTextPostion(const QString &tsecs, const QString &x, const QString &y, const QString &z);
    // A click in the scene: the planet under the cursor, or "0" for none.
    void hitText1Selected(const QString &tsecs);

private:
    void textEdit(planetRecord::Key key, bool (*rule)(const QString &), const QString &text);
    // Puts the edited record of the selected row in place and reloads;
    // false when no row is selected.
    bool replaceSelected(const std::function<planetRecord(const planetRecord &)> &edit);
    // The same for the record of `row`; false when the row is not a planet's.
    bool replaceRow(int row, const std::function<planetRecord(const planetRecord &)> &edit);
    void rebuildSphere(const planetRecord &record);
    void showStatus();

    planets::PlanetList &m_planets;
    tableview::PlanetTableView &m_table;
    PlanetScene *m_scene;
    shell::PanelControls *m_panel;
    QPointer<QWidget> m_statusLabel;
    std::function<void()> m_hideStatus;
};

} // namespace planets
