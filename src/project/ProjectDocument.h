#pragma once

#include "platform/files/Access.h"
#include "project/format/ProjectFormat.h"

#include <QObject>
#include <QString>

#include <optional>

namespace scene {
class screenView;
}
namespace tableview {
class PlanetTableView;
}
namespace shell {
class Menus;
class mainWindowController;
} // namespace shell

namespace planets {
class PlanetList;
class PlanetScene;
class ScenePopovers;
} // namespace planets

namespace project {

// The composition as a document: the path of the package it was last saved
// to or opened from, and the one seam between a package and the values'
// owners. Each value has one owner, read by gather() and set by apply():
//   planets          the planet list
//   document size    the texts of the main window's size fields, valid or not
//   backdropIndex    the backdrop view's current index: the view is the
//                    truth, set through setColor by the Scene menu and by
//                    apply(), read here for the writer
//   camera, light position   the scene view
//   light colour     the light popover's colour well
class ProjectDocument : public QObject {
    Q_OBJECT
public:
    ProjectDocument(planets::PlanetList &planets, planets::PlanetScene &scene, planets::ScenePopovers &popovers,
                    scene::screenView &backdrop, shell::mainWindowController &mainWindow, shell::Menus &menus,
                    tableview::PlanetTableView &table, QObject *parent = nullptr);

    // The package last saved or opened in this run; empty until then. A
    // new path forgets what was known of the package before.
    const QString &projectpath() const { return m_projectpath; }
    void setProjectpath(const QString &path)
    {
        m_projectpath = path;
        m_packageAccess.reset();
    }
    // Which folder that package was, and its access, as read when it was
    // opened or saved; none where that is not known.
    const std::optional<files::AccessSnapshot> &packageAccess() const { return m_packageAccess; }
    void setPackageAccess(std::optional<files::AccessSnapshot> access) { m_packageAccess = std::move(access); }

    // What the writer stores, taken from the owners at this moment.
    CompositionValues gather() const;

    // Takes over a package read and judged by decodePackage: document size,
    // backdrop, camera, light position and light colour (each on its own: a
    // refused value changes only its fields' colours), then the planets:
    // every old sphere goes, the list is loaded anew and each planet gets
    // its sphere again (hidden when its record says so). The table is
    // reloaded after the old planets go; what follows the opening (the
    // final reload, the menus, the path, the title) is the caller's.
    void apply(const DecodedPackage &package);

private:
    planets::PlanetList &m_planets;
    planets::PlanetScene &m_scene;
    planets::ScenePopovers &m_popovers;
    scene::screenView &m_backdrop;
    shell::mainWindowController &m_mainWindow;
    shell::Menus &m_menus;
    tableview::PlanetTableView &m_table;
    QString m_projectpath;
    std::optional<files::AccessSnapshot> m_packageAccess;
};

} // namespace project
