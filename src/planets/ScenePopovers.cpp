/*
 * Runs the two popovers that edit the scene's camera and light. Opening one copies the scene's
 * current values into its fields; typing comes in through textDidChange, which checks the group of
 * fields together, passes it to the scene when every one is valid, and colours them. The check
 * boxes and the colour well report through slots connected in the constructor, and the default
 * buttons write fixed values to scene and controls alike. The scene pointer may be null: the
 * controls still work then and nothing is sent. Two flags record which popover is open, so that
 * the same button can open and close it.
 */
#include "planets/ScenePopovers.h"

#include "planets/model/Validators.h"
#include "platform/controls/ColorWell.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Popover.h"

#include "ui_CameraPopoverView.h"
#include "ui_LightPopoverView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <array>

namespace planets {

ScenePopovers::ScenePopovers(PlanetScene *scene, QObject *parent)
    : QObject(parent), m_scene(scene), m_view5(std::make_unique<QWidget>()), m_view4(std::make_unique<QWidget>()),
      m_popOver5(std::make_unique<ui::Popover>()), m_popOver4(std::make_unique<ui::Popover>()),
      m_ui5(std::make_unique<Ui::CameraPopoverView>()), m_ui4(std::make_unique<Ui::LightPopoverView>())
{
    // setupUi creates the controls that the accessors return, so it must run before the
    // connections below ask for them.
    m_ui5->setupUi(m_view5.get());
    m_ui4->setupUi(m_view4.get());
    m_popOver5->setObjectName(QStringLiteral("popOver5"));
    m_popOver4->setObjectName(QStringLiteral("popOver4"));
    m_popOver5->setContentView(m_view5.get());
    m_popOver4->setContentView(m_view4.get());

    // clicked fires for a click but not for setChecked, so filling the boxes from code does not
    // send the camera back to the scene.
    connect(orthoButton5(), &QAbstractButton::clicked, this, &ScenePopovers::useOrthoscaleClicked);
    connect(adjustZButton5(), &QAbstractButton::clicked, this, &ScenePopovers::adjustZrangeClicked);
    connect(defaultButton5(), &QAbstractButton::clicked, this, &ScenePopovers::default5Clicked);
    connect(defaultButton4(), &QAbstractButton::clicked, this, &ScenePopovers::default4Clicked);
    connect(colorWell4(), &controls::ColorWell::colorChosen, this, &ScenePopovers::colorChanged4Clicked);
    // Escape or a click elsewhere closes a popover too; its button must
    // then open it again at the next click.
    connect(m_popOver5.get(), &ui::Popover::didClose, this, [this] { m_popover5shown = false; });
    connect(m_popOver4.get(), &ui::Popover::didClose, this, [this] { m_popover4shown = false; });
}

ScenePopovers::~ScenePopovers()
{
    // The popovers go first; their contents are ours.
    for (auto *p : {m_popOver5.get(), m_popOver4.get()}) {
        p->close();
        p->setContentView(nullptr);
    }
    // m_ui5 and m_ui4 are declared after the popovers and would be destroyed before them;
    // resetting here reverses that order while the views are still alive.
    m_popOver5.reset();
    m_popOver4.reset();
}

QLineEdit *ScenePopovers::xfovField5() const
{
    return m_ui5->xfovField5;
}
QLineEdit *ScenePopovers::yfovField5() const
{
    return m_ui5->yfovField5;
}
QLineEdit *ScenePopovers::xField5() const
{
    return m_ui5->xField5;
}
QLineEdit *ScenePopovers::yField5() const
{
    return m_ui5->yField5;
}
QLineEdit *ScenePopovers::zField5() const
{
    return m_ui5->zField5;
}
QCheckBox *ScenePopovers::orthoButton5() const
{
    return m_ui5->orthoButton5;
}
QCheckBox *ScenePopovers::adjustZButton5() const
{
    return m_ui5->adjustZButton5;
}
QPushButton *ScenePopovers::defaultButton5() const
{
    return m_ui5->defaultButton5;
}
QLineEdit *ScenePopovers::xField4() const
{
    return m_ui4->xField4;
}
QLineEdit *ScenePopovers::yField4() const
{
    return m_ui4->yField4;
}
QLineEdit *ScenePopovers::zField4() const
{
    return m_ui4->zField4;
}
controls::ColorWell *ScenePopovers::colorWell4() const
{
    return m_ui4->colorWell4;
}
QPushButton *ScenePopovers::defaultButton4() const
{
    return m_ui4->defaultButton4;
}

// Changes the text role in a copy of the palette and sets it back, leaving the text alone, so a
// refused entry stays there to be corrected.
void ScenePopovers::setFieldTextColor(QLineEdit *field, bool valid)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Text, valid ? QColor(Qt::black) : QColor(Qt::red));
    field->setPalette(p);
}

namespace {

struct CameraField {
    QLineEdit *field;
    bool (*rule)(const QString &);
    bool valid() const { return rule(field->text()); }
};

// The camera fields and their rules, in one place for the check and the colours.
std::array<CameraField, 5> cameraFields(const ScenePopovers &p)
{
    return {{{p.xfovField5(), validateFov},
             {p.yfovField5(), validateFov},
             {p.xField5(), validatePosNegFloat},
             {p.yField5(), validatePosNegFloat},
             {p.zField5(), validatePosOnlyFloat}}};
}

} // namespace

// One bad field blocks the whole camera: with a field of view of 20, below the 30 that validateFov
// wants, a good x is not sent either.
bool ScenePopovers::cameraFieldsValid() const
{
    const auto fields = cameraFields(*this);
    return std::all_of(fields.begin(), fields.end(), [](const CameraField &f) { return f.valid(); });
}

void ScenePopovers::recolorCameraFields()
{
    for (const CameraField &f : cameraFields(*this))
        setFieldTextColor(f.field, f.valid());
}

// Does not check the texts itself; its callers ask cameraFieldsValid first. The values pass
// through single precision, as in the rules, before widening to double.
void ScenePopovers::applyCamera()
{
    if (!m_scene)
        return;
    auto value = [](QLineEdit *f) { return double(text::floatValue(f->text())); };
    m_scene->updateCamera(value(xfovField5()), value(yfovField5()), value(xField5()), value(yField5()),
                          value(zField5()), orthoButton5()->isChecked(), adjustZButton5()->isChecked());
}

// Works as a toggle: a second click closes the popover. Otherwise the fields are refilled from the
// scene, which discards invalid text left from the last time.
void ScenePopovers::show1bClicked(QWidget *sender)
{
    if (m_popover5shown) {
        m_popOver5->close();
        m_popover5shown = false;
        return;
    }
    QLineEdit *fields[] = {xfovField5(), yfovField5(), xField5(), yField5(), zField5()};
    for (QLineEdit *f : fields)
        setFieldTextColor(f, true);
    const QStringList settings = m_scene ? m_scene->getCameraSettings() : QStringList();
    // The list is read by position: five numbers, then ortho and adjustZ, "1" meaning on. value()
    // gives an empty string past the end, so without a scene the fields are blank and the boxes
    // unchecked.
    for (int i = 0; i < 5; ++i)
        fields[i]->setText(settings.value(i));
    orthoButton5()->setChecked(settings.value(5) == QLatin1String("1"));
    adjustZButton5()->setChecked(settings.value(6) == QLatin1String("1"));
    if (sender)
        m_popOver5->showRelativeTo(sender, Qt::RightEdge);
    m_popover5shown = true;
}

// The box has already changed when clicked arrives. If a camera field is invalid the scene hears
// nothing now, and the box's new state goes out with the next valid change.
void ScenePopovers::useOrthoscaleClicked()
{
    if (cameraFieldsValid())
        applyCamera();
}

void ScenePopovers::adjustZrangeClicked()
{
    if (cameraFieldsValid())
        applyCamera();
}

// Sends the numbers directly instead of reading the fields, so it works even when they hold
// invalid text; the fields and boxes are then set to match.
void ScenePopovers::setCameraDefault()
{
    if (m_scene)
        m_scene->updateCamera(45, 45, 0, 0, 500, true, true);
    QLineEdit *fields[] = {xfovField5(), yfovField5(), xField5(), yField5(), zField5()};
    for (QLineEdit *f : fields)
        setFieldTextColor(f, true);
    xfovField5()->setText(text::format01f(45));
    yfovField5()->setText(text::format01f(45));
    xField5()->setText(text::formatF(0));
    yField5()->setText(text::formatF(0));
    zField5()->setText(text::formatF(500));
    orthoButton5()->setChecked(true);
    adjustZButton5()->setChecked(true);
}

void ScenePopovers::show1Clicked(QWidget *sender)
{
    // Runs on closing as well as opening, so invalid text is replaced by the scene's position
    // either way. Without a scene the fields show the default light, 0, 0, 100.
    const std::array<double, 3> pos = m_scene ? m_scene->getLightPosition() : std::array<double, 3>{0, 0, 100};
    xField4()->setText(text::formatF(pos[0]));
    yField4()->setText(text::formatF(pos[1]));
    zField4()->setText(text::formatF(pos[2]));
    for (QLineEdit *f : {xField4(), yField4(), zField4()})
        setFieldTextColor(f, true);
    if (!m_popover4shown) {
        if (sender)
            m_popOver4->showRelativeTo(sender, Qt::RightEdge);
        m_popover4shown = true;
    } else {
        m_popOver4->close();
        m_popover4shown = false;
    }
}

void ScenePopovers::colorChanged4Clicked()
{
    // The well keeps calibrated RGB components already.
    const image::RGBColor c = colorWell4()->color();
    if (m_scene)
        m_scene->updateLightColor(c);
}

image::RGBColor ScenePopovers::lightColor() const
{
    return colorWell4()->color();
}

void ScenePopovers::setLightColor(const image::RGBColor &color)
{
    colorWell4()->setColor(color);
}

void ScenePopovers::showCameraApplied()
{
    for (const CameraField &f : cameraFields(*this))
        setFieldTextColor(f.field, true);
}

void ScenePopovers::showCameraRefused()
{
    for (const CameraField &f : cameraFields(*this))
        if (!f.valid())
            setFieldTextColor(f.field, false);
}

// `valid` judges the package's values, not the texts in the fields. With true, false, true the y
// field turns red although its own text may be fine, and no text changes.
void ScenePopovers::showLightPosition(const std::array<QString, 3> &texts, const std::array<bool, 3> &valid)
{
    QLineEdit *fields[] = {xField4(), yField4(), zField4()};
    const bool all = valid[0] && valid[1] && valid[2];
    for (int i = 0; i < 3; ++i) {
        if (all) {
            setFieldTextColor(fields[i], true);
            fields[i]->setText(texts[i]);
        } else if (!valid[i]) {
            setFieldTextColor(fields[i], false);
        }
    }
}

void ScenePopovers::setLightDefault()
{
    if (m_scene) {
        m_scene->updateLight(QStringLiteral("0.0"), QStringLiteral("0.0"), QStringLiteral("100.0"));
        m_scene->updateLightColor(image::RGBColor::white());
    }
    colorWell4()->setColor(image::RGBColor::white());
    xField4()->setText(text::formatF(0));
    yField4()->setText(text::formatF(0));
    zField4()->setText(text::formatF(100));
    for (QLineEdit *f : {xField4(), yField4(), zField4()})
        setFieldTextColor(f, true);
}

// Fields are recognised by pointer. The result says whether the object was one of the eight
// fields, not whether its text was valid.
bool ScenePopovers::textDidChange(QObject *field)
{
    QLineEdit *light[] = {xField4(), yField4(), zField4()};
    if (field == light[0] || field == light[1] || field == light[2]) {
        const bool valid = validatePosNegFloat(light[0]->text()) && validatePosNegFloat(light[1]->text()) &&
                           validatePosNegFloat(light[2]->text());
        // The position goes out as the typed texts, all three together. With 12, abc, 100 nothing
        // is sent and y alone turns red.
        if (valid) {
            if (m_scene)
                m_scene->updateLight(light[0]->text(), light[1]->text(), light[2]->text());
            for (QLineEdit *f : light)
                setFieldTextColor(f, true);
        } else {
            for (QLineEdit *f : light)
                setFieldTextColor(f, validatePosNegFloat(f->text()));
        }
        return true;
    }
    const auto camera = cameraFields(*this);
    if (std::none_of(camera.begin(), camera.end(), [field](const CameraField &f) { return f.field == field; }))
        return false;
    if (cameraFieldsValid())
        applyCamera();
    recolorCameraFields();
    return true;
}

} // namespace planets
