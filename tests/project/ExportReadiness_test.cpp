/*
 * Checks that ExportReadiness allows export when at least one planet in the list has the state
 * "1", and that validateExport sets the menu action and the button to match. The object works on
 * the list it was given, so later changes to that list count.
 */
#include "project/ExportReadiness.h"

#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(ExportReadiness, ExportFollowsTheShownPlanets)
{
    struct Case {
        QStringList states;
        bool can;
    };
    // One "1" among zeros is enough, and the match is exact: "01", " 1" and "true" do not count.
    const std::vector<Case> cases{
        {{}, false},           {{"0"}, false},        {{"1"}, true}, {{"0", "0", "1"}, true}, {{"01", "yes"}, false},
        {{" 1", "1 "}, false}, {{"true", ""}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.states.join(',').toStdString());
        planets::PlanetList planets;
        for (const QString &s : c.states)
            planets.append(
                planetRecord::newPlanet(QStringLiteral("1"), QStringLiteral("p")).with(planetRecord::State, s));
        ExportReadiness readiness(planets);
        QAction fileExport(QStringLiteral("Export"));
        QPushButton exportButton1;
        // Both start in the opposite state, so a validateExport that did nothing would fail.
        fileExport.setEnabled(!c.can);
        exportButton1.setEnabled(!c.can);
        readiness.setControls(&fileExport, &exportButton1);
        EXPECT_EQ(readiness.canExport(), c.can);
        readiness.validateExport();
        EXPECT_EQ(fileExport.isEnabled(), c.can);
        EXPECT_EQ(exportButton1.isEnabled(), c.can);
    }
}

TEST(ExportReadiness, WithoutControlsOnlyAnswers)
{
    planets::PlanetList planets;
    planets.append(planetRecord::newPlanet(QStringLiteral("1"), QStringLiteral("p")));
    ExportReadiness readiness(planets);
    readiness.validateExport();
    EXPECT_TRUE(readiness.canExport());
    planets.replace(0, planets[0].with(planetRecord::State, QStringLiteral("0")));
    EXPECT_FALSE(readiness.canExport()); // the list's present state, at every call
}
