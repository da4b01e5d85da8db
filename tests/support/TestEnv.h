#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// Every test runs with a HOME and XDG folders of its own, so nothing a test
// writes reaches the developer's settings or another test.
namespace testenv {

// Makes new temporary HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME,
// XDG_STATE_HOME and XDG_RUNTIME_DIR folders and points the environment at them.
void freshHome();
QString home();
// The folder for test files inside the present HOME.
QString scratch();

// A new folder of its own in the scratch folder, its name starting with `tag`.
QString newFolder(const char *tag);

// The test's application folder (~/.local/share/Orrery).
QString appFolder();

// Makes a Unix socket file at the path (one that no copy can reproduce).
bool makeSocketFile(const QString &path);

} // namespace testenv
