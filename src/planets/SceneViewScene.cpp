/*
 * Passes each call of the scene port on to the wrapped sceneView, with the same arguments in the
 * same order. It checks nothing and keeps no copy of what it sends, so texts must be validated
 * before they get here. The light position is the one result that changes form on the way back.
 */
#include "planets/SceneViewScene.h"

#include "scene/sceneView.h"

namespace planets {

void SceneViewScene::createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                                  const QString &radius)
{
    m_view.createPlanet(tsecs, x, y, z, radius);
}

// styleIndex and surfaceIndex have the same type, so swapping them would compile without
// complaint; keep the order equal on both sides.
void SceneViewScene::createPlanet2(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                                   qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                                   const QString &radius)
{
    m_view.createPlanet2(tsecs, color, styleIndex, surfaceIndex, x, y, z, radius);
}

void SceneViewScene::updatePlanet(const QString &tsecs, const image::RGBColor &color, qint64 styleIndex,
                                  qint64 surfaceIndex, const QString &x, const QString &y, const QString &z,
                                  const QString &radius)
{
    m_view.updatePlanet(tsecs, color, styleIndex, surfaceIndex, x, y, z, radius);
}

void SceneViewScene::deletePlanet(const QString &tsecs)
{
    m_view.deletePlanet(tsecs);
}

void SceneViewScene::updateStatus(const QString &tsecs, int state)
{
    m_view.updateStatus(tsecs, state);
}

void SceneViewScene::updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho, bool adjustZ)
{
    m_view.updateCamera(xfov, yfov, x, y, z, ortho, adjustZ);
}

// ScenePopovers reads this list by position, so the order of its entries must not change on the
// way.
QStringList SceneViewScene::getCameraSettings()
{
    return m_view.getCameraSettings();
}

void SceneViewScene::updateLight(const QString &x, const QString &y, const QString &z)
{
    m_view.updateLight(x, y, z);
}

void SceneViewScene::updateLightColor(const image::RGBColor &color)
{
    m_view.updateLightColor(color);
}

// The array holds x, y, z in that order; ScenePopovers fills its light fields by index.
std::array<double, 3> SceneViewScene::getLightPosition()
{
    const scene3d::Vec3 p = m_view.getLightPosition();
    return {p.x, p.y, p.z};
}

} // namespace planets
