#pragma once

#include "planets/EditorPorts.h"

#include <QObject>
#include <array>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QLineEdit;
class QPushButton;
namespace controls {
class ColorWell;
}
namespace ui {
class Popover;
}
namespace Ui {
class CameraPopoverView;
class LightPopoverView;
} // namespace Ui

namespace planets {

// The camera popover (fields of view, position, two check boxes) and the
// light popover (position, colour). Their fields apply at each keystroke
// once every field of the popover holds a valid value; an invalid field is
// shown in red and nothing reaches the scene.
class ScenePopovers : public QObject {
    Q_OBJECT
public:
    explicit ScenePopovers(PlanetScene *scene, QObject *parent = nullptr);
    ~ScenePopovers() override;

    // The interface file's popover contents and their controls.
    QWidget *accessoryView5() const { return m_view5.get(); }
    QWidget *accessoryView4() const { return m_view4.get(); }
    ui::Popover *popOver5() const { return m_popOver5.get(); }
    ui::Popover *popOver4() const { return m_popOver4.get(); }
    QLineEdit *xfovField5() const;
    QLineEdit *yfovField5() const;
    QLineEdit *xField5() const;
    QLineEdit *yField5() const;
    QLineEdit *zField5() const;
    QCheckBox *orthoButton5() const;
    QCheckBox *adjustZButton5() const;
    QPushButton *defaultButton5() const;
    QLineEdit *xField4() const;
    QLineEdit *yField4() const;
    QLineEdit *zField4() const;
    controls::ColorWell *colorWell4() const;
    QPushButton *defaultButton4() const;

    bool popover5shown() const { return m_popover5shown; }
    bool popover4shown() const { return m_popover4shown; }

    // lightColor: the colour well is its one owner, so what the user picked
    // and what a project brought are the same value.
    image::RGBColor lightColor() const;
    void setLightColor(const image::RGBColor &color);

    // What a project package's camera and light do to the fields: an applied
    // camera turns the camera fields black; a refused one turns red each
    // field whose own text fails its rule. An applied light position turns
    // the light fields black and fills them; a refused one turns red each
    // field whose value in the package failed, keeping every text.
    void showCameraApplied();
    void showCameraRefused();
    void showLightPosition(const std::array<QString, 3> &texts, const std::array<bool, 3> &valid);

    // Handles a text change of one of the eight fields; false for any
    // other object.
    bool textDidChange(QObject *field);

    // Red for a refused text, black for an accepted one.
    static void setFieldTextColor(QLineEdit *field, bool valid);

public slots:
    void show1bClicked(QWidget *sender);
    void useOrthoscaleClicked();
    void adjustZrangeClicked();
    void default5Clicked() { setCameraDefault(); }
    void setCameraDefault();

    void show1Clicked(QWidget *sender);
    void colorChanged4Clicked();
    void default4Clicked() { setLightDefault(); }
    void setLightDefault();

private:
    bool cameraFieldsValid() const;
    void applyCamera();
    void recolorCameraFields();

    PlanetScene *m_scene;
    // The contents outlive their popovers: declared first, destroyed last.
    std::unique_ptr<QWidget> m_view5;
    std::unique_ptr<QWidget> m_view4;
    std::unique_ptr<ui::Popover> m_popOver5;
    std::unique_ptr<ui::Popover> m_popOver4;
    std::unique_ptr<Ui::CameraPopoverView> m_ui5;
    std::unique_ptr<Ui::LightPopoverView> m_ui4;
    bool m_popover5shown = false;
    bool m_popover4shown = false;
};

} // namespace planets
