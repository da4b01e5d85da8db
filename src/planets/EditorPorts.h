#pragma once

#include "platform/image/Color.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QDialog;
class QWidget;

// What the planet editor and its popovers need of their neighbours, kept
// narrow so the editor runs standalone in tests.
namespace planets {

// The scene view's planet, camera and light operations. Numbers travel as
// decimal texts except the camera's.
class PlanetScene {
public:
    virtual ~PlanetScene() = default;
    virtual void createPlanet(const QString &tsecs, const QString &x, const QString &y, const QString &z,
                              const QString &radius) = 0;
    virtual void deletePlanet(const QString &tsecs) = 0;
    virtual void updateStatus(const QString &tsecs, int state) = 0;
    virtual void updateCamera(double xfov, double yfov, double x, double y, double z, bool ortho,
                              bool adjustZ) = 0;
    // Seven texts: fov x, fov y ("%0.1f"), x, y, z ("%f"), ortho, depth range ("1"/"0").
    virtual QStringList getCameraSettings() = 0;
    virtual void updateLight(const QString &x, const QString &y, const QString &z) = 0;
    virtual void updateLightColor(const RGBColor &color) = 0;
    virtual std::array<double, 3> getLightPosition() = 0;
};

// The main window's sheet layer: window-modal sheets hanging under the
// drawn title bar, and alert sheets whose first button answers 1000 and
// second 1001.
class SheetHost {
public:
    struct Alert {
        QString firstButton;
        QString secondButton;
        QString message;
        QString informative;
    };
    virtual ~SheetHost() = default;
    virtual void beginSheet(QDialog *sheet) = 0;
    virtual void endSheet(QDialog *sheet) = 0;
    virtual void beginAlert(const Alert &alert, std::function<void(int)> completion) = 0;
};

// A popover anchored to a button; content belongs to the caller.
class PopoverHost {
public:
    virtual ~PopoverHost() = default;
    virtual void showPopover(QWidget *content, QWidget *anchor) = 0;
    virtual void closePopover(QWidget *content) = 0;
};

} // namespace planets
