#include "platform/scene3d/SceneWidget.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace scene3d;

namespace {

std::shared_ptr<Material> flat(const image::RGBColor &emission)
{
    auto m = std::make_shared<Material>();
    m->diffuse = Contents::color(image::RGBColor::black());
    m->emission = Contents::color(emission);
    return m;
}

class Scene3dGL : public testing::Test {
protected:
    void SetUp() override
    {
        camera = Node::make();
        camera->setCamera(Camera{});
        camera->setPosition({0, 0, 500});
        view.scene().rootNode()->addChild(camera);
        view.resize(300, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    Node::Ptr sphere(Vec3 at, double r, std::shared_ptr<const Material> m)
    {
        Node::Ptr n = Node::make("s");
        n->setSphere(Sphere{r});
        n->setPosition(at);
        n->setMaterial(std::move(m));
        view.scene().rootNode()->addChild(n);
        return n;
    }
    SceneWidget view;
    Node::Ptr camera;
};

TEST_F(Scene3dGL, ImagesWrapTheSphereRightWayUpAndUnmirrored)
{
    // Quadrants: top-left red, top-right green, bottom-left blue, bottom-right yellow.
    QImage img(256, 128, QImage::Format_ARGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 128, 64, Qt::red);
    p.fillRect(128, 0, 128, 64, Qt::green);
    p.fillRect(0, 64, 128, 64, Qt::blue);
    p.fillRect(128, 64, 128, 64, Qt::yellow);
    p.end();
    // A light at the eye lights the diffuse image from the front.
    Node::Ptr light = Node::make();
    light->setLight(OmniLight{"light", image::RGBColor::white()});
    light->setPosition({0, 0, 500});
    view.scene().rootNode()->addChild(light);
    Node::Ptr s = sphere({0, 0, 0}, 100, nullptr);

    for (bool asEmission : {true, false}) {
        SCOPED_TRACE(asEmission ? "emission" : "diffuse");
        auto m = std::make_shared<Material>();
        if (asEmission) {
            m->diffuse = Contents::color(image::RGBColor::black());
            m->emission = Contents::image(img);
        } else {
            m->diffuse = Contents::image(img);
        }
        s->setMaterial(m);
        const QImage pic = view.grabScene();
        // Compared by hue: the diffuse image is shaded.
        const auto is = [&](QPoint at, QColor c) {
            const QColor got = pic.pixelColor(at);
            const double k = std::max({got.red(), got.green(), got.blue()}) / 255.0;
            return k > 0.5 && std::abs(got.red() - c.red() * k) < 10 && std::abs(got.green() - c.green() * k) < 10 &&
                   std::abs(got.blue() - c.blue() * k) < 10;
        };
        // Seen from the front, the image's left half runs up to the middle of the face.
        EXPECT_TRUE(is({120, 120}, Qt::red));
        EXPECT_TRUE(is({180, 120}, Qt::green));
        EXPECT_TRUE(is({120, 180}, Qt::blue));
        EXPECT_TRUE(is({180, 180}, Qt::yellow));
    }
}

TEST_F(Scene3dGL, SmoothImagesStaySmooth)
{
    // A ramp in both directions, continuous around the sphere.
    QImage img(512, 256, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double u = std::abs(x - 255.5) / 256.0;
            img.setPixelColor(x, y, QColor(int(40 + 180 * u), int(40 + 180 * y / 255.0), 120));
        }
    auto m = std::make_shared<Material>();
    m->diffuse = Contents::color(image::RGBColor::black());
    m->emission = Contents::image(img);
    // Straight ahead (the middle of the image faces the eye) and far aside.
    for (Vec3 at : {Vec3{0, 0, 0}, Vec3{330, 0, -600}}) {
        Node::Ptr s = sphere(at, 100, m);
        const QImage pic = view.grabScene();
        int jumps = 0;
        for (int y = 1; y < 299; ++y)
            for (int x = 1; x < 299; ++x) {
                const QColor c = pic.pixelColor(x, y), r = pic.pixelColor(x + 1, y), d = pic.pixelColor(x, y + 1);
                if (c.alpha() < 255 || r.alpha() < 255 || d.alpha() < 255)
                    continue;
                const int dr = std::abs(c.red() - r.red()) + std::abs(c.green() - r.green());
                const int dd = std::abs(c.red() - d.red()) + std::abs(c.green() - d.green());
                jumps += (std::max(dr, dd) > 16) ? 1 : 0;
            }
        EXPECT_EQ(jumps, 0) << at.x;
        s->removeFromParent();
    }
}

// Every fully covered pixel shows the sphere that the hit test finds first
// there; pixels where two spheres meet may mix. Inside the union of the
// discs no pixel is see-through (the smoothed outlines blend over what lies
// behind them).
void expectPictureMatchesHits(SceneWidget &view, const std::vector<std::pair<Node::Ptr, image::RGBColor>> &spheres)
{
    const QImage pic = view.grabScene();
    int checked = 0;
    int mixed = 0;
    for (int y = 30; y < 270; y += 2)
        for (int x = 30; x < 270; x += 2) {
            const QPointF at(x + 0.5, y + 0.5);
            const auto hits = view.hitTest(at);
            const QColor c = pic.pixelColor(x, y);
            bool inside = !hits.empty();
            for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                inside = inside && !view.hitTest(at + d * 1.5).empty();
            if (inside) {
                ASSERT_EQ(c.alpha(), 255) << x << "," << y;
            }
            if (c.alpha() != 255 || hits.empty())
                continue;
            const auto found = std::find_if(spheres.begin(), spheres.end(),
                                            [&](const auto &s) { return s.first == hits.front().node; });
            ASSERT_NE(found, spheres.end());
            const QColor want = found->second.toQColor();
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) >
                30) {
                bool border = false;
                for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
                    const auto near = view.hitTest(at + d);
                    border = border || near.empty() || near.front().node != hits.front().node;
                }
                EXPECT_TRUE(border) << x << "," << y;
                ++mixed;
            }
            ++checked;
        }
    EXPECT_GT(checked, 500);
    EXPECT_LT(mixed, checked / 30);
}

TEST_F(Scene3dGL, SpheresThatCutIntoEachOtherShowTheirCrossing)
{
    const image::RGBColor colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<std::pair<Node::Ptr, image::RGBColor>> spheres = {
        {sphere({0, 0, 0}, 50, flat(colours[0])), colours[0]},
        {sphere({40, 10, 20}, 40, flat(colours[1])), colours[1]},
        {sphere({-30, -35, 45}, 30, flat(colours[2])), colours[2]}};
    Node::Ptr hidden = sphere({0, 0, 100}, 20, flat({1, 1, 1, 1}));
    hidden->setHidden(true);
    expectPictureMatchesHits(view, spheres);
}

TEST_F(Scene3dGL, SeparateSpheresHideEachOtherInTheRightOrder)
{
    // A small sphere before the rim of a big one and further out than the
    // big one's nearest point, and others of mixed sizes and depths; none
    // touch.
    const image::RGBColor colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};
    std::vector<std::pair<Node::Ptr, image::RGBColor>> spheres = {
        {sphere({0, 0, -100}, 100, flat(colours[0])), colours[0]},
        {sphere({88, 20, -30}, 12, flat(colours[1])), colours[1]},
        {sphere({-60, -50, 60}, 25, flat(colours[2])), colours[2]},
        {sphere({-40, 40, 150}, 10, flat(colours[3])), colours[3]},
        {sphere({20, -70, 20}, 15, flat(colours[4])), colours[4]}};
    expectPictureMatchesHits(view, spheres);
}

TEST_F(Scene3dGL, SpheresOfDifferentImagesHideEachOtherInTheRightOrderAndKeepTheirColours)
{
    // Spheres are drawn nearest first in runs of one image: here every
    // sphere has an image of its own, and the images' order is not the
    // spheres' depth order.
    const image::RGBColor colours[] = {{0.8f, 0.25f, 0.1f, 1},
                                       {0.1f, 0.7f, 0.3f, 1},
                                       {0.2f, 0.3f, 0.9f, 1},
                                       {0.95f, 0.9f, 0.05f, 1},
                                       {0.5f, 0.5f, 0.5f, 1}};
    const Vec3 places[] = {{0, 0, -100}, {88, 20, -30}, {-60, -50, 60}, {-40, 40, 150}, {20, -70, 20}};
    const double radii[] = {100, 12, 25, 10, 15};
    std::vector<std::pair<Node::Ptr, image::RGBColor>> spheres;
    for (int i = 4; i >= 0; --i) {
        QImage img(64, 32, QImage::Format_RGB32);
        img.fill(colours[i].toQColor());
        auto m = std::make_shared<Material>();
        m->diffuse = Contents::color(image::RGBColor::black());
        m->emission = Contents::image(img);
        spheres.push_back({sphere(places[i], radii[i], m), colours[i]});
    }
    expectPictureMatchesHits(view, spheres);

    // An image's colour comes out as it went in: decoding and encoding
    // sRGB on the way lose no level worth seeing.
    const QImage pic = view.grabScene();
    for (const auto &[node, colour] : spheres) {
        const Vec3 at = view.projectPoint(node->position());
        const auto hits = view.hitTest(QPointF(at.x, at.y));
        if (hits.empty() || hits.front().node != node)
            continue;
        const QColor got = pic.pixelColor(int(at.x), int(at.y)), want = colour.toQColor();
        EXPECT_LE(std::abs(got.red() - want.red()), 1) << node->position().x;
        EXPECT_LE(std::abs(got.green() - want.green()), 1) << node->position().x;
        EXPECT_LE(std::abs(got.blue() - want.blue()), 1) << node->position().x;
    }
}

TEST_F(Scene3dGL, ReadBackIsTheViewSizeWithAlphaTopRowFirst)
{
    sphere({0, 100, 0}, 20, flat({1, 1, 1, 1})); // above the middle
    view.resize(321, 123);
    const QImage pic = view.grabScene();
    ASSERT_EQ(pic.size(), QSize(321, 123));
    EXPECT_EQ(pic.size(), view.scenePixelSize());
    const Vec3 s = view.projectPoint({0, 100, 0});
    EXPECT_LT(s.y, 61);
    EXPECT_EQ(pic.pixelColor(int(s.x), int(s.y)), QColor(255, 255, 255));
    EXPECT_EQ(pic.pixelColor(int(s.x), 123 - int(s.y)).alpha(), 0);
}

TEST_F(Scene3dGL, NoCameraDrawsNothingAndAnEyeInsideASphereSeesNothingOfIt)
{
    sphere({0, 0, 500}, 50, flat({1, 1, 1, 1})); // around the eye
    sphere({0, 0, 0}, 20, flat({1, 0, 0, 1}));
    QImage pic = view.grabScene();
    EXPECT_EQ(pic.pixelColor(150, 150), QColor(255, 0, 0));
    EXPECT_EQ(pic.pixelColor(10, 10).alpha(), 0);
    camera->removeFromParent();
    pic = view.grabScene();
    EXPECT_EQ(pic.pixelColor(150, 150).alpha(), 0);
}

} // namespace
