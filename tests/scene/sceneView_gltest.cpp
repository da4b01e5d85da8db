#include "scene/sceneView.h"
#include "scene/screenView.h"

#include "gradients/GradientRenderer.h"
#include "platform/bundle/Bundle.h"
#include "platform/text/NumberText.h"

#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using scene3d::Vec3;

namespace {

const image::RGBColor kBlack = image::RGBColor::black();
const image::RGBColor kBlue{0.f, 0.f, 1.f, 1.f};

struct Disc {
    int count = 0;  // pixels at least half covered
    QPointF centre; // their centroid
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    double width() const { return right - left + 1; }
    double height() const { return bottom - top + 1; }
};

Disc discOf(const QImage &img)
{
    Disc d;
    double sx = 0, sy = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) >= 128) {
                ++d.count;
                sx += x + 0.5;
                sy += y + 0.5;
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
                d.top = std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
            }
    if (d.count)
        d.centre = QPointF(sx / d.count, sy / d.count);
    return d;
}

// Mean colour of a square patch (the picture is premultiplied; it is opaque where this is used).
QColor meanAt(const QImage &img, QPointF centre, int half)
{
    double r = 0, g = 0, b = 0;
    int n = 0;
    for (int y = int(centre.y()) - half; y <= int(centre.y()) + half; ++y)
        for (int x = int(centre.x()) - half; x <= int(centre.x()) + half; ++x) {
            const QColor c = img.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
}

class SceneViewGL : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(400, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(view.drawsOnScreen());
    }
    QImage picture()
    {
        QImage img = view.grabScene();
        EXPECT_EQ(img.size(), QSize(400, 300));
        return img;
    }
    // Projected radius, in pixels, of a sphere seen straight on.
    static double projectedRadius(double r, double distance)
    {
        const double focal = 150.0 / std::tan(22.5 * M_PI / 180.0);
        return focal * r / std::sqrt(distance * distance - r * r);
    }
    scene::sceneView view;
    const QPoint centre{200, 150};
};

TEST_F(SceneViewGL, NewPlanetIsARoundWhiteDiscAtTheCentreOfATransparentPicture)
{
    EXPECT_EQ(discOf(picture()).count, 0);
    view.createPlanet("100", "0.0", "0.0", "0.0", "24.0");
    const QImage img = picture();
    const QColor c = img.pixelColor(centre);
    EXPECT_GE(c.red(), 250);
    EXPECT_GE(c.green(), 250);
    EXPECT_GE(c.blue(), 250);
    EXPECT_EQ(c.alpha(), 255);
    for (QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299), QPoint(260, 150)})
        EXPECT_EQ(img.pixelColor(corner).alpha(), 0);

    const Disc d = discOf(img);
    const double r = projectedRadius(24, 500);
    EXPECT_NEAR(d.centre.x(), 200, 0.3);
    EXPECT_NEAR(d.centre.y(), 150, 0.3);
    EXPECT_NEAR(d.width(), 2 * r, 1.5);
    EXPECT_NEAR(d.height(), 2 * r, 1.5);
    EXPECT_NEAR(d.count, M_PI * r * r, 0.05 * M_PI * r * r);
    // The outline is smoothed: partly covered pixels around it.
    int partial = 0;
    for (int x = 0; x < 400; ++x) {
        const int a = qAlpha(img.pixel(x, 150));
        partial += (a > 0 && a < 255) ? 1 : 0;
    }
    EXPECT_GE(partial, 2);
}

TEST_F(SceneViewGL, PlanetsStayRoundAtAnySize)
{
    for (const char *radius : {"1", "5", "150"}) {
        SCOPED_TRACE(radius);
        view.deletePlanet("1");
        view.createPlanet("1", "0", "0", "0", radius);
        const Disc d = discOf(picture());
        const double r = projectedRadius(text::floatValue(radius), 500);
        EXPECT_NEAR(d.width(), 2 * r, 1.5);
        EXPECT_NEAR(d.height(), 2 * r, 1.5);
        EXPECT_NEAR(d.count, M_PI * r * r, 0.1 * M_PI * r * r + 4);
    }
}

TEST_F(SceneViewGL, SurfaceShowsItsImageAndTheColourTintsIt)
{
    const QImage surface = bundle::image("Surface003").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(surface.isNull());
    // A black colour leaves the surface image alone, seen at its middle.
    view.createPlanet2("1", kBlack, 0, 3, "0", "0", "0", "80");
    const QImage plain = picture();
    const QColor seen = meanAt(plain, centre, 6);
    const double texelsPerPixel = surface.width() / (2 * M_PI * projectedRadius(80, 500));
    const QColor expected =
        meanAt(surface, QPointF(surface.width() / 2.0, surface.height() / 2.0), int(6 * texelsPerPixel));
    EXPECT_NEAR(seen.red(), expected.red(), 14);
    EXPECT_NEAR(seen.green(), expected.green(), 14);
    EXPECT_NEAR(seen.blue(), expected.blue(), 14);

    // Another surface, another picture.
    view.updatePlanet("1", kBlack, 0, 9, "0", "0", "0", "80");
    const QColor other = meanAt(picture(), centre, 6);
    EXPECT_GT(std::abs(other.red() - seen.red()) + std::abs(other.green() - seen.green()) +
                  std::abs(other.blue() - seen.blue()),
              20);

    // A blue colour adds blue where the light falls and leaves red and green.
    view.updatePlanet("1", kBlue, 0, 3, "0", "0", "0", "80");
    const QImage tinted = picture();
    const QColor t = meanAt(tinted, centre, 6);
    EXPECT_NEAR(t.red(), seen.red(), 3);
    EXPECT_NEAR(t.green(), seen.green(), 3);
    EXPECT_GE(t.blue(), std::min(255, seen.blue() + 60));
}

// A style as planets showed it with a texture of their own: a square of
// the planet's side (2 pi r, at most 4096 pixels).
QImage ownSideStyleTexture(qint64 style, double radius)
{
    const double side = std::min(6.283185307179586 * radius, 4096.0);
    return gradients::makeStyleImage(style, QSizeF(side, side), 270.0).bitmap();
}

// The pixels whose channels differ by more than `tolerance` levels, and the
// largest difference.
std::pair<int, int> differences(const QImage &a, const QImage &b, int tolerance)
{
    int count = 0, largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            largest = std::max(largest, d);
            count += d > tolerance;
        }
    return {count, largest};
}

TEST_F(SceneViewGL, StyledPlanetsLookAsWithATextureOfTheirOwnSide)
{
    // Radii from a few points to beyond the largest texture, each seen from
    // close enough to fill most of the view; style 2's narrow bands are the
    // hardest to keep.
    const struct {
        qint64 style;
        double radius;
    } cases[] = {{2, 2}, {9, 5.5}, {2, 30}, {40, 24}, {2, 45}, {70, 100}, {2, 100}, {9, 333}, {2, 500}, {27, 640}};
    for (const auto &c : cases) {
        SCOPED_TRACE("style " + std::to_string(c.style) + ", radius " + std::to_string(c.radius));
        const double d = c.radius * 2.9;
        view.updateCamera(45, 45, 0, 0, d, true, true);
        view.updateLight(text::formatF(d * 0.5), text::formatF(d * 0.7), text::formatF(d));
        view.createPlanet2("1", kBlack, c.style, 3, "0", "0", "0", text::formatF(c.radius));
        const scene3d::Node::Ptr node = view.scene().rootNode()->childrenNamed("planet1").front();
        ASSERT_TRUE(node->material() && node->material()->diffuse.isImage());
        // The diffuse texture alone, without the surface over it.
        auto shared = std::make_shared<scene3d::Material>();
        shared->diffuse = node->material()->diffuse;
        node->setMaterial(shared);
        const QImage now = picture();
        auto own = std::make_shared<scene3d::Material>();
        own->diffuse = scene3d::Contents::image(ownSideStyleTexture(c.style, c.radius));
        node->setMaterial(own);
        const QImage before = picture();
        const int disc = discOf(now).count;
        ASSERT_GT(disc, 50000);
        // Within 3 levels, but for a few pixels of the rim, where the surface
        // is seen edge on and the coarsest mipmap levels are read: those of a
        // texture whose side is not a power of two average a little apart.
        const auto [count, largest] = differences(now, before, 3);
        EXPECT_LT(count, disc / 500) << "largest difference " << largest;
        EXPECT_LE(largest, 24);
        // Columns of the planet's own side look exactly as its square did.
        if (6.283185307179586 * c.radius < 257)
            EXPECT_EQ(count, 0) << "largest difference " << largest;
        view.deletePlanet("1");
    }
}

TEST_F(SceneViewGL, WithoutASurfaceColourAndStyleDoNotShow)
{
    view.createPlanet2("1", kBlue, 5, 0, "0", "0", "0", "24");
    const QColor c = picture().pixelColor(centre);
    EXPECT_GE(c.red(), 250);
    EXPECT_GE(c.green(), 250);
    EXPECT_GE(c.blue(), 250);
}

TEST_F(SceneViewGL, HiddenPlanetsVanishAndComeBack)
{
    view.createPlanet("1", "0", "0", "0", "24");
    view.createPlanet("2", "60", "0", "0", "24");
    view.updateStatus("1", 0);
    QImage img = picture();
    EXPECT_EQ(img.pixelColor(centre).alpha(), 0);
    const QPoint second(int(view.projectPoint({60, 0, 0}).x), 150);
    EXPECT_EQ(img.pixelColor(second).alpha(), 255);
    view.updateStatus("2", 0);
    EXPECT_EQ(discOf(picture()).count, 0);
    view.updateStatus("1", 1);
    EXPECT_EQ(picture().pixelColor(centre).alpha(), 255);
}

TEST_F(SceneViewGL, OnlyTheCameraPositionReachesThePicture)
{
    view.createPlanet("1", "0", "0", "0", "24");
    const QImage before = picture();

    // Fields of view and flags are kept, not applied.
    view.updateCamera(90, 30, 0, 0, 500, false, false);
    EXPECT_EQ(picture(), before);

    view.updateCamera(45, 45, 50, -20, 500, true, true);
    const Disc moved = discOf(picture());
    const double focal = 150.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_NEAR(moved.centre.x(), 200 - 50 * focal / 500, 0.5);
    EXPECT_NEAR(moved.centre.y(), 150 - 20 * focal / 500, 0.5);

    view.updateCamera(45, 45, 0, 0, 250, true, true);
    const Disc nearer = discOf(picture());
    EXPECT_NEAR(nearer.width(), 2 * projectedRadius(24, 250), 1.5);
}

TEST_F(SceneViewGL, LightPositionAndColourChangeTheShading)
{
    view.createPlanet("1", "0", "0", "0", "60");
    const int off = int(projectedRadius(60, 500) * 0.7);
    // Pixel x covers [x, x + 1]: the mirror of x about the centre line 200 is 399 - x.
    const QPoint left = centre - QPoint(off + 1, 0), right = centre + QPoint(off, 0);

    QImage img = picture();
    EXPECT_NEAR(img.pixelColor(left).red(), img.pixelColor(right).red(), 2);

    view.updateLight("500", "0", "0");
    img = picture();
    EXPECT_GT(img.pixelColor(right).red(), 180);
    EXPECT_LT(img.pixelColor(left).red(), 20);
    EXPECT_EQ(img.pixelColor(left).alpha(), 255); // unlit, yet there

    view.updateLight("0", "0", "100");
    view.updateLightColor(image::RGBColor{1.f, 0.f, 0.f, 1.f});
    const QColor red = picture().pixelColor(centre);
    EXPECT_GE(red.red(), 250);
    EXPECT_LE(red.green(), 3);
    EXPECT_LE(red.blue(), 3);

    // Behind the planet the light leaves its face dark.
    view.updateLight("0", "0", "-200");
    const QColor dark = picture().pixelColor(centre);
    EXPECT_LE(dark.red(), 3);
    EXPECT_EQ(dark.alpha(), 255);
}

TEST_F(SceneViewGL, PickReportsThePlanetUnderTheCursorAsDrawn)
{
    view.createPlanet("1700000000", "0", "0", "0", "24");
    const QImage img = picture();
    int rim = 200;
    while (qAlpha(img.pixel(rim + 1, 150)) >= 128)
        ++rim;
    QSignalSpy picks(&view, &scene::sceneView::hitText1Selected);
    QTest::mouseClick(&view, Qt::LeftButton, {}, centre);
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(rim, 150));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(rim + 2, 150));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(picks.count(), 4);
    EXPECT_EQ(picks[0][0].toString(), "1700000000");
    EXPECT_EQ(picks[1][0].toString(), "1700000000");
    EXPECT_EQ(picks[2][0].toString(), "0");
    EXPECT_EQ(picks[3][0].toString(), "0");
}

TEST_F(SceneViewGL, DragMovesThePlanetUnderTheCursor)
{
    view.createPlanet("7", "0", "0", "0", "24");
    QSignalSpy drags(&view, &scene::sceneView::updateTextPostion);
    const QPoint grab = centre + QPoint(6, -4);
    QTest::mousePress(&view, Qt::LeftButton, {}, grab);
    QPoint at = grab;
    for (int step = 1; step <= 4; ++step) {
        at = grab + QPoint(15 * step, 8 * step);
        QTest::mouseMove(&view, at);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, at);
    ASSERT_EQ(drags.count(), 4);
    const auto last = drags.back();
    EXPECT_EQ(last[0].toString(), "7");
    EXPECT_EQ(last[3].toString(), "0");
    const Vec3 pos{text::floatValue(last[1].toString()), text::floatValue(last[2].toString()), 0};
    EXPECT_GT(pos.x, 0);
    EXPECT_LT(pos.y, 0);

    // The picture follows: the disc stands where the reported position projects,
    // and the cursor is still on it.
    const QImage img = picture();
    const Disc d = discOf(img);
    const Vec3 s = view.projectPoint(pos);
    EXPECT_NEAR(d.centre.x(), s.x, 0.5);
    EXPECT_NEAR(d.centre.y(), s.y, 0.5);
    EXPECT_EQ(img.pixelColor(at).alpha(), 255);
    EXPECT_EQ(view.hitTest(at).size(), 1u);
}

// What the X server shows. Other tests share the server and their windows
// may cover this one for a moment, so the window is raised and shot again
// until the picture is its own.
QImage screenShot(QWidget &window, const std::function<bool(const QImage &)> &ours)
{
    QImage shot;
    for (int attempt = 0; attempt < 20; ++attempt) {
        window.raise();
        QTest::qWait(50);
        shot = window.screen()->grabWindow(window.winId()).toImage();
        if (ours(shot))
            break;
    }
    return shot;
}

TEST(SceneViewComposition, TheBackdropShowsAroundThePlanets)
{
    QWidget window;
    window.setGeometry(2000, 1200, 400, 300);
    scene::screenView backdrop(&window);
    backdrop.setGeometry(window.rect());
    scene::sceneView scene(&window);
    scene.setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    backdrop.refreshMe();
    backdrop.hideAxes(false);
    scene.createPlanet("1", "0", "0", "0", "24");
    const auto checkerboard = [](const QImage &shot) {
        return shot.pixelColor(5, 5) == QColor(252, 252, 252) && shot.pixelColor(25, 5) == QColor(191, 191, 191);
    };
    const QImage shot = screenShot(window, checkerboard);
    ASSERT_EQ(shot.size(), QSize(400, 300));
    EXPECT_TRUE(checkerboard(shot));
    EXPECT_GE(shot.pixelColor(200, 150).red(), 250);

    backdrop.setColor(3);
    const auto navy = [](const QImage &shot) { return shot.pixelColor(5, 5) == QColor(20, 30, 80); };
    const QImage second = screenShot(window, navy);
    EXPECT_TRUE(navy(second));
    EXPECT_GE(second.pixelColor(200, 150).red(), 250);
}

} // namespace
