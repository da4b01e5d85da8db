/*
 * Tests the editor's commands through the rig: creating, deleting, starting a new system, showing
 * or hiding all planets, and hiding the status label. Two logs carry the evidence. rig.log records
 * what the editor asks of its host (save, reload, load, title), and rig.scene.log records what it
 * tells the scene. Tests often clear both after their setup, so that an exact comparison covers
 * just the command under test, including the order of its steps. A command that opens a sheet or
 * alert saves a snapshot first and loads it when the user has answered.
 */
#include "EditorFakes.h"

#include "core/helpers/SharedHelpers.h"
#include "planets/PlanetEditor.h"
#include "platform/bundle/Bundle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using planets::PlanetEditor;

namespace {

TEST(CreationSheet, CreateIsEnabledExactlyByTheNameRule)
{
    EditorRig rig;
    rig.editor->openPlanetCreation();
    QLineEdit *name = rig.editor->nameField3();
    QPushButton *create = rig.editor->createButton3();
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_FALSE(create->isEnabled());

    // Spaces and tabs alone are no name, but a newline counts as one. A rule built on
    // QString::trimmed would fail the "\n" case, since trimmed drops newlines as well.
    const struct {
        QString text;
        bool enabled;
    } cases[] = {{" ", false}, {"\t", false}, {" \t ", false}, {"a", true}, {"\n", true}, {"  a ", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        name->clear();
        name->insert(c.text); // an edit, as typing or pasting is
        EXPECT_EQ(create->isEnabled(), c.enabled);
    }
    // Deleting the last character by keyboard disables it again.
    name->clear();
    QTest::keyClicks(name, "b");
    EXPECT_TRUE(create->isEnabled());
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_FALSE(create->isEnabled());
}

TEST(CreationSheet, CreateAppendsANewPlanetAndItsSphere)
{
    EditorRig rig;
    // The identifier is the second of creation, so clock readings taken before and after the sheet
    // must enclose it.
    const std::uint64_t before = core::Totalsecs();
    rig.editor->openPlanetCreation();
    ASSERT_TRUE(rig.editor->planetAddSheet());
    EXPECT_TRUE(rig.editor->planetAddSheet()->isVisible());
    // The snapshot is taken on opening, before there is anything to create.
    EXPECT_EQ(rig.log, QStringList{"save"});

    // Typed with the keyboard, Return presses Create; blanks are kept.
    QTest::keyClicks(rig.editor->nameField3(), " Mars ");
    QTest::keyClick(rig.editor->nameField3(), Qt::Key_Return);
    const std::uint64_t after = core::Totalsecs();

    ASSERT_EQ(rig.editor->planetArray().size(), 1);
    const planets::planetRecord &p = rig.editor->planetArray().first();
    const std::uint64_t id = p.tsecs().toULongLong();
    EXPECT_GE(id, before);
    EXPECT_LE(id, after);
    EXPECT_EQ(p.name(), " Mars ");
    // A new planet starts shown (state "1"), at the origin and with radius 24. These are kept as
    // text, while the scene log below has them as numbers with one decimal.
    const QStringList texts = {p.state(),  p.styleindex(), p.surfaceindex(), p.xvalue(),
                               p.yvalue(), p.zvalue(),     p.radius()};
    EXPECT_EQ(texts, (QStringList{"1", "0", "0", "0", "0", "0", "24"}));
    EXPECT_EQ(p.color(), (image::RGBColor{0, 0, 1, 1}));
    for (auto k : {planets::planetRecord::Value1, planets::planetRecord::Value2, planets::planetRecord::Value3,
                   planets::planetRecord::Value4, planets::planetRecord::Value5})
        EXPECT_EQ(p.text(k), "0");

    EXPECT_FALSE(rig.editor->planetAddSheet()->isVisible());
    // Reload, restore, then the export check; no row selected by the editor.
    EXPECT_EQ(rig.log, (QStringList{"save", "reload", "load"}));
    EXPECT_TRUE(rig.exportFollowsList());
    EXPECT_EQ(rig.scene.log, QStringList{"create " + p.tsecs() + " 0.0 0.0 0.0 24.0"});
}

TEST(CreationSheet, CancelAndEscapeAddNothingAndGiveTheSnapshotBack)
{
    EditorRig rig;
    rig.editor->openPlanetCreation();
    QTest::keyClicks(rig.editor->nameField3(), "Venus");
    QTest::mouseClick(rig.editor->cancelButton3(), Qt::LeftButton);
    rig.editor->openPlanetCreation();
    // The "Venus" typed before Cancel must not come back when the sheet opens again.
    EXPECT_TRUE(rig.editor->nameField3()->text().isEmpty());
    QTest::keyClick(rig.editor->nameField3(), Qt::Key_Escape);

    EXPECT_TRUE(rig.editor->planetArray().isEmpty());
    // Cancel and Escape each add one save and load pair. There is no reload, because the list has
    // not changed.
    EXPECT_EQ(rig.log, (QStringList{"save", "load", "save", "load"}));
    EXPECT_TRUE(rig.scene.log.isEmpty());
    EXPECT_FALSE(rig.editor->planetAddSheet()->isVisible());
}

TEST(CreationSheet, ReopenedWithinHalfASecondKeepsItsContent)
{
    EditorRig rig;
    rig.editor->openPlanetCreation();
    rig.editor->cancel3Clicked();
    rig.editor->openPlanetCreation(); // before the first sheet's content is detached
    // Remembered before the wait, to show afterwards that the late clean-up of the first sheet
    // neither replaced the second nor took its content away.
    QDialog *second = rig.editor->planetAddSheet();
    // Longer than the half second after which a closed sheet's content is detached, so that step
    // has run by the time of the checks.
    QTest::qWait(700);
    ASSERT_TRUE(rig.editor->planetAddSheet());
    EXPECT_EQ(rig.editor->planetAddSheet(), second);
    EXPECT_TRUE(second->isAncestorOf(rig.editor->accessoryView3()));
    EXPECT_TRUE(rig.editor->nameField3()->isVisible());

    // After a full close the content survives the sheet's window and works again.
    rig.editor->cancel3Clicked();
    QTest::qWait(700);
    rig.editor->openPlanetCreation();
    QTest::qWait(50);
    // The helper opens the sheet again although it is already open. One planet in the list shows
    // that the second call does no harm.
    rig.createThroughSheet("Io");
    ASSERT_EQ(rig.editor->planetArray().size(), 1);
    EXPECT_EQ(rig.editor->planetArray().first().name(), "Io");
}

TEST(CreationSheet, PlanetsCreatedInOneSecondGetDistinctIdentifiers)
{
    EditorRig rig;
    // The three creations normally fall within one second, so identifiers taken straight from the
    // clock would collide.
    for (const char *n : {"a", "b", "c"})
        rig.createThroughSheet(n);
    const planets::PlanetList &list = rig.editor->planetArray();
    ASSERT_EQ(list.size(), 3);
    EXPECT_NE(list[0].tsecs(), list[1].tsecs());
    EXPECT_NE(list[1].tsecs(), list[2].tsecs());
    EXPECT_NE(list[0].tsecs(), list[2].tsecs());

    // The rule itself: the present second unless taken, else past the largest.
    auto planet = [](const char *id) { return planets::planetRecord::newPlanet(id, "p"); };
    EXPECT_EQ(PlanetEditor::newIdentifier({}, 1700000000), "1700000000");
    EXPECT_EQ(PlanetEditor::newIdentifier({planet("1699999999")}, 1700000000), "1700000000");
    // The present second is taken, so the largest identifier decides: 1700000005 gives 1700000006,
    // and the free numbers from 1700000001 on are passed over.
    EXPECT_EQ(PlanetEditor::newIdentifier({planet("1700000000"), planet("1700000005")}, 1700000000), "1700000006");
    // An identifier that is not a number does not disturb the search for the largest: 1700000000
    // still gives 1700000001.
    EXPECT_EQ(PlanetEditor::newIdentifier({planet("x"), planet("1700000000")}, 1700000000), "1700000001");
}

TEST(Deletion, ConfirmedDeletionRemovesTheSelectedPlanet)
{
    EditorRig rig;
    rig.createThroughSheet("One");
    // The alert has to show this name as it stands, so its placeholders must not be filled in when
    // the name is put into the message.
    rig.createThroughSheet("%@ %1 %s"); // a name that looks like a format
    rig.log.clear();
    rig.scene.log.clear();
    // Enabled by hand, so that finding it disabled at the end is the work of the deletion.
    rig.deleteButton->setEnabled(true);
    rig.selected = 1;
    // Read now, because the record is gone from the list by the time the scene log is compared.
    const QString id = rig.editor->planetArray().at(1).tsecs();

    rig.editor->deletPlanet1();
    ui::Alert *box = rig.openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->messageText(), bundle::fillFormat(bundle::localizedString("deletePlanetMsg"), {"%@ %1 %s"}));
    EXPECT_EQ(rig.log, QStringList{"save"});
    // While the alert is open nothing has been deleted; the removal waits for the answer.
    EXPECT_EQ(rig.editor->planetArray().size(), 2);

    rig.answerAlert(0);
    ASSERT_EQ(rig.editor->planetArray().size(), 1);
    EXPECT_EQ(rig.editor->planetArray().first().name(), "One");
    EXPECT_EQ(rig.scene.log, QStringList{"delete " + id});
    EXPECT_EQ(rig.log, (QStringList{"save", "reload", "load"}));
    EXPECT_TRUE(rig.exportFollowsList());
    EXPECT_FALSE(rig.deleteButton->isEnabled());
}

TEST(Deletion, CancelledAlertOnlyGivesTheSnapshotBack)
{
    EditorRig rig;
    rig.createThroughSheet("One");
    rig.log.clear();
    rig.scene.log.clear();
    rig.selected = 0;
    rig.editor->deletPlanet1();
    rig.answerAlert(1);
    EXPECT_EQ(rig.editor->planetArray().size(), 1);
    // No reload and no scene call: cancelling ends with the snapshot being loaded.
    EXPECT_EQ(rig.log, (QStringList{"save", "load"}));
    EXPECT_TRUE(rig.scene.log.isEmpty());
}

TEST(Deletion, WithoutConfirmationOrWithoutSelection)
{
    EditorRig rig;
    rig.createThroughSheet("One");
    rig.createThroughSheet("Two");
    rig.log.clear();
    rig.scene.log.clear();

    // No row, or a row past the list: nothing at all.
    for (int row : {-1, 2, 99}) {
        rig.selected = row;
        rig.editor->deletPlanet1();
        EXPECT_EQ(rig.openAlert(), nullptr);
    }
    EXPECT_TRUE(rig.log.isEmpty());

    rig.deleteWithoutConfirmation = true;
    rig.selected = 0;
    const QString id = rig.editor->planetArray().at(0).tsecs();
    rig.editor->deletPlanet1();
    EXPECT_EQ(rig.openAlert(), nullptr);
    ASSERT_EQ(rig.editor->planetArray().size(), 1);
    EXPECT_EQ(rig.editor->planetArray().first().name(), "Two");
    EXPECT_EQ(rig.log, QStringList{"reload"}); // no snapshot taken, none restored
    EXPECT_EQ(rig.scene.log, QStringList{"delete " + id});
}

TEST(NewSystem, ConfirmedNewEmptiesTheSystemAndResetsCameraAndLight)
{
    EditorRig rig;
    rig.createThroughSheet("One");
    rig.createThroughSheet("Two");
    // Both identifiers are kept before the list is emptied, to name the expected delete calls.
    const QString a = rig.editor->planetArray().at(0).tsecs(), b = rig.editor->planetArray().at(1).tsecs();
    auto &pop = rig.editor->popovers();
    // Light, camera and buttons are all moved off their defaults first; otherwise the checks after
    // the reset could pass without one.
    pop.xField4()->setText("7");
    pop.xfovField5()->setText("60");
    pop.orthoButton5()->setChecked(false);
    pop.setLightColor(image::RGBColor{1, 0, 0, 1});
    rig.deleteButton->setEnabled(true);
    rig.allButton->setEnabled(true);
    rig.allButton->setChecked(false);
    rig.log.clear();
    rig.scene.log.clear();

    rig.editor->createNewSystem1();
    ASSERT_NE(rig.openAlert(), nullptr);
    EXPECT_EQ(rig.log, QStringList{"save"});
    rig.answerAlert(0);

    EXPECT_TRUE(rig.editor->planetArray().isEmpty());
    // The order matters here: planets leave the scene in list order, then the camera, the light's
    // position and its colour are reset.
    EXPECT_EQ(rig.scene.log,
              (QStringList{"delete " + a, "delete " + b, "camera", "light 0.0 0.0 100.0", "lightColor"}));
    EXPECT_EQ(rig.log, (QStringList{"save", "reload", "load", "title Orrery"}));
    EXPECT_TRUE(rig.exportFollowsList());
    EXPECT_FALSE(rig.deleteButton->isEnabled());
    // With no planets left the button has nothing to act on, yet it goes back to checked, the
    // state that stands for showing all.
    EXPECT_FALSE(rig.allButton->isEnabled());
    EXPECT_TRUE(rig.allButton->isChecked());
    EXPECT_EQ(pop.xField4()->text(), "0.000000");
    EXPECT_EQ(pop.zField4()->text(), "100.000000");
    EXPECT_EQ(pop.xfovField5()->text(), "45.0");
    EXPECT_EQ(pop.zField5()->text(), "500.000000");
    EXPECT_TRUE(pop.orthoButton5()->isChecked());
    EXPECT_EQ(pop.lightColor(), image::RGBColor::white());
    EXPECT_EQ(rig.scene.lightColor, image::RGBColor::white());
    EXPECT_EQ(rig.scene.lastCamera.z, 500);
}

TEST(NewSystem, CancelledOrWithoutConfirmation)
{
    EditorRig rig;
    rig.createThroughSheet("One");
    rig.log.clear();
    rig.scene.log.clear();
    rig.editor->createNewSystem1();
    rig.answerAlert(1);
    EXPECT_EQ(rig.editor->planetArray().size(), 1);
    EXPECT_EQ(rig.log, (QStringList{"save", "load"}));
    EXPECT_TRUE(rig.scene.log.isEmpty());

    // With the option on, even an empty system is reset, with no alert and no snapshot.
    rig.newSystemWithoutConfirmation = true;
    // This first run removes "One", so the run after the logs are cleared starts from an empty
    // system.
    rig.editor->createNewSystem1();
    rig.log.clear();
    rig.scene.log.clear();
    rig.editor->createNewSystem1();
    EXPECT_EQ(rig.openAlert(), nullptr);
    EXPECT_EQ(rig.log, (QStringList{"reload", "title Orrery"}));
    // No delete lines, as there was no planet, but camera and light are reset all the same.
    EXPECT_EQ(rig.scene.log, (QStringList{"camera", "light 0.0 0.0 100.0", "lightColor"}));
}

TEST(ShowOrHideAll, EveryRecordTakesTheButtonsNewState)
{
    EditorRig rig;
    for (const char *n : {"a", "b", "c"})
        rig.createThroughSheet(n);
    rig.log.clear();
    rig.scene.log.clear();
    rig.allButton->setEnabled(true);
    rig.allButton->setChecked(true);
    // Enabled while planets are shown, so that the check after hiding them has something to turn
    // off.
    rig.fileExport.setEnabled(true);

    // The click just toggles the button, as the rig connects no command to it. all1Clicked then
    // reads the new state; the exact scene log below would show doubled lines if the click ran it
    // too.
    QTest::mouseClick(rig.allButton.get(), Qt::LeftButton); // now off: hide all
    rig.editor->all1Clicked();
    for (const planets::planetRecord &p : rig.editor->planetArray())
        EXPECT_EQ(p.state(), "0");
    QStringList expected;
    // One status call for each planet, in list order, with "0" for hidden.
    for (const planets::planetRecord &p : rig.editor->planetArray())
        expected << "status " + p.tsecs() + " 0";
    EXPECT_EQ(rig.scene.log, expected);
    EXPECT_FALSE(rig.fileExport.isEnabled()); // checked again once all are hidden

    rig.allButton->setChecked(true);
    rig.editor->all1Clicked();
    for (const planets::planetRecord &p : rig.editor->planetArray())
        EXPECT_EQ(p.state(), "1");

    // An empty list only re-checks the export controls.
    rig.newSystemWithoutConfirmation = true;
    rig.editor->createNewSystem1();
    rig.log.clear();
    // Set against the empty list on purpose: all1Clicked must disable Export again, and the empty
    // log shows that it does so without a reload.
    rig.fileExport.setEnabled(true);
    rig.editor->all1Clicked();
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_FALSE(rig.fileExport.isEnabled());
}

TEST(StatusLabel, HideStatusHidesTheLabel)
{
    EditorRig rig;
    // A child added to a window that is already visible stays hidden until show is called. Without
    // this line the check would pass even if hideStatus1 did nothing.
    rig.statusLabel->show();
    rig.editor->hideStatus1();
    EXPECT_FALSE(rig.statusLabel->isVisible());
}

} // namespace
