/*
 * Checks the planet scene from its text inputs through the node graph to the signals a mouse drag
 * sends back. Planets are created from an identifier and numbers written as text, and the tests
 * find them among the root node's children by the name "planet" plus that identifier. Several
 * nodes may bear one name, so update, status and delete are tried on all namesakes, while a drag
 * moves a single one. The mouse tests need an exposed window and run press, move and release in
 * that order, with the signal spies attached before the press.
 */
#include "scene/sceneView.h"

#include "gradients/GradientRenderer.h"
#include "platform/bundle/Bundle.h"
#include "platform/text/NumberText.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using scene3d::Node;
using scene3d::Vec3;

namespace {

const image::RGBColor kRed{1.f, 0.f, 0.f, 1.f};

// Keeps the order of the root's children, which the update test relies on. The camera node and the
// light node sit beside the planets and fall out through the name prefix.
std::vector<Node::Ptr> planets(const scene::sceneView &v)
{
    std::vector<Node::Ptr> out;
    for (const auto &n : v.scene().rootNode()->children())
        if (n->name().startsWith("planet"))
            out.push_back(n);
    return out;
}

// Gives the last namesake in child order, or null when there is none, so callers that dereference
// the result at once must have created the planet first.
Node::Ptr planet(const scene::sceneView &v, const QString &tsecs)
{
    const auto list = v.scene().rootNode()->childrenNamed("planet" + tsecs);
    return list.empty() ? nullptr : list.back();
}

TEST(SceneView, StartsWithCameraAndLightAndReportsTheirSettings)
{
    scene::sceneView v;
    // The order is that of updateCamera's arguments: two numbers with one decimal, three with six,
    // then two flags written as 1 or 0.
    EXPECT_EQ(v.getCameraSettings(), (QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"}));
    EXPECT_EQ(v.getLightPosition(), (Vec3{0, 0, 100}));
    EXPECT_TRUE(planets(v).empty());
    ASSERT_TRUE(v.lightNode()->light());
    EXPECT_EQ(v.lightNode()->light()->name, "light");
    EXPECT_EQ(v.lightNode()->light()->color, image::RGBColor::white());
    EXPECT_TRUE(v.cameraNode()->name().isEmpty());
    EXPECT_EQ(v.pointOfView(), v.cameraNode());
}

TEST(SceneView, CameraKeepsItsLensWhateverTheSettingsSay)
{
    scene::sceneView v;
    v.updateCamera(60, 30, 12.5, -3, 250, false, true);
    EXPECT_EQ(v.getCameraSettings(), (QStringList{"60.0", "30.0", "12.500000", "-3.000000", "250.000000", "0", "1"}));
    const auto &cam = v.cameraNode()->camera();
    ASSERT_TRUE(cam);
    // The first setting is now 60, yet the lens stays at 45: the settings are reported back but do
    // not reach the field of view.
    EXPECT_EQ(cam->fieldOfView, 45.0);
    EXPECT_TRUE(cam->automaticallyAdjustsZRange);
    EXPECT_EQ(v.pointOfView(), v.cameraNode());
    // Still the root's one camera node.
    int cameras = 0;
    // Counting over the root's children would catch an update that added a second camera node
    // beside the first.
    for (const auto &n : v.scene().rootNode()->children())
        cameras += n->camera() ? 1 : 0;
    EXPECT_EQ(cameras, 1);
}

TEST(SceneView, CreatePlanetReadsTextsInSinglePrecisionAndKeepsTheDefaultMaterial)
{
    scene::sceneView v;
    // Covers three ways of reading a text: "0.1" is rounded to a float, "-7abc" gives its leading
    // number -7, and "junk" gives 0.
    v.createPlanet("1700000000", "0.1", "-7abc", "junk", "24.0");
    const Node::Ptr n = planet(v, "1700000000");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->name(), "planet1700000000");
    // The comparison is exact, so the expected x must be the float 0.1f widened to double; the
    // double literal 0.1 is a different number.
    EXPECT_EQ(n->position(), (Vec3{double(0.1f), -7, 0}));
    ASSERT_TRUE(n->sphere());
    EXPECT_EQ(n->sphere()->radius, 24.0);
    EXPECT_EQ(n->material(), nullptr);
    EXPECT_FALSE(n->isHidden());
}

// One row of the table below: the inputs that vary between planets, then what the finished node
// must show for them.
struct MaterialCase {
    qint64 style;
    qint64 surface;
    const char *radius;
    bool hasMaterial;
    bool diffuseIsColour;
    int gradientRows; // 0: no gradient image
    bool hasEmission;
};

TEST(SceneView, MaterialFollowsSurfaceAndStyle)
{
    // A gradient's height starts from 2 pi r. Radius 24 gives 150.8, cut to 150; 100 gives 628.3,
    // raised to 1024; 1000 gives 6283, held at 4096; 0.1 gives 0.63, which leaves no whole pixel
    // row.
    const MaterialCase cases[] = {
        {5, 0, "24", false, false, 0, false},    // no surface: colour and style do not show
        {0, -1, "24", false, false, 0, false},   // below 1, signed
        {0, 3, "24", true, true, 0, true},       // surface and colour
        {5, 3, "24", true, false, 150, true},    // surface and gradient, side 2 pi r
        {5, 3, "100", true, false, 1024, true},  // longer columns: a power of two
        {5, 3, "1000", true, false, 4096, true}, // capped
        {5, 3, "0.1", true, false, 0, true},     // below a pixel: no texture, diffuse white
        {0, 999, "24", true, true, 0, false},    // no such surface image: emission empty
    };
    for (const MaterialCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " surface " << c.surface << " r " << c.radius);
        scene::sceneView v;
        v.createPlanet2("7", kRed, c.style, c.surface, "1", "2", "3", c.radius);
        const Node::Ptr n = planet(v, "7");
        ASSERT_TRUE(n);
        EXPECT_EQ(n->position(), (Vec3{1, 2, 3}));
        // Must be the fatal form: a missing material would otherwise be dereferenced a few lines
        // below.
        ASSERT_EQ(n->material() != nullptr, c.hasMaterial);
        if (!c.hasMaterial)
            continue;
        const scene3d::Material &m = *n->material();
        if (c.diffuseIsColour) {
            ASSERT_TRUE(m.diffuse.isColor());
            EXPECT_EQ(m.diffuse.colorValue(), kRed);
        } else if (c.gradientRows > 0) {
            // The style's gradient, top to bottom, as one column that stands
            // for a square of its height.
            ASSERT_TRUE(m.diffuse.isImage());
            const int rows = c.gradientRows;
            EXPECT_EQ(m.diffuse.imageValue().size(), QSize(1, rows));
            EXPECT_EQ(m.diffuse.filterSize(), QSize(rows, rows));
            // The expected picture is painted as a full square and its first column cut out, which
            // is enough because the gradient runs from top to bottom and does not vary across a
            // row.
            EXPECT_EQ(m.diffuse.imageValue(),
                      gradients::makeStyleImage(c.style, QSizeF(rows, rows), 270).bitmap().copy(0, 0, 1, rows));
        } else {
            EXPECT_TRUE(m.diffuse.isColor());
            EXPECT_EQ(m.diffuse.colorValue(), image::RGBColor::white());
        }
        EXPECT_EQ(m.emission.isImage(), c.hasEmission);
        if (c.hasEmission) {
            // The number is padded to three digits, so surface 3 is looked up as "Surface003".
            const QImage expected = bundle::image(QString::asprintf("Surface%03lld", (long long)c.surface));
            EXPECT_EQ(m.emission.imageValue().size(), expected.size());
        }
    }
}

TEST(SceneView, SurfaceAndStyleImagesAreSharedBetweenPlanets)
{
    scene::sceneView v;
    v.createPlanet2("1", kRed, 4, 2, "0", "0", "0", "24");
    v.createPlanet2("2", kRed, 4, 2, "9", "0", "0", "24");
    const auto a = planet(v, "1")->material();
    const auto b = planet(v, "2")->material();
    // Images with equal pixels that were painted separately have different cache keys, so equal
    // keys prove that both planets hold the same image data and not just the same picture.
    EXPECT_EQ(a->emission.imageValue().cacheKey(), b->emission.imageValue().cacheKey());
    EXPECT_EQ(a->diffuse.imageValue().cacheKey(), b->diffuse.imageValue().cacheKey());

    // Radii whose sides round up to one power of two share a column.
    v.createPlanet2("3", kRed, 4, 2, "0", "0", "0", "60");
    // Radius 60 gives a side of 376.99 and 81.1 gives 509.6; both round up to 512.
    v.createPlanet2("4", kRed, 4, 2, "0", "0", "0", "81.1");
    EXPECT_EQ(planet(v, "3")->material()->diffuse.imageValue().cacheKey(),
              planet(v, "4")->material()->diffuse.imageValue().cacheKey());
    EXPECT_EQ(planet(v, "4")->material()->diffuse.imageValue().height(), 512);
}

// Every style in use at once: planets of one style still share one
// texture rather than each painting its own.
TEST(SceneView, StylesInUseStayShared)
{
    scene::sceneView v;
    // Runs through styles 1 to 82 twice, so planets i and i + 82 share a style. The second round
    // starts when all 82 are already in use, so a cache that dropped some of them along the way
    // would paint those again and fail.
    for (int i = 0; i < 2 * 82; ++i)
        v.createPlanet2(QString::number(i), kRed, 1 + i % 82, 1, "0", "0", "0", "24");
    for (int i = 0; i < 82; ++i)
        EXPECT_EQ(planet(v, QString::number(i))->material()->diffuse.imageValue().cacheKey(),
                  planet(v, QString::number(i + 82))->material()->diffuse.imageValue().cacheKey())
            << "style " << 1 + i;
}

TEST(SceneView, UpdateReplacesEveryNodeOfTheIdentifierAndShowsIt)
{
    scene::sceneView v;
    v.createPlanet("5", "0", "0", "0", "24");
    v.createPlanet("6", "0", "0", "0", "24");
    v.createPlanet("5", "1", "0", "0", "24"); // same identifier twice
    // Hidden first, so that finding the nodes visible after the update proves that the update
    // shows them.
    v.updateStatus("5", 0);
    for (const auto &n : v.scene().rootNode()->childrenNamed("planet5"))
        EXPECT_TRUE(n->isHidden());

    v.updatePlanet("5", kRed, 0, 1, "10", "20", "30", "12");
    const auto all = planets(v);
    ASSERT_EQ(all.size(), 3u);
    // The children were 5, 6, 5 before the update. Replaced nodes go to the end, which leaves 6,
    // 5, 5 and the same total of three.
    EXPECT_EQ(all[0]->name(), "planet6");
    for (int i : {1, 2}) {
        EXPECT_EQ(all[i]->name(), "planet5");
        EXPECT_FALSE(all[i]->isHidden());
        EXPECT_EQ(all[i]->position(), (Vec3{10, 20, 30}));
        EXPECT_EQ(all[i]->sphere()->radius, 12);
        EXPECT_TRUE(all[i]->material());
    }

    // Unknown identifiers change nothing and add nothing.
    v.updatePlanet("404", kRed, 0, 0, "0", "0", "0", "1");
    v.updateStatus("404", 0);
    v.deletePlanet("404");
    EXPECT_EQ(planets(v).size(), 3u);
}

TEST(SceneView, StatusHidesOnlyForZeroAndDeleteRemovesEveryNamesake)
{
    scene::sceneView v;
    v.createPlanet("5", "0", "0", "0", "24");
    v.createPlanet("5", "0", "0", "0", "24");
    // An identifier that begins with the other one: matching by prefix instead of by whole name
    // would hide or delete this planet too.
    v.createPlanet("55", "0", "0", "0", "24");
    // The second 0 hides the nodes again, so that state 2 has something to undo; -1 then shows
    // that a negative state does not hide.
    for (const auto &[state, hidden] : {std::pair{0, true}, {1, false}, {0, true}, {2, false}, {-1, false}}) {
        v.updateStatus("5", state);
        for (const auto &n : v.scene().rootNode()->childrenNamed("planet5"))
            EXPECT_EQ(n->isHidden(), hidden) << "state " << state;
        EXPECT_FALSE(planet(v, "55")->isHidden());
    }
    v.deletePlanet("5");
    const auto rest = planets(v);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0]->name(), "planet55");
}

TEST(SceneView, LightMovesAndANewColourKeepsItsPlace)
{
    scene::sceneView v;
    // The light starts at z 100, so the 0 expected next comes from reading "x" as a number and is
    // not a value left over.
    v.updateLight("10.5", "-20", "x");
    EXPECT_EQ(v.getLightPosition(), (Vec3{10.5, -20, 0}));
    // Kept across the colour change, which swaps the whole node: the old one must be detached from
    // the root and the new one must take over its position and name.
    const Node::Ptr old = v.lightNode();
    const image::RGBColor orange{1.f, 0.5f, 0.f, 1.f};
    v.updateLightColor(orange);
    EXPECT_NE(v.lightNode(), old);
    EXPECT_EQ(old->parent(), nullptr);
    EXPECT_EQ(v.getLightPosition(), (Vec3{10.5, -20, 0}));
    EXPECT_EQ(v.lightNode()->light()->color, orange);
    EXPECT_EQ(v.lightNode()->light()->name, "light");
    int lights = 0;
    for (const auto &n : v.scene().rootNode()->children())
        lights += n->light() ? 1 : 0;
    EXPECT_EQ(lights, 1);
}

TEST(SceneView, ReplaceIgnoresCaseAndLeavesEmptyInputsAlone)
{
    EXPECT_EQ(scene::sceneView::Replace("planet1700", "planet", ""), "1700");
    // Both matches are replaced, whatever their case, so two words become two dashes.
    EXPECT_EQ(scene::sceneView::Replace("PLANETplanet9", "planet", "-"), "--9");
    EXPECT_EQ(scene::sceneView::Replace("", "planet", "x"), "");
    EXPECT_EQ(scene::sceneView::Replace("planet", "", "x"), "planet");
}

// Picking works from the scene graph alone, so it is checked here without
// OpenGL; the drawn picture is checked in the GL tests.
class SceneViewMouse : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 400);
        view.show();
        // A fatal failure in SetUp keeps the test body from running, so no mouse event is sent to
        // a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    scene::sceneView view;
    // Half of the 400 by 400 view. With the camera at x 0 and y 0, the origin of the scene is
    // drawn here.
    QPoint centre{200, 200};
};

TEST_F(SceneViewMouse, ClickOnEmptySpaceSendsZeroAndTheDragAfterItMovesNothing)
{
    // From 500 away with a 45 degree lens, 100 units come to about 97 pixels. The planet therefore
    // lies well to the right of both the press and the end of the drag, 30 pixels out.
    view.createPlanet("42", "100", "0", "0", "10");
    QSignalSpy picks(&view, &scene::sceneView::hitText1Selected);
    QSignalSpy drags(&view, &scene::sceneView::updateTextPostion);
    QTest::mousePress(&view, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&view, centre + QPoint(30, 0));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, centre + QPoint(30, 0));
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].toString(), "0");
    EXPECT_EQ(drags.count(), 0);
    EXPECT_EQ(planet(view, "42")->position(), (Vec3{100, 0, 0}));
}

TEST_F(SceneViewMouse, TwinNodesAreReportedOnceEachAndTheLaterOneIsDragged)
{
    view.createPlanet("42", "0", "0", "0", "24");
    view.createPlanet("42", "0", "0", "0", "24");
    const auto twins = view.scene().rootNode()->childrenNamed("planet42");
    QSignalSpy picks(&view, &scene::sceneView::hitText1Selected);
    QSignalSpy drags(&view, &scene::sceneView::updateTextPostion);
    QTest::mousePress(&view, Qt::LeftButton, {}, centre);
    // Counted before any move or release, so both reports come from the press alone.
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks[0][0].toString(), "42");
    EXPECT_EQ(picks[1][0].toString(), "42");
    QTest::mouseMove(&view, centre + QPoint(20, -10));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, centre + QPoint(20, -10));
    // One move gives one drag signal, and the release adds none.
    ASSERT_EQ(drags.count(), 1);
    EXPECT_EQ(twins[0]->position(), (Vec3{0, 0, 0}));
    EXPECT_NE(twins[1]->position(), (Vec3{0, 0, 0}));

    // After the mouse-up a move drags nothing.
    QTest::mouseMove(&view, centre);
    EXPECT_EQ(drags.count(), 1);
}

TEST_F(SceneViewMouse, DragKeepsTheGrabbedPointUnderTheCursorAndZAsItWas)
{
    view.createPlanet("9", "0", "0", "0", "24");
    // The z of 0.25 is exact in binary, so it can come back as the same text and be compared
    // without tolerance.
    view.updatePlanet("9", kRed, 0, 0, "0", "0", "0.25", "24");
    QSignalSpy drags(&view, &scene::sceneView::updateTextPostion);
    // Off the planet's middle on purpose: a drag that snapped the middle to the cursor would pass
    // if the grab were at the centre.
    const QPoint grab = centre + QPoint(5, 3);
    // Taken before the press, while the planet is still at x 0 and y 0.
    const Vec3 before = view.hitTest(grab).front().worldCoordinates;
    QTest::mousePress(&view, Qt::LeftButton, {}, grab);
    const QPoint to = grab + QPoint(40, 25);
    QTest::mouseMove(&view, to);
    ASSERT_EQ(drags.count(), 1);
    const auto args = drags[0];
    EXPECT_EQ(args[0].toString(), "9");
    const Vec3 p = planet(view, "9")->position();
    // The signal carries the position as single precision text, so the expected value goes through
    // the same rounding and formatting.
    EXPECT_EQ(args[1].toString(), text::formatFloat(float(p.x)));
    EXPECT_EQ(args[2].toString(), text::formatFloat(float(p.y)));
    EXPECT_EQ(args[3].toString(), "0.25");
    EXPECT_EQ(p.z, double(0.25f));
    // The grabbed point (moved with the planet) projects under the cursor.
    const Vec3 grabbedNow = before + Vec3{p.x, p.y, 0};
    const Vec3 s = view.projectPoint(grabbedNow);
    EXPECT_NEAR(s.x, to.x(), 0.05);
    EXPECT_NEAR(s.y, to.y(), 0.05);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
}

TEST_F(SceneViewMouse, DragWithTheCameraFarAwayWritesOnlyTextsTheTableAccepts)
{
    // The popover bounds the camera's distance; the view itself is told
    // anything, and a drag must still never write what the table refuses.
    for (const double z : {1e6, 1e15, 1e18, 1e30}) {
        SCOPED_TRACE(z);
        view.updateCamera(45, 45, 0, 0, z, false, true);
        // A radius of a tenth of the distance looks equally large at any distance, roughly 48
        // pixels, so the press at the centre hits. The format writes plain digits without an
        // exponent.
        view.createPlanet("5", "0", "0", "0", QString::number(z / 10, 'f', 0));
        QSignalSpy drags(&view, &scene::sceneView::updateTextPostion);
        QTest::mousePress(&view, Qt::LeftButton, {}, centre);
        for (int step = 1; step <= 3; ++step)
            QTest::mouseMove(&view, centre + QPoint(40 * step, -30 * step));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, centre + QPoint(120, -90));
        for (const auto &args : drags)
            for (int i = 1; i <= 3; ++i) {
                // Argument 0 is the identifier; 1 to 3 are x, y and z.
                const QString text = args[i].toString();
                EXPECT_TRUE(text::isNumberText(text)) << text.toStdString();
                EXPECT_TRUE(std::isfinite(text::floatValue(text))) << text.toStdString();
            }
        const Vec3 p = planet(view, "5")->position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // The next round reuses the identifier, and a planet left behind would become a namesake
        // of the new one.
        view.deletePlanet("5");
    }
}

TEST_F(SceneViewMouse, HiddenPlanetsCannotBePicked)
{
    view.createPlanet("1", "0", "0", "0", "24");
    view.updateStatus("1", 0);
    QSignalSpy picks(&view, &scene::sceneView::hitText1Selected);
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre);
    // A hidden planet under the cursor gives the same single "0" as a click on empty space.
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks[0][0].toString(), "0");
}

} // namespace
