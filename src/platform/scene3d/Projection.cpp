/*
 * Maps points between scene and screen for an unrotated camera and finds the spheres under a
 * screen point. The constructor reduces the field of view to one focal length, which both mappings
 * and the ray share. hitTest walks the node tree along that ray, summing positions on the way
 * down, then sorts by distance.
 */
#include "platform/scene3d/Projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace scene3d {

Projector::Projector(QSizeF viewSize, Vec3 eye, double fieldOfViewDegrees) : m_size(viewSize), m_eye(eye)
{
    // The floor keeps the focal length above zero for an empty view, since unproject and
    // rayDirection divide by it.
    const double shorter = std::max(1e-9, std::min(viewSize.width(), viewSize.height()));
    const double half = std::clamp(fieldOfViewDegrees, 1e-3, 179.0) * std::numbers::pi / 360.0;
    // 90 degrees over a shorter side of 200 gives 100 / tan(45 degrees) = 100.
    m_focal = (shorter / 2.0) / std::tan(half);
}

Vec3 Projector::project(const Vec3 &world) const
{
    const Vec3 v = world - m_eye;
    const double d = -v.z;
    if (d == 0.0)
        return {m_size.width() / 2.0, m_size.height() / 2.0, -std::numeric_limits<double>::infinity()};
    // Two units ahead gives depth 0.5; behind the eye d is negative and the depth exceeds 1, so
    // unproject still recovers the point.
    return {m_size.width() / 2.0 + m_focal * v.x / d, m_size.height() / 2.0 - m_focal * v.y / d, 1.0 - 1.0 / d};
}

Vec3 Projector::unproject(const Vec3 &screen) const
{
    const double d = 1.0 / (1.0 - screen.z);
    const Vec3 v{(screen.x - m_size.width() / 2.0) * d / m_focal, -(screen.y - m_size.height() / 2.0) * d / m_focal,
                 -d};
    return v + m_eye;
}

Vec3 Projector::rayDirection(QPointF screen) const
{
    const Vec3 v{(screen.x() - m_size.width() / 2.0) / m_focal, -(screen.y() - m_size.height() / 2.0) / m_focal, -1.0};
    return v * (1.0 / std::sqrt(v.dot(v)));
}

namespace {

void collectHits(const Node::Ptr &node, const Vec3 &parentWorld, const Vec3 &eye, const Vec3 &dir,
                 std::vector<HitResult> &out)
{
    if (node->isHidden())
        return;
    const Vec3 world = parentWorld + node->position();
    if (const auto &s = node->sphere()) {
        const double r = s->radius;
        const Vec3 oc = world - eye;
        // Needs dir at unit length. Radius 1 centred 5 straight ahead: tc = 5, b2 = 0, t = 4.
        const double tc = oc.dot(dir);
        const double b2 = oc.dot(oc) - tc * tc;
        const bool eyeInside = oc.dot(oc) <= r * r;
        if (r > 0 && !eyeInside && b2 <= r * r && tc > 0) {
            const double t = tc - std::sqrt(std::max(0.0, r * r - b2));
            const Vec3 hit = eye + dir * t;
            out.push_back({node, hit, hit - world, t});
        }
    }
    node->forEachChild([&](const Node::Ptr &c) {
        collectHits(c, world, eye, dir, out);
        return true;
    });
}

} // namespace

std::vector<HitResult> hitTest(const Node &root, const Projector &projector, QPointF screen)
{
    std::vector<HitResult> out;
    if (root.isHidden())
        return out;
    const Vec3 dir = projector.rayDirection(screen);
    root.forEachChild([&](const Node::Ptr &c) {
        // The root's own sphere is not tested, but its position offsets the children.
        collectHits(c, root.position(), projector.eye(), dir, out);
        return true;
    });
    std::stable_sort(out.begin(), out.end(),
                     [](const HitResult &a, const HitResult &b) { return a.distance < b.distance; });
    return out;
}

Node::Ptr findCameraNode(const Node::Ptr &root)
{
    if (!root)
        return {};
    if (root->camera())
        return root;
    Node::Ptr found;
    root->forEachChild([&](const Node::Ptr &c) {
        found = findCameraNode(c);
        // False ends the walk, so a later sibling cannot overwrite the camera found.
        return !found;
    });
    return found;
}

} // namespace scene3d
