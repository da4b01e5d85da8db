/*
 * Tests the camera and light popovers of the planet editor against a fake scene that counts and
 * logs its calls. Text goes from a field through the popover's checks to the scene: valid input is
 * applied at each edit, while invalid input turns its field red and sends nothing. The two
 * popovers differ on purpose in these tests: the camera sends numbers and fills its fields only on
 * opening, while the light sends the texts as typed and refills on each press of its button. The
 * last tests use real clicks and windows to check how popovers close.
 */
#include "EditorFakes.h"

#include "planets/ScenePopovers.h"
#include "platform/controls/ColorPanel.h"
#include "platform/controls/ColorWell.h"
#include "platform/ui/Popover.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using planets::ScenePopovers;

namespace {

// The red text colour is the visible sign of a rejected field, so reading the palette shows the
// verdict of the check.
bool isRed(QLineEdit *f)
{
    return f->palette().color(QPalette::Text) == QColor(Qt::red);
}

// Leaves `text` in the field through the keyboard: the text plus one
// character is set by code, then Backspace removes that character, so the
// only edit the field reports is the one that leaves `text`.
void typeTo(QLineEdit *field, const QString &text)
{
    field->setText(text + QLatin1Char('x'));
    field->setCursorPosition(int(field->text().size()));
    QTest::keyClick(field, Qt::Key_Backspace);
    ASSERT_EQ(field->text(), text);
}

// The reference is taken from the editor, which the base class has already built by the time this
// member is initialised.
struct PopoverRig : EditorRig {
    ScenePopovers &pop = editor->popovers();
    QPushButton cameraButton, lightButton;
};

TEST(CameraPopover, OpensFilledFromTheSceneAndClosesUntouched)
{
    PopoverRig rig;
    // Five field texts, then two flags: the sixth entry is the ortho box and the seventh the
    // adjust-z box, so ortho opens unticked and adjust-z ticked.
    rig.scene.camera = {"60.0", "35.5", "1.500000", "-2.000000", "300.000000", "0", "1"};
    // Starts the z field in red, so that the later check proves that opening clears the mark.
    ScenePopovers::setFieldTextColor(rig.pop.zField5(), false);
    rig.pop.show1bClicked(&rig.cameraButton);
    EXPECT_TRUE(rig.pop.popover5shown());
    EXPECT_TRUE(rig.pop.popOver5()->isShown());
    EXPECT_EQ(rig.pop.popOver5()->anchor(), &rig.cameraButton);
    const QStringList shown = {rig.pop.xfovField5()->text(), rig.pop.yfovField5()->text(), rig.pop.xField5()->text(),
                               rig.pop.yField5()->text(), rig.pop.zField5()->text()};
    EXPECT_EQ(shown, rig.scene.camera.mid(0, 5));
    EXPECT_FALSE(isRed(rig.pop.zField5()));
    EXPECT_FALSE(rig.pop.orthoButton5()->isChecked());
    EXPECT_TRUE(rig.pop.adjustZButton5()->isChecked());

    // Set by code just before the closing press. The text must still be there afterwards, since
    // closing neither refills the camera fields nor applies them.
    rig.pop.zField5()->setText("never applied");
    rig.pop.show1bClicked(&rig.cameraButton);
    EXPECT_FALSE(rig.pop.popover5shown());
    EXPECT_EQ(rig.pop.zField5()->text(), "never applied");
    EXPECT_FALSE(rig.pop.popOver5()->isShown());
    EXPECT_EQ(rig.scene.cameraCalls, 0);
}

// One field at a time gets a text while the other four hold defaults. An accepted text must reach
// the scene in exactly one call, and a rejected one in none. The view angles run from 30 to 90
// with both ends allowed, z must be above zero, and x and y accept any sign.
TEST(CameraPopover, EachFieldAppliesExactlyTheValuesItsRuleAccepts)
{
    const struct {
        int field; // 0 xfov, 1 yfov, 2 x, 3 y, 4 z
        const char *text;
        bool accepted;
        double value; // what reaches the scene, in single precision widened
    } cases[] = {
        {0, "30", true, 30},
        {0, "90", true, 90},
        {0, "29.9", false, 0},
        {0, "90.000001", true, 90},
        {0, "90.000004", false, 0},
        {1, "45.5", true, 45.5},
        {1, "", false, 0},
        {1, "5.", false, 0},
        {1, "1e2", false, 0},
        {2, "+.5", true, 0.5},
        {2, "-123.25", true, -123.25},
        {2, "", false, 0},
        {3, "0", true, 0},
        {3, "abc", false, 0},
        {3, "1000000000000000000000000000000000000000000", false, 0},
        {4, "0", false, 0},
        {4, "0.0", false, 0},
        {4, "-1", false, 0},
        {4, "0.5", true, 0.5},
        {4, "0.1", true, double(0.1f)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(c.field));
        PopoverRig rig;
        rig.pop.setCameraDefault();
        rig.pop.orthoButton5()->setChecked(false);
        // Cleared after the setup, so that only the edit below is counted.
        rig.scene.cameraCalls = 0;
        QLineEdit *fields[] = {rig.pop.xfovField5(), rig.pop.yfovField5(), rig.pop.xField5(), rig.pop.yField5(),
                               rig.pop.zField5()};
        typeTo(fields[c.field], c.text);
        EXPECT_EQ(isRed(fields[c.field]), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(rig.scene.cameraCalls, 0);
            continue;
        }
        ASSERT_EQ(rig.scene.cameraCalls, 1);
        const auto &cam = rig.scene.lastCamera;
        const double got[] = {cam.xfov, cam.yfov, cam.x, cam.y, cam.z};
        const double defaults[] = {45, 45, 0, 0, 500};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(got[i], i == c.field ? c.value : defaults[i]) << "field " << i;
        EXPECT_FALSE(cam.ortho); // the boxes' states travel with the values
        EXPECT_TRUE(cam.adjustZ);
    }
}

TEST(CameraPopover, AnInvalidFieldBlocksTheOthersAndOnlyItTurnsRed)
{
    PopoverRig rig;
    rig.cameraButton.show();
    rig.pop.show1bClicked(&rig.cameraButton); // the boxes take clicks while shown
    ASSERT_TRUE(rig.pop.orthoButton5()->isVisible());
    rig.scene.cameraCalls = 0;
    // Every edit checks all five fields together. While z holds -1, the valid 12 in x is not sent;
    // it waits in its field and goes out later with the corrected z.
    typeTo(rig.pop.zField5(), "-1");
    typeTo(rig.pop.xField5(), "12");
    EXPECT_EQ(rig.scene.cameraCalls, 0);
    EXPECT_TRUE(isRed(rig.pop.zField5()));
    EXPECT_FALSE(isRed(rig.pop.xField5()));
    EXPECT_FALSE(isRed(rig.pop.xfovField5()));

    // A box pressed meanwhile applies nothing and keeps its new state ...
    QTest::mouseClick(rig.pop.orthoButton5(), Qt::LeftButton);
    EXPECT_FALSE(rig.pop.orthoButton5()->isChecked());
    EXPECT_EQ(rig.scene.cameraCalls, 0);
    // ... until a keystroke leaves every field valid: all values and both boxes go.
    typeTo(rig.pop.zField5(), "250");
    ASSERT_EQ(rig.scene.cameraCalls, 1);
    EXPECT_EQ(rig.scene.lastCamera.x, 12);
    EXPECT_EQ(rig.scene.lastCamera.z, 250);
    EXPECT_FALSE(rig.scene.lastCamera.ortho);
    EXPECT_FALSE(isRed(rig.pop.zField5()));

    // With every field valid, a box press applies at once.
    QTest::mouseClick(rig.pop.adjustZButton5(), Qt::LeftButton);
    ASSERT_EQ(rig.scene.cameraCalls, 2);
    EXPECT_FALSE(rig.scene.lastCamera.adjustZ);
}

// Puts a rejected angle and an unticked box in place first, so that the reset has a red mark and a
// state to undo. It must restore the fields, the boxes and the scene alike.
TEST(CameraPopover, DefaultButtonResetsCameraFieldsAndBoxes)
{
    PopoverRig rig;
    rig.pop.show1bClicked(&rig.cameraButton);
    typeTo(rig.pop.xfovField5(), "10");
    EXPECT_TRUE(isRed(rig.pop.xfovField5()));
    rig.pop.orthoButton5()->setChecked(false);
    QTest::mouseClick(rig.pop.defaultButton5(), Qt::LeftButton);
    const QStringList texts = {rig.pop.xfovField5()->text(), rig.pop.yfovField5()->text(), rig.pop.xField5()->text(),
                               rig.pop.yField5()->text(), rig.pop.zField5()->text()};
    // The two angles are written with one decimal and the coordinates with six.
    EXPECT_EQ(texts, (QStringList{"45.0", "45.0", "0.000000", "0.000000", "500.000000"}));
    EXPECT_FALSE(isRed(rig.pop.xfovField5()));
    EXPECT_TRUE(rig.pop.orthoButton5()->isChecked());
    EXPECT_TRUE(rig.pop.adjustZButton5()->isChecked());
    const auto &c = rig.scene.lastCamera;
    EXPECT_EQ((std::array<double, 5>{c.xfov, c.yfov, c.x, c.y, c.z}), (std::array<double, 5>{45, 45, 0, 0, 500}));
    EXPECT_TRUE(c.ortho && c.adjustZ);
    EXPECT_TRUE(rig.pop.popover5shown()); // a reset leaves the popover as it is
}

// The light has the same number format as the camera but no range, so -7 and 0 are both valid. A
// leading space, an exponent, a bare trailing point and a value too big for single precision are
// refused.
TEST(LightPopover, FieldsApplyTheirTextsAsTyped)
{
    const struct {
        int field;
        const char *text;
        bool accepted;
    } cases[] = {
        {0, "+.5", true}, {1, "-7", true},   {2, "0", true},   {0, "", false},
        {1, "5.", false}, {2, "1e3", false}, {0, " 1", false}, {2, "100000000000000000000000000000000000000000", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        PopoverRig rig;
        rig.pop.setLightDefault();
        rig.scene.lightCalls = 0;
        QLineEdit *fields[] = {rig.pop.xField4(), rig.pop.yField4(), rig.pop.zField4()};
        typeTo(fields[c.field], c.text);
        EXPECT_EQ(isRed(fields[c.field]), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(rig.scene.lightCalls, 0);
            continue;
        }
        ASSERT_EQ(rig.scene.lightCalls, 1);
        QStringList expected = {"0.000000", "0.000000", "100.000000"};
        // The scene receives the user's own text: "+.5" arrives as "+.5" and not as "0.500000".
        // The two untouched coordinates go along in their default form.
        expected[c.field] = c.text;
        EXPECT_EQ(rig.scene.lastLight, expected);
    }
}

// Each press reads the scene again, whether it opens or closes the popover. A rejected text such
// as "oops" never reached the scene, so the refresh replaces it with the last valid value and
// clears the red.
TEST(LightPopover, ButtonRefreshesFromTheSceneOnEveryPress)
{
    PopoverRig rig;
    rig.pop.setLightDefault();
    typeTo(rig.pop.xField4(), "+.5");
    typeTo(rig.pop.yField4(), "oops");
    EXPECT_TRUE(isRed(rig.pop.yField4()));
    rig.pop.setLightColor(image::RGBColor{1, 0.5f, 0, 1});

    rig.pop.show1Clicked(&rig.lightButton);
    EXPECT_TRUE(rig.pop.popover4shown());
    EXPECT_TRUE(rig.pop.popOver4()->isShown());
    EXPECT_EQ(rig.pop.xField4()->text(), "0.500000"); // the scene's value in "%f"
    EXPECT_EQ(rig.pop.yField4()->text(), "0.000000");
    EXPECT_EQ(rig.pop.zField4()->text(), "100.000000");
    EXPECT_FALSE(isRed(rig.pop.yField4()));
    EXPECT_EQ(rig.pop.colorWell4()->color(), (image::RGBColor{1, 0.5f, 0, 1}));

    // Pressed while shown: refreshed first, then closed.
    rig.scene.light = {1, 2, 3};
    // The new z of 3 shows up in the field even though this press closes the popover, which proves
    // that the refill comes before the closing.
    rig.pop.show1Clicked(&rig.lightButton);
    EXPECT_FALSE(rig.pop.popover4shown());
    EXPECT_EQ(rig.pop.zField4()->text(), "3.000000");
    EXPECT_FALSE(rig.pop.popOver4()->isShown());
}

TEST(LightPopover, ColourWellAndDefaultButton)
{
    PopoverRig rig;
    const image::RGBColor red{1, 0, 0, 1};
    rig.pop.colorWell4()->chooseColor(red);
    EXPECT_EQ(rig.pop.lightColor(), red);
    EXPECT_EQ(rig.scene.lightColor, red);

    rig.pop.show1Clicked(&rig.lightButton);
    typeTo(rig.pop.zField4(), "-40");
    QTest::mouseClick(rig.pop.defaultButton4(), Qt::LeftButton);
    // The last two log entries show the order of a reset: the position is sent first, then the
    // colour.
    EXPECT_EQ(rig.scene.log.mid(rig.scene.log.size() - 2), (QStringList{"light 0.0 0.0 100.0", "lightColor"}));
    EXPECT_EQ(rig.scene.lightColor, image::RGBColor::white());
    EXPECT_EQ(rig.pop.lightColor(), image::RGBColor::white());
    EXPECT_EQ(rig.pop.colorWell4()->color(), image::RGBColor::white());
    EXPECT_EQ(rig.pop.zField4()->text(), "100.000000");

    // A keystroke right after the reset changes only that coordinate.
    typeTo(rig.pop.yField4(), "9");
    EXPECT_EQ(rig.scene.lastLight, (QStringList{"0.000000", "9", "100.000000"}));
}

// A field the editor does not know, and null, must both pass without a call to the scene or an
// entry in either log.
TEST(TextDispatch, OnlyTheEditorsFieldsAreHandled)
{
    PopoverRig rig;
    QLineEdit widthField1;
    rig.editor->controlTextDidChange(&widthField1);
    rig.editor->controlTextDidChange(nullptr);
    EXPECT_TRUE(rig.scene.log.isEmpty());
    EXPECT_TRUE(rig.log.isEmpty());
}

// Both buttons in the rig's window, wired as the main panel wires them,
// with a field elsewhere in that window to click.
struct ClickRig : PopoverRig {
    QLineEdit elsewhere{&window};
    ClickRig()
    {
        cameraButton.setParent(&window);
        lightButton.setParent(&window);
        cameraButton.setGeometry(20, 600, 80, 24);
        lightButton.setGeometry(110, 600, 80, 24);
        elsewhere.setGeometry(500, 100, 200, 24);
        // A widget is hidden when it gets a new parent, so each one has to be shown again before
        // it can take clicks.
        for (QWidget *w : {static_cast<QWidget *>(&cameraButton), static_cast<QWidget *>(&lightButton),
                           static_cast<QWidget *>(&elsewhere)})
            w->show();
        QObject::connect(&cameraButton, &QPushButton::clicked, [this] { pop.show1bClicked(&cameraButton); });
        QObject::connect(&lightButton, &QPushButton::clicked, [this] { pop.show1Clicked(&lightButton); });
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Both popovers go through four ways of closing, twice over, in a single rig: 16 openings in all.
// Each must take one click, so a flag left set by any closer would make the next click close
// instead of open.
TEST(Popovers, CloseAsAPopoverDoesAndOpenAgainAtOneClick)
{
    enum Closer { Escape, ClickElsewhere, WindowMoved, ItsButton };
    const struct {
        Closer closer;
        const char *what;
    } closers[] = {
        {Escape, "Escape"},
        {ClickElsewhere, "a click elsewhere in the window"},
        {WindowMoved, "the window moved"},
        {ItsButton, "its button again"},
    };
    ClickRig rig;
    for (bool light : {false, true}) {
        QPushButton &button = light ? rig.lightButton : rig.cameraButton;
        ui::Popover *pop = light ? rig.pop.popOver4() : rig.pop.popOver5();
        auto flag = [&] { return light ? rig.pop.popover4shown() : rig.pop.popover5shown(); };
        // The second round also tests opening after the last closer, the button itself.
        for (int round = 0; round < 2; ++round) {
            for (const auto &c : closers) {
                SCOPED_TRACE(std::string(light ? "light: " : "camera: ") + c.what);
                QTest::mouseClick(&button, Qt::LeftButton);
                ASSERT_TRUE(pop->isShown());
                ASSERT_TRUE(flag());
                // Shown, it takes the keyboard.
                ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == pop; }, 2000));
                switch (c.closer) {
                case Escape:
                    // The key goes to the focused widget, as a real key would, and to the popover
                    // itself if nothing has the focus.
                    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : pop, Qt::Key_Escape);
                    break;
                case ClickElsewhere:
                    QTest::mouseClick(&rig.elsewhere, Qt::LeftButton);
                    // The click that closes it goes on to what it pressed.
                    EXPECT_EQ(rig.window.focusWidget(), &rig.elsewhere);
                    break;
                case WindowMoved:
                    rig.window.move(rig.window.pos() + QPoint(7, 5));
                    break;
                case ItsButton:
                    // The press on the button could close the popover as a click outside it, and
                    // the click would then open it again. The checks below require that it ends up
                    // closed.
                    QTest::mouseClick(&button, Qt::LeftButton);
                    break;
                }
                EXPECT_FALSE(pop->isShown());
                EXPECT_FALSE(flag());
                // Gives the main window the keyboard back before the next opening.
                rig.window.activateWindow();
            }
        }
    }
}

// The colour panel is a window of its own, so using it takes the activation away from the popover.
// That must not count as a click elsewhere, or choosing a colour would close the popover the
// choice belongs to.
TEST(LightPopover, StaysOpenWhileItsColourPanelIsUsed)
{
    ClickRig rig;
    ui::Popover *pop = rig.pop.popOver4();
    QTest::mouseClick(&rig.lightButton, Qt::LeftButton);
    ASSERT_TRUE(pop->isShown());
    QTest::mouseClick(rig.pop.colorWell4(), Qt::LeftButton);
    QColorDialog *panel = controls::dialog();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));

    // The panel's "#rrggbb" field: clicked, then typed into.
    QLineEdit *html = nullptr;
    // The dialog's number boxes contain line edits too, each with a spin box as its parent. The
    // one whose parent is not a spin box is the field for the colour code.
    for (QLineEdit *e : panel->findChildren<QLineEdit *>())
        if (!qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            html = e;
    ASSERT_NE(html, nullptr);
    QTest::mouseClick(html, Qt::LeftButton);
    html->selectAll();
    QTest::keyClicks(html, QStringLiteral("#ff8000"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pop->isShown());
    EXPECT_TRUE(rig.pop.popover4shown());
    // The typed ff, 80 and 00 are 255, 128 and 0.
    const image::RGBColor orange = image::RGBColor::fromQColor(QColor(255, 128, 0));
    EXPECT_EQ(rig.pop.colorWell4()->color(), orange);
    EXPECT_EQ(rig.scene.lightColor, orange);

    // Back in the popover, then a click elsewhere: it closes, the panel
    // stays with the light.
    QTest::mouseClick(rig.pop.xField4(), Qt::LeftButton);
    EXPECT_TRUE(pop->isShown());
    QTest::mouseClick(&rig.elsewhere, Qt::LeftButton);
    EXPECT_FALSE(pop->isShown());
    EXPECT_FALSE(rig.pop.popover4shown());
    // The well still owns the panel after its popover has closed, which is why the cancel below
    // can still change the light.
    EXPECT_EQ(controls::owner(), rig.pop.colorWell4());
    panel->reject();
    EXPECT_EQ(rig.scene.lightColor, image::RGBColor::white()) << "Cancel brings back the colour it started with";
}

} // namespace
