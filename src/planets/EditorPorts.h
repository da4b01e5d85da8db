#pragma once

#include "platform/image/Color.h"

#include <QString>
#include <QStringList>
#include <array>

// What the planet editor, the cell handlers, the popovers and the project
// document need of the scene view, kept narrow so each runs standalone in
// tests.
namespace planets {

// The scene view's planet, camera and light operations. Numbers travel as
// decimal texts except the camera's.
class PlanetScene {
public:
    virtual ~PlanetScene() = default;
    virtual void createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                              const QString &radius) = 0;
    // A sphere with its material at once (the project reader's create).
    virtual void createPlanet2(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                               qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                               const QString &radius) = 0;
    // Rebuilds every sphere of the planet.
    virtual void updatePlanet(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                              qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                              const QString &radius) = 0;
    virtual void deletePlanet(const QString &tsecs) = 0;
    virtual void updateStatus(const QString &tsecs, int state) = 0;
    virtual void updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho, bool adjustZ) = 0;
    // Seven texts: fov x, fov y ("%0.1f"), x, y, z ("%f"), ortho, depth range ("1"/"0").
    virtual QStringList getCameraSettings() = 0;
    virtual void updateLight(const QString &x, const QString &y, const QString &z) = 0;
    virtual void updateLightColor(const image::RGBColor &color) = 0;
    virtual std::array<double, 3> getLightPosition() = 0;
};

} // namespace planets
