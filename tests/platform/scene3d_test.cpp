/*
 * Checks the scene graph, the projection and the hit test by numbers alone, without a window. The
 * graph tests move, rename and detach nodes, then look at child order, parents and change notices.
 * The others send points to the screen and back, and ask which spheres a screen point meets,
 * nearest first.
 */
#include "platform/scene3d/Projection.h"
#include "platform/scene3d/SceneGraph.h"

#include <gtest/gtest.h>

using namespace scene3d;

namespace {

// Plain pointers compare nodes by identity; they own nothing, so the nodes must outlive the
// result.
std::vector<Node *> raw(const std::vector<Node::Ptr> &v)
{
    std::vector<Node *> out;
    out.reserve(v.size());
    for (const auto &n : v)
        out.push_back(n.get());
    return out;
}

TEST(Scene3dGraph, NameIndexKeepsChildOrderThroughMovesRenamesAndRemovals)
{
    Scene scene;
    const Node::Ptr &root = scene.rootNode();
    Node::Ptr a = Node::make("p1"), b = Node::make("p2"), c = Node::make("p1");
    root->addChild(a);
    root->addChild(b);
    root->addChild(c);
    EXPECT_EQ(raw(root->childrenNamed("p1")), (std::vector<Node *>{a.get(), c.get()}));

    // Adding a child again moves it to the end, in the index too.
    root->addChild(a);
    EXPECT_EQ(raw(root->children()), (std::vector<Node *>{b.get(), c.get(), a.get()}));
    EXPECT_EQ(raw(root->childrenNamed("p1")), (std::vector<Node *>{c.get(), a.get()}));

    // A rename takes the node's place among its new namesakes.
    b->setName("p1");
    // b comes first and not last, because the child order is now b, c, a and the index follows it.
    EXPECT_EQ(raw(root->childrenNamed("p1")), (std::vector<Node *>{b.get(), c.get(), a.get()}));
    EXPECT_TRUE(root->childrenNamed("p2").empty());

    c->removeFromParent();
    EXPECT_EQ(c->parent(), nullptr);
    EXPECT_EQ(c->scene(), nullptr);
    EXPECT_EQ(raw(root->childrenNamed("p1")), (std::vector<Node *>{b.get(), a.get()}));
    EXPECT_EQ(root->childCount(), 2u);

    // Matching is exact, case included.
    EXPECT_TRUE(root->childrenNamed("P1").empty());
}

TEST(Scene3dGraph, ChangesBumpTheGenerationOnlyInsideTheScene)
{
    Scene scene;
    int told = 0;
    scene.setChangeObserver([&] { ++told; });
    Node::Ptr n = Node::make("x");
    n->setPosition({1, 2, 3}); // detached: nobody is told
    EXPECT_EQ(told, 0);
    const quint64 g0 = scene.generation();
    scene.rootNode()->addChild(n);
    n->setHidden(true);
    n->setPosition({4, 5, 6});
    EXPECT_EQ(told, 3);
    EXPECT_GT(scene.generation(), g0);
    n->setHidden(true); // no change, no news
    EXPECT_EQ(told, 3);
    n->removeFromParent();
    n->setPosition({0, 0, 0});
    // Only the removal is told; by the time of the move the node is detached again.
    EXPECT_EQ(told, 4);
}

TEST(Scene3dGraph, NodeCannotHoldItsAncestorAndOutlivesItsParent)
{
    Node::Ptr child = Node::make("c");
    {
        Node::Ptr parent = Node::make("p");
        parent->addChild(child);
        // Taking in its own parent would close a loop in the tree.
        child->addChild(parent); // refused
        EXPECT_EQ(parent->parent(), nullptr);
        child->setPosition({1, 0, 0});
        parent->setPosition({0, 2, 0});
        // Positions add up along the parents: (0, 2, 0) + (1, 0, 0).
        EXPECT_EQ(child->worldPosition(), (Vec3{1, 2, 0}));
    }
    // The parent went with its block, so the child's own position is now its world position.
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->worldPosition(), (Vec3{1, 0, 0}));
}

TEST(Scene3dProjection, ProjectAndUnprojectAreInverseAndFovSpansTheShorterSide)
{
    for (QSizeF size : {QSizeF(800, 600), QSizeF(300, 700)}) {
        const Projector p(size, {10, -20, 500}, 45.0);
        const Vec3 world{37.5, -12.25, 40};
        const Vec3 s = p.project(world);
        const Vec3 back = p.unproject(s);
        EXPECT_NEAR(back.x, world.x, 1e-9);
        EXPECT_NEAR(back.y, world.y, 1e-9);
        EXPECT_NEAR(back.z, world.z, 1e-9);
        // A point at 22.5 degrees off the axis, across the shorter side, lands on its edge.
        const double shorter = std::min(size.width(), size.height());
        const double d = 400;
        const double off = d * std::tan(22.5 * M_PI / 180.0);
        const Vec3 edge = p.project({10, -20 + off, 500 - d});
        // At 800 x 600 this is 300 - 300 = 0, the top of the view; at 300 x 700 it is 350 - 150 =
        // 200, since there the width is the shorter side.
        EXPECT_NEAR(edge.y, size.height() / 2 - shorter / 2, 1e-9);
        // y grows downward on the screen.
        EXPECT_LT(p.project({10, 0, 0}).y, size.height() / 2);
    }
}

TEST(Scene3dHitTest, NearestFirstIgnoringHiddenAndSpheresAroundTheEye)
{
    Scene scene;
    const Node::Ptr &root = scene.rootNode();
    auto sphere = [&](const char *name, Vec3 pos, double r) {
        Node::Ptr n = Node::make(name);
        n->setSphere(Sphere{r});
        n->setPosition(pos);
        root->addChild(n);
        return n;
    };
    Node::Ptr back = sphere("back", {0, 0, -100}, 30);
    Node::Ptr front = sphere("front", {0, 0, 50}, 10);
    Node::Ptr hidden = sphere("hidden", {0, 0, 200}, 10);
    hidden->setHidden(true);
    Node::Ptr group = Node::make("group");
    // The group's flag has to hide the sphere below it, whose own flag is never set.
    group->setHidden(true);
    root->addChild(group);
    Node::Ptr underHidden = Node::make("under");
    underHidden->setSphere(Sphere{5});
    underHidden->setPosition({0, 0, 300});
    group->addChild(underHidden);
    // The eye at z = 500 is this sphere's centre.
    sphere("aroundEye", {0, 0, 500}, 50);
    sphere("aside", {200, 0, 0}, 10);

    const Projector p(QSizeF(400, 400), {0, 0, 500}, 45.0);
    const auto hits = hitTest(*root, p, QPointF(200, 200));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].node, front);
    EXPECT_EQ(hits[1].node, back);
    // The front sphere's nearest point is at z = 50 + 10 = 60, which is 10 from its centre and 500
    // - 60 = 440 from the eye.
    EXPECT_NEAR(hits[0].worldCoordinates.z, 60, 1e-9);
    EXPECT_NEAR(hits[0].localCoordinates.z, 10, 1e-9);
    EXPECT_NEAR(hits[0].distance, 440, 1e-9);

    // The outline: just inside hits, just outside misses.
    const Vec3 rim = p.project({10, 0, 50});
    EXPECT_EQ(hitTest(*root, p, QPointF(rim.x - 0.6, 200)).front().node, front);
    const auto outside = hitTest(*root, p, QPointF(rim.x + 0.6, 200));
    ASSERT_FALSE(outside.empty());
    // The rim is about 10.7 pixels from the middle. At 11.3 pixels the ray is some 14 units off
    // the axis at the depth of the back sphere's centre, well within its radius of 30.
    EXPECT_EQ(outside.front().node, back);
}

} // namespace
