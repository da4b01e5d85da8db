/*
 * Carries a composition between the live application and its packaged form. gather() collects the
 * current values from the window, the scene, the popovers, the backdrop and the planet list;
 * apply() hands a decoded package back to those same owners. No copy of the values is kept here,
 * so a save stores what the owners hold at the moment of the call. apply() reports no failure: it
 * expects a package that has already been decoded, and skips a refused backdrop or camera while
 * the rest is still applied.
 */
#include "project/ProjectDocument.h"

#include "planets/EditorPorts.h"
#include "planets/ScenePopovers.h"
#include "planets/model/PlanetList.h"
#include "platform/text/NumberText.h"
#include "scene/screenView.h"
#include "shell/Menus.h"
#include "shell/mainWindow.h"
#include "shell/mainWindowController.h"
#include "tableView1/PlanetTableView.h"

#include <QAction>
#include <QLineEdit>

namespace project {

ProjectDocument::ProjectDocument(planets::PlanetList &planets, planets::PlanetScene &scene,
                                 planets::ScenePopovers &popovers, scene::screenView &backdrop,
                                 shell::mainWindowController &mainWindow, shell::Menus &menus,
                                 tableview::PlanetTableView &table, QObject *parent)
    : QObject(parent), m_planets(planets), m_scene(scene), m_popovers(popovers), m_backdrop(backdrop),
      m_mainWindow(mainWindow), m_menus(menus), m_table(table)
{
}

CompositionValues ProjectDocument::gather() const
{
    CompositionValues v;
    v.planets = m_planets.records();
    v.cameraSettings = m_scene.getCameraSettings();
    const std::array<double, 3> light = m_scene.getLightPosition();
    v.lightX = light[0];
    v.lightY = light[1];
    v.lightZ = light[2];
    v.documentWidth = m_mainWindow.window().widthField1->text();
    v.documentHeight = m_mainWindow.window().heightField1->text();
    v.backdropIndex = int(m_backdrop.currentColor());
    v.lightColor = m_popovers.lightColor();
    return v;
}

void ProjectDocument::apply(const DecodedPackage &package)
{
    m_mainWindow.openDocumentSize(package.widthText, package.heightText, package.widthValid, package.heightValid);

    // An empty index leaves both the backdrop and the ticks in the menu as they were.
    if (package.backdropIndex) {
        const int index = *package.backdropIndex;
        m_backdrop.setColor(index);
        m_menus.sceneColorAllOff();
        if (QAction *item = m_menus.backdropItem(index))
            item->setChecked(true);
    }

    if (const auto &c = package.camera) {
        m_scene.updateCamera(double(c->fovX), double(c->fovY), double(c->x), double(c->y), double(c->z),
                             c->orthographic, c->autoDepthRange);
        m_popovers.showCameraApplied();
    } else {
        m_popovers.showCameraRefused();
    }

    // The popover gets the texts and their verdicts in either case, so a refused coordinate still
    // shows up in its field while the light stays put.
    if (package.lightPositionValid())
        m_scene.updateLight(package.lightTexts[0], package.lightTexts[1], package.lightTexts[2]);
    m_popovers.showLightPosition(package.lightTexts, package.lightValid);

    m_scene.updateLightColor(package.lightColor);
    m_popovers.setLightColor(package.lightColor);

    // The spheres go first because their tsecs() keys come from the old records; clearing the list
    // earlier would leave nothing to find them by.
    if (!m_planets.isEmpty()) {
        for (const planets::planetRecord &p : m_planets)
            m_scene.deletePlanet(p.tsecs());
        m_planets.clear();
        m_table.reloadData();
    }
    // One load of the whole list: appending planet by planet would make the
    // table insert ten thousand rows one at a time.
    m_planets.reset(package.planets);
    for (const planets::planetRecord &p : m_planets) {
        m_scene.createPlanet2(p.tsecs(), p.color(), text::intValue(p.styleindex()), text::intValue(p.surfaceindex()),
                              p.xvalue(), p.yvalue(), p.zvalue(), p.radius());
        // createPlanet2 takes no visibility, so a hidden planet is created first and then switched
        // off with status 0.
        if (!p.isShown())
            m_scene.updateStatus(p.tsecs(), 0);
    }
}

} // namespace project
