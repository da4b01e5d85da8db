#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace core {
class SettingsStore;
}
namespace scene3d {
class SceneWidget;
}
namespace shell {
class MenuStatus;
}

namespace project {

class ExportCommand;
class ExportJob;
class ProgressSheet;

// The picture export as the program connects it: the format sheet and the
// save panels read the export preferences and the backdrop; the format's job
// reads the scene back behind the progress sheet.
class PictureExport {
public:
    PictureExport(QWidget *window, const core::SettingsStore &settings, scene3d::SceneWidget *sceneView,
                  std::function<int()> backdropIndex, shell::MenuStatus &menuStatus, ProgressSheet &sheet);
    ~PictureExport();

    ExportCommand &command() const { return *m_command; }

private:
    std::unique_ptr<ExportCommand> m_command;
    std::unique_ptr<ExportJob> m_job;
};

} // namespace project
