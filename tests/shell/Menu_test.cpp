/*
 * Exercises a real menu bar and the snapshot that disables part of it while a command runs. The
 * first tests build a Menus and hold its row table against the objects, titles, shortcuts and
 * marks found in the bar. The rest share a fixture that puts a MenuStatus over a fresh Menus:
 * saveMenuStatus() records the enabled state of its slots and disables them, and loadMenuStatus()
 * gives the states back and drops the record. A save is thus good for one restore, and a second
 * save is refused until that restore has happened. State maps of the whole bar, taken before and
 * after, show that nothing else moved.
 */
#include "platform/bundle/Bundle.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <gtest/gtest.h>

using shell::Menus;
using shell::MenuStatus;

namespace {

const QString kApp = QStringLiteral("Orrery");

// Every item of the menu bar, outlets or not.
QList<QAction *> allItems(const Menus &m)
{
    // The search is recursive, so items inside submenus count, and so do the actions that stand
    // for the menus themselves. It finds only actions owned by the bar or by something below it.
    return m.menuBar()->findChildren<QAction *>();
}

} // namespace

TEST(Menus, SixMenusAndSixtySixItemsEachReachableByItsOutletName)
{
    Menus m(kApp);
    // 72 rows are 6 menus and 66 items; the counts at the end split the same total, so a row that
    // changed kind shows even when the total holds.
    ASSERT_EQ(Menus::rows().size(), 72);
    int menus = 0, items = 0;
    QSet<QString> names;
    for (const Menus::Row &row : Menus::rows()) {
        const QString outlet = QLatin1String(row.outlet);
        EXPECT_FALSE(names.contains(outlet)) << row.outlet;
        names.insert(outlet);
        // The menu lookup comes first, and a name it finds must be a top-level menu: its action
        // has to sit directly in the bar, which a submenu's would not.
        if (QMenu *menu = m.menuNamed(outlet)) {
            ++menus;
            EXPECT_TRUE(m.menuBar()->actions().contains(menu->menuAction())) << row.outlet;
        } else if (m.actionNamed(outlet)) {
            ++items;
        } else {
            ADD_FAILURE() << "no menu or item for " << row.outlet;
        }
    }
    EXPECT_EQ(menus, 6);
    EXPECT_EQ(items, 66);
    // The members are the same objects the names find.
    EXPECT_EQ(m.actionNamed("fileExport"), m.fileExport);
    EXPECT_EQ(m.actionNamed("sceneColorDDDNB"), m.sceneColorDDDNB);
    EXPECT_EQ(m.menuNamed("helpMenu"), m.helpMenu);
    // The application menu comes first and carries the program's name.
    EXPECT_EQ(m.menuBar()->actions().first(), m.appMenu->menuAction());
    EXPECT_EQ(m.appMenu->title(), kApp);
}

TEST(Menus, KeysFollowTheRuleExceptTheIrregularOnes)
{
    // Exceptions keyed by the full outlet name. The keys are compared letter for letter, so an
    // entry can change only together with the menu row and the text table.
    const QHash<QString, QString> irregular = {
        {"appHideapp", "makeMenuAppHide"},
        {"editFindfind", "makeMenuEditFindFind"},
        {"editSpellcheckgrammar", "makeMenuEditSpellCheckgram"},
        {"editSubstsmartquotes", "makeMenuSubstSmartquo"},
        {"editSubstsmartdashes", "makeMenuSubstSmartdash"},
        {"editTransupper", "makeMenuEditTransformUpp"},
        {"sceneHideaxes", "makeMenuSceneHideAxes"},
        {"sceneColorTransparent", "makeMenuSceneColorTransparnet"},
        {"sceneColorDDDNB", "makeMenuSceneColorDarkDarkDarkNavyBlue"},
    };
    int irregularRows = 0;
    for (const Menus::Row &row : Menus::rows()) {
        QString outlet = QLatin1String(row.outlet);
        const QString key = QLatin1String(row.key);
        if (irregular.contains(outlet)) {
            EXPECT_EQ(key, irregular[outlet]);
        }
        // Menus drop their suffix before the rule applies: helpMenu becomes help and then
        // makeMenuHelp, while fileExport goes straight to makeMenuFileExport.
        if (outlet.endsWith("Menu"))
            outlet.chop(4);
        const QString rule = "makeMenu" + outlet.left(1).toUpper() + outlet.mid(1);
        if (key != rule)
            ++irregularRows;
        // Only the three application-menu formats take the program's name.
        EXPECT_EQ(row.format, key == "makeMenuAppAbout" || key == "makeMenuAppHide" || key == "makeMenuAppQuit")
            << row.key;
    }
    // The nine entries above are among these 29; the other 20 are only counted, so a new row that
    // departs from the rule changes this number.
    EXPECT_EQ(irregularRows, 29);
}

TEST(Menus, MakeNSMenuSetsEveryTitleFromTheTextTable)
{
    Menus m(kApp);
    m.makeNSMenu(kApp);
    for (const Menus::Row &row : Menus::rows()) {
        const QString outlet = QLatin1String(row.outlet);
        const QString text = m.menuNamed(outlet) ? m.menuNamed(outlet)->title() : m.actionNamed(outlet)->text();
        const QString expected = row.format ? bundle::fillFormat(bundle::localizedString(row.key), {kApp})
                                            : bundle::localizedString(row.key);
        EXPECT_EQ(text, expected) << row.outlet;
        EXPECT_FALSE(text.isEmpty()) << row.outlet;
        // A missing text would come back as its key on both sides of the equality above, so it
        // takes this comparison to expose it.
        EXPECT_NE(text, QLatin1String(row.key)) << "no text for " << row.key;
    }
    EXPECT_TRUE(m.appQuit->text().contains(kApp));
    EXPECT_FALSE(m.appQuit->text().contains("%@"));
    // Another name fills the formats just as well.
    m.makeNSMenu("Planetarium");
    // After the first call no "%@" is left in the titles, so refilling them in place would keep
    // the old name.
    EXPECT_TRUE(m.appAbout->text().contains("Planetarium"));
    EXPECT_TRUE(m.appHideapp->text().contains("Planetarium"));
}

TEST(Menus, KeyEquivalentsALinuxUserExpects)
{
    Menus m(kApp);
    const struct {
        QAction *item;
        const char *keys;
    } cases[] = {
        {m.fileNew, "Ctrl+N"},    {m.fileOpen, "Ctrl+O"},  {m.fileSave, "Ctrl+S"}, {m.fileSaveAs, "Ctrl+Shift+S"},
        {m.fileExport, "Ctrl+E"}, {m.filePrint, "Ctrl+P"}, {m.appQuit, "Ctrl+Q"},  {m.fileClose, "Ctrl+W"},
    };
    QHash<QString, QString> seen;
    for (QAction *a : allItems(m))
        if (!a->shortcut().isEmpty()) {
            const QString keys = a->shortcut().toString();
            // Qt treats a shortcut shared by two enabled actions as ambiguous and triggers
            // neither, so a sequence may occur only once in the bar.
            EXPECT_FALSE(seen.contains(keys)) << keys.toStdString() << " used twice";
            seen.insert(keys, a->objectName());
        }
    for (const auto &c : cases)
        EXPECT_EQ(c.item->shortcut(), QKeySequence(QString::fromLatin1(c.keys))) << c.item->objectName().toStdString();
    // F11 is the main window's own key; the item shows it.
    m.makeNSMenu(kApp);
    // Text after a tab is drawn in the shortcut column without binding a key, so this part of the
    // title does not compete with the window's F11.
    EXPECT_TRUE(m.windowFullscreen->text().endsWith("\tF11"));
}

TEST(Menus, ChoosingACheckableItemLeavesItsMarkToCode)
{
    Menus m(kApp);
    for (QAction *a : {m.sceneHideaxes, m.sceneColorWhite, m.sceneColorTransparent}) {
        const bool before = a->isChecked();
        // trigger() flips a checkable action by itself, as a click would; the mark is expected to
        // be back where it was once the call returns.
        a->trigger();
        EXPECT_EQ(a->isChecked(), before) << a->objectName().toStdString();
    }
    m.sceneColorWhite->setChecked(true);
    m.sceneColorTransparent->setChecked(true);
    // Not exclusive: code clears the others itself.
    EXPECT_TRUE(m.sceneColorWhite->isChecked());
}

// --- the menu status snapshot ------------------------------------------------

namespace {

// The status is built from the menus and so is declared after them. Each test gets a fresh pair,
// so no state carries over.
struct Snapshot : ::testing::Test {
    Menus m{kApp};
    MenuStatus status{m};

    QList<QAction *> snapshotItems() const
    {
        // fileExport fills two slots, so the 20 slots shrink to 19 distinct items here.
        QList<QAction *> out;
        for (const auto &p : status.slotItems())
            if (!out.contains(p.data()))
                out << p.data();
        return out;
    }
    // Maps each action in the bar to its enabled and checked flags. Two maps compare equal only if
    // no action changed, appeared or went away in between.
    QHash<QAction *, std::pair<bool, bool>> states() const
    {
        QHash<QAction *, std::pair<bool, bool>> out;
        for (QAction *a : allItems(m))
            out.insert(a, {a->isEnabled(), a->isChecked()});
        return out;
    }
};

} // namespace

TEST_F(Snapshot, CoversNineteenItemsInTwentySlotsWithExportTwice)
{
    // Order is part of the check, since later tests read menuArray() by slot number: fileSave is
    // slot 6, and fileExport is slots 8 and 16.
    const QStringList expected = {"appPreferences",  "helpSupport",
                                  "helpUserguide",   "fileNew",
                                  "fileOpen",        "fileClose",
                                  "fileSave",        "fileSaveAs",
                                  "fileExport",      "planetCreate",
                                  "planetDelete",    "sceneHideaxes",
                                  "sceneColors",     "sceneColorTransparent",
                                  "sceneColorWhite", "sceneColorBlack",
                                  "fileExport",      "sceneColorDNB",
                                  "sceneColorDDNB",  "sceneColorDDDNB"};
    QStringList names;
    for (const auto &p : status.slotItems()) {
        ASSERT_TRUE(p);
        names << p->objectName();
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(snapshotItems().size(), 19);
}

TEST_F(Snapshot, TakingRecordsAndDisablesOnlyItsItemsAndRestoringGivesThemBack)
{
    // A mixed starting state, with Export off and some marks on.
    m.fileExport->setEnabled(false);
    m.fileSave->setEnabled(false);
    m.sceneColorBlack->setChecked(true);
    m.sceneHideaxes->setChecked(true);
    const auto before = states();

    ASSERT_TRUE(status.saveMenuStatus());
    // Slot 16 repeats slot 8. Were Export on, recording and disabling one slot at a time would
    // read slot 16 as off, and a restore in slot order would end by switching Export off; all
    // slots have to be read before the first is disabled.
    QStringList expected(20, "1");
    expected[6] = "0";  // Save
    expected[8] = "0";  // Export
    expected[16] = "0"; // Export again
    EXPECT_EQ(status.menuArray(), expected);
    for (QAction *a : allItems(m)) {
        if (snapshotItems().contains(a))
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        else
            EXPECT_EQ(a->isEnabled(), before[a].first) << a->objectName().toStdString();
        // Marks are not part of the snapshot: they stay as they are through taking and restoring
        // alike.
        EXPECT_EQ(a->isChecked(), before[a].second) << a->objectName().toStdString();
    }

    status.loadMenuStatus();
    EXPECT_EQ(states(), before);
    EXPECT_TRUE(status.menuArray().isEmpty());
}

TEST_F(Snapshot, RestoreWithNoneWaitingChangesNothing)
{
    m.fileSave->setEnabled(false);
    auto before = states();
    // Before any snapshot.
    status.loadMenuStatus();
    EXPECT_EQ(states(), before);

    // After one was taken and used up, a second restore does not bring back
    // the earlier states.
    ASSERT_TRUE(status.saveMenuStatus());
    status.loadMenuStatus();
    // The used-up record held New on and Save off. Both are now the other way round, so a replay
    // would show in either.
    m.fileNew->setEnabled(false);
    m.fileSave->setEnabled(true);
    before = states();
    status.loadMenuStatus();
    EXPECT_EQ(states(), before);
}

TEST_F(Snapshot, ChangesWhileASnapshotWaitsAreOverwrittenByTheRestore)
{
    m.fileSave->setEnabled(false);
    ASSERT_TRUE(status.saveMenuStatus());
    // Save was recorded as off, so switching it on here is lost at the restore; planetDelete was
    // recorded as on and ends on either way.
    m.fileSave->setEnabled(true);
    m.planetDelete->setEnabled(true);
    status.loadMenuStatus();
    EXPECT_FALSE(m.fileSave->isEnabled());
    EXPECT_TRUE(m.planetDelete->isEnabled());
    // Work that changes an item after the restore keeps its state.
    m.fileSave->setEnabled(true);
    status.loadMenuStatus();
    EXPECT_TRUE(m.fileSave->isEnabled());
}

TEST_F(Snapshot, ASecondTakerIsRefusedWhileOneWaits)
{
    m.fileSave->setEnabled(false);
    const auto before = states();
    ASSERT_TRUE(status.saveMenuStatus());
    const QStringList taken = status.menuArray();
    // Everything of the snapshot is disabled now: a second record would
    // hold that, and the first command's restore would give it back.
    EXPECT_FALSE(status.saveMenuStatus());
    EXPECT_EQ(status.menuArray(), taken);
    status.loadMenuStatus();
    EXPECT_EQ(states(), before);
    // Used up: the next command may take it again.
    EXPECT_TRUE(status.saveMenuStatus());
    status.loadMenuStatus();
    EXPECT_EQ(states(), before);
}

TEST_F(Snapshot, AMissingItemReadsAsDisabledAndIgnoresChanges)
{
    // Deleting a QAction takes it out of its menu and its parent, so the bar will not delete it
    // again. The member is cleared because it would dangle.
    delete m.helpSupport;
    m.helpSupport = nullptr;
    ASSERT_TRUE(status.saveMenuStatus());
    // Slot 1 is helpSupport. Had the missing item been left out of the array, the "1" of
    // helpUserguide would have moved up to this place.
    EXPECT_EQ(status.menuArray()[1], "0");
    EXPECT_EQ(status.menuArray()[0], "1");
    status.loadMenuStatus();
    EXPECT_TRUE(m.appPreferences->isEnabled());
}
