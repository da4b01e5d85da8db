#include "scene/sceneView.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(SceneViewGL, NewPlanetIsWhiteDiscAtCentre)
{
    sceneView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.createPlanet("100", "0.0", "0.0", "0.0", "24.0");
    const QImage img = view.grabScene();
    ASSERT_EQ(img.size(), QSize(400, 300));
    const QColor c = img.pixelColor(200, 150);
    EXPECT_GT(c.red(), 250);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(img.pixelColor(5, 5).alpha(), 0);
    img.save("/tmp/scene_smoke.png");
}

} // namespace
