// The document's seam on the program's own wiring: what gather() takes from
// the owners, and what apply() gives back to them.
#include "app/AppDelegate.h"
#include "planets/PlanetEditor.h"
#include "project/ProjectDocument.h"
#include "scene/sceneView.h"
#include "scene/screenView.h"
#include "shell/Menus.h"
#include "shell/mainWindow.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Each with() call yields the record for the next call, so the chain ends in one finished record
// returned by value. State "1" leads to a visible sphere and "0" to a hidden one, as the checks on
// planets 100 and 200 show.
planets::planetRecord planet(const QString &tsecs, const QString &state)
{
    return planets::planetRecord::newPlanet(tsecs, QStringLiteral("P") + tsecs)
        .with(planets::planetRecord::State, state)
        .with(planets::planetRecord::XValue, QStringLiteral("+.5"))
        .with(planets::planetRecord::SurfaceIndex, QStringLiteral("3"))
        .withColor(image::RGBColor{1, 0.5f, 0, 1});
}

// The match is exact: text in any other shade of red counts as not red.
bool isRed(const QLineEdit *field)
{
    return field->palette().color(QPalette::Text) == QColor(Qt::red);
}

// Returns the whole list of matches, so a caller can tell a missing sphere (empty) from a
// duplicated one (size 2).
std::vector<scene3d::Node::Ptr> spheres(app::AppDelegate &d, const QString &tsecs)
{
    return d.sceneview()->scene().rootNode()->childrenNamed(QStringLiteral("planet") + tsecs);
}

} // namespace

TEST(ProjectDocument, WhatIsGatheredIsWhatAnOpenedPackageGivesBack)
{
    // A composition set up through its owners.
    app::AppDelegate a;
    a.start({});
    planets::PlanetEditor &editorA = a.planetEditor();
    editorA.planetList().append(planet("100", "1"));
    editorA.planetList().append(planet("200", "0"));
    a.mainWindowView()->widthField1->setText(QStringLiteral("900"));
    a.mainWindowView()->heightField1->setText(QStringLiteral("640"));
    a.screenview()->setColor(3);
    // These arguments come back from gather() as strings: the first two with one decimal, the next
    // three with six, and the flags as "0" or "1".
    a.sceneview()->updateCamera(60, 50, 10, -20, 800, false, true);
    a.sceneview()->updateLight(QStringLiteral("1.5"), QStringLiteral("-2"), QStringLiteral("300"));
    // The light's colour is set through the popovers but its position through the scene view, so
    // gather() has to join two owners. The fractions are exact in binary, which lets the checks
    // compare without a tolerance.
    editorA.popovers().setLightColor(image::RGBColor{0.25f, 0.5f, 0.75f, 1});

    const project::CompositionValues values = a.document().gather();
    EXPECT_EQ(values.planets, editorA.planetArray().records());
    EXPECT_EQ(values.documentWidth, QStringLiteral("900"));
    EXPECT_EQ(values.documentHeight, QStringLiteral("640"));
    EXPECT_EQ(values.backdropIndex, 3);
    EXPECT_EQ(values.cameraSettings, (QStringList{"60.0", "50.0", "10.000000", "-20.000000", "800.000000", "0", "1"}));
    EXPECT_EQ(values.lightX, 1.5);
    EXPECT_EQ(values.lightY, -2);
    EXPECT_EQ(values.lightZ, 300);
    EXPECT_EQ(values.lightColor, (image::RGBColor{0.25f, 0.5f, 0.75f, 1}));

    // Written, read back and applied to another run that already has a planet.
    const auto decoded = project::decodePackage(project::encodePackage(values));
    // Must stop the test on failure, because decoded is dereferenced below.
    ASSERT_TRUE(decoded);
    app::AppDelegate b;
    b.start({});
    // Planet 5 gets both a record and a sphere, so apply() has two things to clear: a leftover
    // record would break the planets comparison, a leftover sphere the empty() check.
    b.planetEditor().planetList().append(planet("5", "1"));
    b.sceneview()->createPlanet(QStringLiteral("5"), "0", "0", "0", "24");
    b.document().apply(*decoded);

    const project::CompositionValues back = b.document().gather();
    EXPECT_EQ(back.planets, values.planets);
    EXPECT_EQ(back.documentWidth, values.documentWidth);
    EXPECT_EQ(back.documentHeight, values.documentHeight);
    EXPECT_EQ(back.backdropIndex, 3);
    EXPECT_EQ(back.cameraSettings, values.cameraSettings);
    EXPECT_EQ(back.lightX, 1.5);
    EXPECT_EQ(back.lightZ, 300);
    EXPECT_EQ(back.lightColor, values.lightColor);

    // The owners show it: window size, menu marks, fields, spheres.
    EXPECT_EQ(b.mainWindowView()->topView1->size(), QSize(902, 642));
    // For a width of 900 and a height of 640 the view is 2 larger each way, 902 by 642. The window
    // frame is 942 wide, 40 more than the view, and kExtraHeight taller than it.
    EXPECT_EQ(b.mainWindowView()->frameRect().size(), QSizeF(942, 642 + shell::mainWindow::kExtraHeight));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.menus().backdropItem(i)->isChecked(), i == 3) << i;
    EXPECT_EQ(b.planetEditor().popovers().xField4()->text(), QStringLiteral("1.500000"));
    EXPECT_TRUE(spheres(b, "5").empty());
    // The size is asserted first because front() on an empty vector is undefined.
    ASSERT_EQ(spheres(b, "100").size(), 1u);
    EXPECT_FALSE(spheres(b, "100").front()->isHidden());
    ASSERT_EQ(spheres(b, "200").size(), 1u);
    EXPECT_TRUE(spheres(b, "200").front()->isHidden()); // its record says hidden
    EXPECT_EQ(b.tableView1()->rowCount(), 2);
}

TEST(ProjectDocument, RefusedValuesOnlyColourTheirFields)
{
    app::AppDelegate d;
    d.start({});
    planets::ScenePopovers &pop = d.planetEditor().popovers();
    // Taken before apply(), to show later that the view kept its size.
    const QSize area = d.mainWindowView()->topView1->size();
    pop.xField4()->setText(QStringLiteral("7"));
    pop.yField4()->setText(QStringLiteral("8"));
    // The scene gets the same x and y as the fields, and 7 differs from the refused "1e3", so a
    // kept position can be recognised afterwards.
    d.sceneview()->updateLight(QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"));
    pop.setCameraDefault();
    pop.xfovField5()->setText(QStringLiteral("20")); // the field's own text fails too
    d.planetEditor().planetList().append(planet("5", "1"));

    // Width "0800", backdrop "7", a field of view of 29.9, light x "1e3".
    QStringList settings = project::sceneSettingsList({});
    settings[0] = QStringLiteral("0800");
    settings[1] = QStringLiteral("600");
    settings[2] = QStringLiteral("7");
    settings[3] = QStringLiteral("29.9");
    settings[10] = QStringLiteral("1e3");
    settings[11] = QStringLiteral("-4");
    project::DecodedPackage package;
    project::judgeSceneSettings(settings, &package);
    package.planets = {planet("300", "1")};
    d.document().apply(package);

    QLineEdit *width = d.mainWindowView()->widthField1;
    QLineEdit *height = d.mainWindowView()->heightField1;
    EXPECT_EQ(width->text(), QStringLiteral("0800"));
    EXPECT_TRUE(isRed(width));
    EXPECT_EQ(height->text(), QStringLiteral("600"));
    EXPECT_FALSE(isRed(height));
    // The height of 600 was accepted and shown, yet one refused dimension is enough to keep the
    // old size.
    EXPECT_EQ(d.mainWindowView()->topView1->size(), area);

    EXPECT_EQ(d.screenview()->currentColor(), 0);
    EXPECT_TRUE(d.menus().sceneColorTransparent->isChecked());

    // Only the first five entries are compared; the two flags are left out. An applied 29.9 would
    // appear in place of the first "45.0".
    EXPECT_EQ(d.sceneview()->getCameraSettings().mid(0, 5),
              (QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000"}));
    EXPECT_TRUE(isRed(pop.xfovField5()));
    EXPECT_FALSE(isRed(pop.yfovField5()));

    EXPECT_EQ(d.sceneview()->getLightPosition().x, 7);
    EXPECT_TRUE(isRed(pop.xField4()));
    EXPECT_EQ(pop.xField4()->text(), QStringLiteral("7"));
    EXPECT_FALSE(isRed(pop.yField4()));
    // The "-4" for y is not shown either, though its field is not red: a refused x holds back y as
    // well.
    EXPECT_EQ(pop.yField4()->text(), QStringLiteral("8"));

    // The planets are replaced all the same.
    ASSERT_EQ(d.planetEditor().planetArray().size(), 1);
    EXPECT_EQ(d.planetEditor().planetArray().first().tsecs(), QStringLiteral("300"));
    EXPECT_EQ(spheres(d, "300").size(), 1u);
}
