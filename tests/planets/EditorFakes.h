#pragma once

#include "planets/PlanetEditor.h"
#include "support/FakeScene.h"

#include "platform/ui/Alert.h"
#include "shell/PanelControls.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <memory>

// An editor wired to a logging scene, to a real window for its sheets and
// alerts, and to logging stand-ins for the table, the snapshot and the
// options.
struct EditorRig {
    // The editor talks to `realScene` when one is given, else to `scene`.
    explicit EditorRig(planets::PlanetScene *realScene = nullptr);
    ~EditorRig();

    QWidget window;
    FakeScene scene;
    QStringList log; // reload, save, load, title ...
    int selected = -1;
    bool deleteWithoutConfirmation = false;
    bool newSystemWithoutConfirmation = false;
    std::unique_ptr<QPushButton> deleteButton, allButton;
    std::unique_ptr<QLabel> statusLabel;
    QAction fileExport{QStringLiteral("Export")};
    std::unique_ptr<shell::PanelControls> panel;
    // Whether File ▸ Export is offered exactly while a planet is shown.
    bool exportFollowsList() const { return fileExport.isEnabled() == editor->planetArray().anyShown(); }
    std::unique_ptr<planets::PlanetEditor> editor;

    // Opens the sheet, types the name and presses Create.
    void createThroughSheet(const QString &name);
    // The alert sheet now open on the window, or null.
    ui::Alert *openAlert() const;
    void answerAlert(int which); // 0 first button, 1 second
};
