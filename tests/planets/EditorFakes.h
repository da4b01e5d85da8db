#pragma once

#include "planets/EditorPorts.h"
#include "planets/PlanetEditor.h"

#include "platform/ui/Alert.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <memory>

// A scene that keeps what it is told and logs every call, and an editor
// wired to it, to a real window for its sheets and alerts, and to logging
// stand-ins for the table, the snapshot and the options.
struct FakeScene : planets::PlanetScene {
    QStringList log;
    QStringList camera{"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    std::array<double, 3> light{0, 0, 100};
    RGBColor lightColor = RGBColor::white();
    int cameraCalls = 0;
    int lightCalls = 0;
    struct Camera {
        double xfov, yfov, x, y, z;
        bool ortho, adjustZ;
    } lastCamera{45, 45, 0, 0, 500, true, true};
    QStringList lastLight;

    void createPlanet(const QString &t, const QString &x, const QString &y, const QString &z,
                      const QString &r) override;
    void deletePlanet(const QString &t) override;
    void updateStatus(const QString &t, int state) override;
    void updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho, bool adjustZ) override;
    QStringList getCameraSettings() override { return camera; }
    void updateLight(const QString &x, const QString &y, const QString &z) override;
    void updateLightColor(const RGBColor &c) override;
    std::array<double, 3> getLightPosition() override { return light; }
};

struct EditorRig {
    // The editor talks to `realScene` when one is given, else to `scene`.
    explicit EditorRig(planets::PlanetScene *realScene = nullptr);
    ~EditorRig();

    QWidget window;
    FakeScene scene;
    QStringList log; // reload, save, load, validateExport, title ...
    int selected = -1;
    bool deleteWithoutConfirmation = false;
    bool newSystemWithoutConfirmation = false;
    std::unique_ptr<QPushButton> deleteButton, allButton;
    std::unique_ptr<QLabel> statusLabel;
    std::unique_ptr<planets::PlanetEditor> editor;

    // Opens the sheet, types the name and presses Create.
    void createThroughSheet(const QString &name);
    // The alert sheet now open on the window, or null.
    ui::Alert *openAlert() const;
    void answerAlert(int which); // 0 first button, 1 second
};
