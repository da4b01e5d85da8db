/*
 * Carries edits of a planet from the table's cells to the record list, the scene and the panel. An
 * edit builds a new record from the old one, puts it in the list and reloads the table; then the
 * sphere is rebuilt, or just shown or hidden, and the panel is told. Text, style and surface edits
 * share textEdit, while colour and state have paths of their own. The last two methods start from
 * a planet's tsecs and find its row instead. Scene, panel and status label may each be absent.
 */
#include "planets/CellEditHandlers.h"

#include "planets/model/Validators.h"
#include "platform/text/NumberText.h"
#include "shell/PanelControls.h"
#include "tableView1/PlanetTableView.h"

#include <QTimer>
#include <QWidget>

namespace planets {

CellEditHandlers::CellEditHandlers(PlanetList &planetArray, tableview::PlanetTableView &tableView1, PlanetScene *scene,
                                   shell::PanelControls *panel)
    : m_planets(planetArray), m_table(tableView1), m_scene(scene), m_panel(panel)
{
}

void CellEditHandlers::setStatusLabel(QWidget *statusLabel1, std::function<void()> hideStatus1)
{
    m_statusLabel = statusLabel1;
    m_hideStatus = std::move(hideStatus1);
}

void CellEditHandlers::showStatus()
{
    if (!m_statusLabel)
        return;
    m_statusLabel->show();
    // Every refusal starts a timer of its own; each one hides the label.
    QTimer::singleShot(kStatusMilliseconds, m_statusLabel.data(), [this, label = m_statusLabel] {
        // The label is the timer's context object, so this does not run once the label is
        // destroyed. A callback, when set, takes the place of the plain hide().
        if (m_hideStatus)
            m_hideStatus();
        else if (label)
            label->hide();
    });
}

bool CellEditHandlers::replaceSelected(const std::function<planetRecord(const planetRecord &)> &edit)
{
    return replaceRow(m_table.selectedRow(), edit);
}

bool CellEditHandlers::replaceRow(int row, const std::function<planetRecord(const planetRecord &)> &edit)
{
    // Covers a negative row, as when nothing is selected. The edit function is then not called, so
    // a record the caller captures in it stays unset; callers must stop on false.
    if (row < 0 || row >= m_planets.size())
        return false;
    m_planets.replace(row, edit(m_planets[row]));
    m_table.reloadData();
    return true;
}

void CellEditHandlers::rebuildSphere(const planetRecord &r)
{
    if (!m_scene)
        return;
    // Style and surface are kept as texts in the record and become integers only here.
    m_scene->updatePlanet(r.tsecs(), r.color(), text::intValue(r.styleindex()), text::intValue(r.surfaceindex()),
                          r.xvalue(), r.yvalue(), r.zvalue(), r.radius());
    // A rebuilt sphere is shown; a planet whose box says hidden stays hidden.
    if (!r.isShown())
        m_scene->updateStatus(r.tsecs(), 0);
}

void CellEditHandlers::textEdit(planetRecord::Key key, bool (*rule)(const QString &), const QString &text)
{
    // A null rule accepts the text; the style and surface handlers pass none because their text
    // comes from an int. A refused text leaves the list and the table as they were.
    if (rule && !rule(text)) {
        showStatus();
        return;
    }
    planetRecord edited;
    // The lambda keeps a copy of the record it returns, so the sphere is rebuilt from exactly what
    // the list received, without looking the row up again after the reload.
    if (!replaceSelected([&](const planetRecord &old) { return edited = old.with(key, text); }))
        return;
    rebuildSphere(edited);
    if (m_panel)
        m_panel->afterCellEdit(m_table.selectedRow() >= 0);
}

void CellEditHandlers::textChange1_01(const QString &text)
{
    textEdit(planetRecord::Name, planets::validateAddText, text);
}
void CellEditHandlers::textChange1_05(const QString &text)
{
    textEdit(planetRecord::XValue, planets::validatePosNegFloat, text);
}
void CellEditHandlers::textChange1_06(const QString &text)
{
    textEdit(planetRecord::YValue, planets::validatePosNegFloat, text);
}
void CellEditHandlers::textChange1_07(const QString &text)
{
    textEdit(planetRecord::ZValue, planets::validatePosNegFloat, text);
}
void CellEditHandlers::textChange1_08(const QString &text)
{
    textEdit(planetRecord::Radius, planets::validatePosRadius, text);
}

void CellEditHandlers::stateChange1_02(int state)
{
    planetRecord edited;
    if (!replaceSelected(
            [&](const planetRecord &old) { return edited = old.with(planetRecord::State, QString::number(state)); }))
        return;
    // Visibility alone changes, so the sphere is not rebuilt. The stored state still matters
    // later: rebuildSphere reads it to hide the planet again after another edit.
    if (m_scene)
        m_scene->updateStatus(edited.tsecs(), state);
    if (m_panel) {
        m_panel->validateExport();
        m_panel->afterCellEdit(m_table.selectedRow() >= 0);
    }
}

void CellEditHandlers::styleChange1_03(int index)
{
    textEdit(planetRecord::StyleIndex, nullptr, QString::number(index));
}

void CellEditHandlers::surfaceChange1_04(int index)
{
    textEdit(planetRecord::SurfaceIndex, nullptr, QString::number(index));
}

void CellEditHandlers::colorChange1_09(const QColor &color)
{
    colorChangeAt(m_table.selectedRow(), color);
}

// Works on the given row, which need not be the selected one; the panel is nevertheless told about
// the selection, not about this row.
void CellEditHandlers::colorChangeAt(int row, const QColor &color)
{
    // A colour with no RGB form changes nothing.
    if (!color.isValid())
        return;
    planetRecord edited;
    if (!replaceRow(
            row, [&](const planetRecord &old) { return edited = old.withColor(image::RGBColor::fromQColor(color)); }))
        return;
    rebuildSphere(edited);
    if (m_panel)
        m_panel->afterCellEdit(m_table.selectedRow() >= 0);
}

void CellEditHandlers::updateTextPostion(const QString &tsecs, const QString &x, const QString &y, const QString &z)
{
    for (int row = 0; row < m_planets.size(); ++row) {
        if (m_planets[row].tsecs() != tsecs)
            continue;
        // Only the list and the table are updated; neither the scene nor the panel is called. The
        // first match ends the search, whereas hitText1Selected takes the last, so the two agree
        // only while no tsecs occurs twice.
        m_planets.replace(row, m_planets[row].withPosition(x, y, z));
        m_table.reloadData();
        // Comes after the reload, so the moved planet ends up selected whatever the reload does to
        // the selection.
        m_table.selectRowIndexes(row);
        return;
    }
}

void CellEditHandlers::hitText1Selected(const QString &tsecs)
{
    int match = -1;
    for (int row = 0; row < m_planets.size(); ++row)
        if (m_planets[row].tsecs() == tsecs)
            match = row; // a later match replaces an earlier one
    // A tsecs that matches no row clears the selection, so the table does not go on showing an
    // earlier planet as selected.
    if (match >= 0)
        m_table.selectRowIndexes(match);
    else
        m_table.deselectAll();
}

} // namespace planets
