/*
 * Drives the rules that switch the delete, show-all and export controls after each kind of panel
 * event, on bare Qt objects without a window. One test varies the planet list and checks export
 * alone; another sends a chain of events through a single panel, each step starting from what the
 * last one left; the third makes such calls with no controls attached. The list is shared by
 * reference, so a test changes it first and then reports the event.
 */
#include "planets/model/PlanetList.h"
#include "shell/PanelControls.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

struct Panel {
    planets::PlanetList planets;
    QAction planetDelete{QStringLiteral("Delete")};
    QPushButton deletePlanetButton1;
    QPushButton allButton1;
    QAction fileExport{QStringLiteral("Export")};
    QPushButton exportButton1;
    // Declared last, since it takes a reference to the list and the addresses of the controls
    // above. They are matched by position, in the order states() prints them.
    shell::PanelControls controls{planets,
                                  {&planetDelete, &deletePlanetButton1, &allButton1, &fileExport, &exportButton1}};
    // A button ignores setChecked() until it is checkable.
    Panel() { allButton1.setCheckable(true); }

    // planetDelete, deletePlanetButton1, allButton1, fileExport, exportButton1 as "1"/"0".
    QString states() const
    {
        QString s;
        for (bool on : {planetDelete.isEnabled(), deletePlanetButton1.isEnabled(), allButton1.isEnabled(),
                        fileExport.isEnabled(), exportButton1.isEnabled()})
            s += on ? '1' : '0';
        return s;
    }
};

planets::planetRecord planet(const QString &state)
{
    return planets::planetRecord::newPlanet(QStringLiteral("1"), QStringLiteral("p"))
        .with(planets::planetRecord::State, state);
}

} // namespace

TEST(PanelControls, ExportFollowsTheShownPlanets)
{
    struct Case {
        QStringList states;
        bool can;
    };
    // One state of exactly "1" is enough: "0", "0", "1" can export, while "01", " 1" and "true" do
    // not count, so nothing is trimmed or converted.
    const std::vector<Case> cases{
        {{}, false},           {{"0"}, false},        {{"1"}, true}, {{"0", "0", "1"}, true}, {{"01", "yes"}, false},
        {{" 1", "1 "}, false}, {{"true", ""}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.states.join(',').toStdString());
        Panel p;
        for (const QString &s : c.states)
            p.planets.append(planet(s));
        // Both controls start opposite to the expected answer, so validateExport() cannot pass by
        // leaving them alone.
        p.fileExport.setEnabled(!c.can);
        p.exportButton1.setEnabled(!c.can);
        EXPECT_EQ(p.controls.canExport(), c.can);
        p.controls.validateExport();
        EXPECT_EQ(p.fileExport.isEnabled(), c.can);
        EXPECT_EQ(p.exportButton1.isEnabled(), c.can);
    }
}

TEST(PanelControls, EachTransitionSetsItsControls)
{
    Panel p;
    p.planets.append(planet("1"));
    p.controls.afterSelectionChange(true);
    EXPECT_EQ(p.states(), "11111");
    p.controls.afterCellEdit(true); // the edited row stays selected
    EXPECT_EQ(p.states(), "11111");
    p.controls.afterCellEdit(false);
    EXPECT_EQ(p.states(), "00111");
    p.controls.afterSelectionChange(true);
    p.controls.afterRemoval(); // the menu item keeps its state
    EXPECT_EQ(p.states(), "10111");

    p.planets.replace(0, planet("0"));
    p.controls.afterRowCount(1);
    EXPECT_EQ(p.states(), "10100");
    p.planets.clear();
    // Without rows the show-all button goes off as well. The first digit is still on from the
    // selection, as a row count does not touch it.
    p.controls.afterRowCount(0);
    EXPECT_EQ(p.states(), "10000");

    p.controls.afterSelectionChange(true);
    // Switched on and unchecked by hand, so that afterEmptying() has to undo both.
    p.allButton1.setEnabled(true);
    p.allButton1.setChecked(false);
    EXPECT_FALSE(p.controls.allChecked());
    p.controls.afterEmptying();
    EXPECT_EQ(p.states(), "10000");
    EXPECT_TRUE(p.allButton1.isChecked());
    EXPECT_TRUE(p.controls.allChecked());
}

TEST(PanelControls, WithoutControlsOnlyAnswers)
{
    planets::PlanetList planets;
    planets.append(planet("1"));
    shell::PanelControls controls(planets, {});
    controls.afterSelectionChange(true);
    controls.afterRowCount(1);
    controls.afterEmptying();
    controls.validateExport();
    EXPECT_TRUE(controls.canExport());
    EXPECT_TRUE(controls.allChecked()); // no button: show all
    planets.replace(0, planet("0"));
    EXPECT_FALSE(controls.canExport()); // the list's present state, at every call
}
