#pragma once

#include "platform/scene3d/Projection.h"
#include "platform/scene3d/SceneGraph.h"

#include <QImage>
#include <QWidget>
#include <memory>

class QOpenGLWidget;

namespace scene3d {

class Renderer;

// A view that shows a scene from its first camera node over a transparent
// background, so that the widgets behind it show through. The picture is
// drawn with OpenGL 3.3 core in a child QOpenGLWidget; on a platform
// without OpenGL widgets (the offscreen one) the view keeps its scene,
// hit tests and projections all the same and draws nothing.
// Mouse events reach this widget, not the drawing surface.
class SceneWidget : public QWidget {
    Q_OBJECT
public:
    explicit SceneWidget(QWidget *parent = nullptr);
    ~SceneWidget() override;

    Scene &scene() { return *m_scene; }
    const Scene &scene() const { return *m_scene; }
    // Replaces the scene shown (the old one is dropped).
    void resetScene();

    // The camera node the picture is drawn from: the first node with a
    // camera; null when the scene has none.
    Node::Ptr pointOfView() const;
    Projector projector() const;

    std::vector<HitResult> hitTest(QPointF viewPoint) const;
    Vec3 projectPoint(const Vec3 &world) const;
    Vec3 unprojectPoint(const Vec3 &screen) const;

    // The scene alone, with alpha (premultiplied RGBA), the right way up, at
    // the view's size in points times its device pixel ratio, each side
    // truncated. A transparent picture of that size when OpenGL is missing.
    QImage grabScene();
    // The same picture, or null with the reason when it cannot be had (no
    // OpenGL, larger than OpenGL draws, no memory for it).
    QImage readBackScene(QString *error = nullptr);
    QSize scenePixelSize() const;

    // True when the picture is drawn on screen (an OpenGL widget exists).
    bool drawsOnScreen() const { return m_surface != nullptr; }
    // The picture as the last frame on screen (tests, benchmarks); null without a surface.
    QOpenGLWidget *surface() const { return m_surface; }

    void setNeedsDisplay();
    // Draws the picture on screen now and waits until it is drawn (benchmarks).
    void drawNow();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Surface;
    friend class Surface;

    std::unique_ptr<Scene> m_scene;
    QOpenGLWidget *m_surface = nullptr;
};

} // namespace scene3d
