// The editor on the real scene view: what the user sees after each command.
#include "EditorFakes.h"

#include "planets/SceneViewScene.h"
#include "scene/sceneView.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so rig, whose editor points at adapter, must stay
// declared after adapter and view.
struct SceneRig {
    scene::sceneView view;
    planets::SceneViewScene adapter{view};
    std::unique_ptr<EditorRig> rig;

    SceneRig()
    {
        view.resize(400, 300);
        view.show();
        rig = std::make_unique<EditorRig>(&adapter);
    }
    // The view is 400 by 300, so (200, 150) is its middle, where a planet at the origin appears.
    // Each call grabs a new picture.
    QColor centre() { return view.grabScene().pixelColor(200, 150); }
};

TEST(EditorOnScene, CreatedPlanetShowsAsADiscAndGoesWithItsCommands)
{
    SceneRig s;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.view));
    // With no planet the middle is fully transparent, so alpha tells the two states apart below: 0
    // for no disc, 255 for a disc.
    EXPECT_EQ(s.centre().alpha(), 0);

    s.rig->createThroughSheet("Earth");
    const QString id = s.rig->editor->planetArray().first().tsecs();
    const auto nodes = s.view.scene().rootNode()->childrenNamed("planet" + id);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_TRUE(nodes.front()->sphere().has_value());
    EXPECT_EQ(nodes.front()->sphere()->radius, 24.0);
    EXPECT_EQ(nodes.front()->position(), (scene3d::Vec3{0, 0, 0}));
    EXPECT_EQ(nodes.front()->material(), nullptr); // no material of its own: white
    EXPECT_GT(s.centre().red(), 250);
    EXPECT_EQ(s.centre().alpha(), 255);

    // Hide all, show all.
    s.rig->allButton->setChecked(false);
    // setChecked emits no clicked signal, so the command is called directly, after the button has
    // its new state.
    s.rig->editor->all1Clicked();
    EXPECT_EQ(s.centre().alpha(), 0);
    s.rig->allButton->setChecked(true);
    s.rig->editor->all1Clicked();
    EXPECT_EQ(s.centre().alpha(), 255);

    // Delete without confirmation.
    s.rig->deleteWithoutConfirmation = true;
    s.rig->selected = 0;
    s.rig->editor->deletPlanet1();
    EXPECT_TRUE(s.view.scene().rootNode()->childrenNamed("planet" + id).empty());
    EXPECT_EQ(s.centre().alpha(), 0);
}

TEST(EditorOnScene, PopoversMoveTheRealCameraAndLightAndNewResetsThem)
{
    SceneRig s;
    auto &pop = s.rig->editor->popovers();
    QPushButton cameraButton, lightButton;
    pop.show1bClicked(&cameraButton);
    EXPECT_EQ(pop.zField5()->text(), "500.000000");
    // setText is not an edit, but the key press after it is, so the edit that reaches the editor
    // leaves "300" in the field.
    pop.zField5()->setText("30");
    QTest::keyClicks(pop.zField5(), "0"); // "300"
    // Index 4 of the settings is the camera's z, the value that stands at 500 by default.
    EXPECT_EQ(s.view.getCameraSettings().at(4), "300.000000");

    pop.show1Clicked(&lightButton);
    // The same trick gives "+.5", a number with a sign and no leading digit, which must be read as
    // 0.5.
    pop.xField4()->setText("+.");
    QTest::keyClicks(pop.xField4(), "5");
    EXPECT_EQ(s.view.getLightPosition().x, 0.5);
    pop.show1Clicked(&lightButton);
    pop.show1Clicked(&lightButton);
    // After two more calls the field holds the light's value with six decimals, no longer the
    // "+.5" that was typed.
    EXPECT_EQ(pop.xField4()->text(), "0.500000");

    s.rig->newSystemWithoutConfirmation = true;
    s.rig->editor->createNewSystem1();
    // Camera z was 300 and light x was 0.5 before this, so both comparisons prove a real reset.
    EXPECT_EQ(s.view.getCameraSettings(),
              (QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"}));
    EXPECT_EQ(s.view.getLightPosition(), (scene3d::Vec3{0, 0, 100}));
}

} // namespace
