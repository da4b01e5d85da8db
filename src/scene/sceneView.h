#pragma once

#include "platform/image/Color.h"
#include "platform/image/Gradient.h"
#include "platform/image/PointImage.h"
#include "platform/scene3d/SceneWidget.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

namespace scene {

// The three-dimensional view of the main window: one sphere node per
// planet, named "planet" + its identifier, one camera and one omni light,
// over a transparent background that lets the backdrop view show.
//
// The view never reads the planet list: everything arrives as arguments.
// It reports to the application object through two signals, which the
// application object connects to its handlers of the same names:
//   hitText1Selected(tsecs)            at each mouse-down ("0" on empty space)
//   updateTextPostion(tsecs, x, y, z)  at each drag step, the new position
class sceneView : public scene3d::SceneWidget {
    Q_OBJECT
public:
    explicit sceneView(QWidget *parent = nullptr);
    ~sceneView() override;

    // Camera. Only the position reaches the picture; the fields of view and
    // the two flags are kept for getCameraSettings.
    void updateCamera(double fovX, double fovY, double x, double y, double z, bool orthographic, bool autoZRange);
    // "%0.1f" fov x, fov y, "%f" x, y, z, then "1"/"0" for the two flags.
    QStringList getCameraSettings() const;

    // Planets. Numbers arrive as texts, read in single precision.
    void createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                      const QString &radius);
    void createPlanet2(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex, qint64 surfaceIndex,
                       const QString &x, const QString &y, const QString &z, const QString &radius);
    void updatePlanet(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex, qint64 surfaceIndex,
                      const QString &x, const QString &y, const QString &z, const QString &radius);
    // Hidden when state is 0, shown for any other value.
    void updateStatus(const QString &tsecs, qint64 state);
    void deletePlanet(const QString &tsecs);

    // Light.
    void updateLight(const QString &x, const QString &y, const QString &z);
    void updateLightColor(const image::RGBColor &color);
    scene3d::Vec3 getLightPosition() const;

    // The picture for the export: see SceneWidget::grabScene.
    using SceneWidget::grabScene;

    // The view's own small helpers.
    // Every occurrence of `search`, compared without regard to case, replaced;
    // the source itself when it or `search` is empty.
    static QString Replace(const QString &source, const QString &search, const QString &replacement);
    // A gradient painted across a new image of `size` at `angle` degrees.
    static image::PointImage makeGradientImage(const image::Gradient *gradient, QSizeF size, double angle);
    static bool fileExists(const QString &path);
    static image::PointImage createColorImage(QSizeF size, const image::RGBColor &color);
    // The largest picture of an image file, one point per pixel; null when unreadable.
    static QImage getImage(const QString &path);

    // Mouse handling, also reachable without events for the application's own use.
    void mouseDown(QPointF viewPoint);
    void mouseDragged(QPointF viewPoint);
    void mouseUp();

    // For tests and the application: the node of the camera and of the light.
    const scene3d::Node::Ptr &cameraNode() const { return m_cameraNode; }
    const scene3d::Node::Ptr &lightNode() const { return m_lightNode; }

signals:
    void hitText1Selected(const QString &tsecs);
    void updateTextPostion(const QString &tsecs, const QString &x, const QString &y, const QString &z);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void awakeFromNib();
    scene3d::Node::Ptr buildPlanetNode(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                                       qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                                       const QString &radius);
    QImage surfaceImage(qint64 surfaceIndex);
    QImage styleTexture(qint64 styleIndex, double side);

    scene3d::Node::Ptr m_cameraNode;
    double m_cameraFov[2] = {45.0, 45.0};
    bool m_cameraOrtho = true;
    bool m_cameraZrange = true;
    scene3d::Node::Ptr m_lightNode;
    scene3d::Vec3 m_startVector;
    double m_zPosition = 0.0;
    bool m_canUpdatePlanet = false;
    scene3d::Node::Ptr m_currentNode;

    // One image object per surface, so its texture is uploaded once.
    QHash<qint64, QImage> m_surfaceImages;
    // Style textures by (style, rows): at most 13 sides of 85 styles.
    struct StyleKey {
        qint64 style;
        int rows;
        friend bool operator==(const StyleKey &, const StyleKey &) = default;
    };
    friend size_t qHash(const StyleKey &k, size_t seed) { return qHashMulti(seed, k.style, k.rows); }
    QHash<StyleKey, QImage> m_styleTextures;
};

} // namespace scene
