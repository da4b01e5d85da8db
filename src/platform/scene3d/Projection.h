#pragma once

#include "platform/scene3d/SceneGraph.h"

#include <QPointF>
#include <QSizeF>
#include <vector>

namespace scene3d {

// The perspective of a camera with no rotation (looking along -z) at `eye`,
// over a view of `viewSize` points; the field of view spans the shorter side.
// Screen points have their origin at the view's top-left corner, y down.
// A screen depth is that of a projection whose near plane lies one unit in
// front of the eye and whose far plane lies at infinity: 0 at the near
// plane, approaching 1 far away; it does not depend on what the scene holds.
class Projector {
public:
    Projector(QSizeF viewSize, Vec3 eye, double fieldOfViewDegrees);

    // (x, y, depth)
    Vec3 project(const Vec3 &world) const;
    Vec3 unproject(const Vec3 &screen) const;
    // The unit direction, in the scene, of the ray from the eye through a screen point.
    Vec3 rayDirection(QPointF screen) const;

    const Vec3 &eye() const { return m_eye; }
    QSizeF viewSize() const { return m_size; }
    // Points per unit at one unit of depth.
    double focalLength() const { return m_focal; }

private:
    QSizeF m_size;
    Vec3 m_eye;
    double m_focal;
};

struct HitResult {
    Node::Ptr node;
    Vec3 worldCoordinates;
    Vec3 localCoordinates; // the hit point in the node's own coordinates
    double distance = 0.0; // from the eye
};

// Spheres under a screen point, nearest first. Hidden nodes (and those
// under a hidden node) are ignored, and so is a sphere that holds the eye:
// its inside faces away from the camera, as in the picture.
std::vector<HitResult> hitTest(const Node &root, const Projector &projector, QPointF screen);

// The first node with a camera, depth first in child order; null when none.
Node::Ptr findCameraNode(const Node::Ptr &root);

} // namespace scene3d
