#include "platform/scene3d/SceneWidget.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace scene3d;

namespace {

std::shared_ptr<Material> flat(const RGBColor &emission)
{
    auto m = std::make_shared<Material>();
    m->diffuse = Contents::color(RGBColor::black());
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
    auto m = std::make_shared<Material>();
    m->diffuse = Contents::color(RGBColor::black());
    m->emission = Contents::image(img);
    sphere({0, 0, 0}, 100, m);

    const QImage pic = view.grabScene();
    const auto is = [&](QPoint at, QColor c) {
        const QColor got = pic.pixelColor(at);
        return std::abs(got.red() - c.red()) < 8 && std::abs(got.green() - c.green()) < 8 &&
               std::abs(got.blue() - c.blue()) < 8;
    };
    // Seen from the front, the image's left half runs up to the middle of the face.
    EXPECT_TRUE(is({120, 120}, Qt::red));
    EXPECT_TRUE(is({180, 120}, Qt::green));
    EXPECT_TRUE(is({120, 180}, Qt::blue));
    EXPECT_TRUE(is({180, 180}, Qt::yellow));
}

TEST_F(Scene3dGL, WhatIsDrawnIsWhatTheHitTestFinds)
{
    // Interpenetrating spheres of flat colours, the nearer surface wins.
    const RGBColor colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const Node::Ptr nodes[] = {sphere({0, 0, 0}, 50, flat(colours[0])), sphere({40, 10, 20}, 40, flat(colours[1])),
                               sphere({-30, -35, 45}, 30, flat(colours[2]))};
    Node::Ptr hidden = sphere({0, 0, 100}, 20, flat({1, 1, 1, 1}));
    hidden->setHidden(true);

    const QImage pic = view.grabScene();
    int checked = 0;
    int mixed = 0;
    for (int y = 60; y < 240; y += 3)
        for (int x = 60; x < 240; x += 3) {
            const QColor c = pic.pixelColor(x, y);
            if (c.alpha() != 255)
                continue; // the smoothed outline
            const auto hits = view.hitTest(QPointF(x + 0.5, y + 0.5));
            ASSERT_FALSE(hits.empty()) << x << "," << y;
            int expected = -1;
            for (int i = 0; i < 3; ++i)
                if (hits.front().node == nodes[i])
                    expected = i;
            ASSERT_GE(expected, 0);
            const QColor want = colours[expected].toQColor();
            // Pixels on an outline or a crossing line may mix: there a point one
            // pixel away finds another sphere first.
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                    std::abs(c.blue() - want.blue()) > 30) {
                bool border = false;
                for (QPointF d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
                    const auto near = view.hitTest(QPointF(x + 0.5, y + 0.5) + d);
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
