/*
 * Adapts a sceneView to the PlanetScene interface, so that code such as ScenePopovers can drive
 * the scene through a PlanetScene pointer without knowing the view's class.
 */
#pragma once

#include "planets/EditorPorts.h"

// Declared outside the planets namespace, where the class lives; a reference member needs no full
// definition here.
class sceneView;

namespace planets {

// The scene port on the real scene view.
class SceneViewScene : public PlanetScene {
public:
    explicit SceneViewScene(sceneView &view) : m_view(view) {}

    void createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                      const QString &radius) override;
    void createPlanet2(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex, qint64 surfaceIndex,
                       const QString &x, const QString &y, const QString &z, const QString &radius) override;
    void updatePlanet(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex, qint64 surfaceIndex,
                      const QString &x, const QString &y, const QString &z, const QString &radius) override;
    void deletePlanet(const QString &tsecs) override;
    void updateStatus(const QString &tsecs, int state) override;
    void updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho, bool adjustZ) override;
    QStringList getCameraSettings() override;
    void updateLight(const QString &x, const QString &y, const QString &z) override;
    void updateLightColor(const image::RGBColor &color) override;
    std::array<double, 3> getLightPosition() override;

private:
    // Not owned: the view must outlive this adapter. Being a reference, it is bound once at
    // construction and cannot be switched to another view.
    sceneView &m_view;
};

} // namespace planets
