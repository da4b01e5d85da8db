// The Scene menu through the real menu bar: the axes item, the six backdrop
// items with exactly one mark, and the nine items that hand over to another
// area's command.
#include "app/AppDelegate.h"
#include "core/settings/SettingsStore.h"
#include "planets/PlanetEditor.h"
#include "scene/screenView.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/SceneMenu.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"
#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The backdrop item names of indices 0 to 5.
QList<QAction *> backdropItems(const shell::Menus &m)
{
    return {m.sceneColorTransparent, m.sceneColorWhite, m.sceneColorBlack,
            m.sceneColorDNB,         m.sceneColorDDNB,  m.sceneColorDDDNB};
}

QString marks(const shell::Menus &m)
{
    QString out;
    for (QAction *a : backdropItems(m))
        out += a->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
    return out;
}

} // namespace

TEST(SceneMenu, BackdropSequencesLeaveExactlyTheLastChoiceMarked)
{
    const struct {
        QList<int> choices; // indices of the items chosen, in order
        int backdrop;
        const char *marks;
    } cases[] = {
        {{}, 0, "x....."},     {{1}, 1, ".x...."},       {{1, 2}, 2, "..x..."},
        {{5, 5}, 5, ".....x"}, {{3, 4, 0}, 0, "x....."}, {{2, 1, 4}, 4, "....x."},
    };
    for (const auto &c : cases) {
        app::AppDelegate d;
        d.start({});
        for (int index : c.choices)
            backdropItems(d.menus())[index]->trigger();
        EXPECT_EQ(marks(d.menus()), QLatin1String(c.marks)) << c.marks;
        EXPECT_EQ(d.sceneMenu().currentBackground(), c.backdrop) << c.marks;
        EXPECT_EQ(d.screenview()->currentColor(), c.backdrop) << c.marks;
    }
}

TEST(SceneMenu, HideAxesTogglesTheArrowsAndTheMarkAndNewLeavesThem)
{
    app::AppDelegate d;
    d.start({});
    shell::Menus &m = d.menus();
    ASSERT_TRUE(d.screenview()->axesShown());
    EXPECT_FALSE(m.sceneHideaxes->isChecked());

    m.sceneHideaxes->trigger();
    EXPECT_TRUE(m.sceneHideaxes->isChecked());
    EXPECT_FALSE(d.screenview()->axesShown());
    EXPECT_TRUE(d.sceneMenu().axesHiden());

    // A new system keeps the axes as they are.
    d.settings().setOption(core::GeneralOption::NewSystemWithoutConfirmation, true);
    m.fileNew->trigger();
    EXPECT_FALSE(d.screenview()->axesShown());
    EXPECT_TRUE(m.sceneHideaxes->isChecked());

    m.sceneHideaxes->trigger();
    EXPECT_FALSE(m.sceneHideaxes->isChecked());
    EXPECT_TRUE(d.screenview()->axesShown());
    EXPECT_FALSE(d.sceneMenu().axesHiden());
}

TEST(MenuForwarding, EachItemStartsItsCommandAndADisabledItemDoesNothing)
{
    app::AppDelegate d;
    d.start({});
    shell::Menus &m = d.menus();
    QWidget *w = d.window();

    // Each of these opens a sheet or alert of its command on the window.
    const struct {
        QAction *item;
        const char *name;
    } sheets[] = {
        {m.appPreferences, "Preferences"},
        {m.planetCreate, "Create"},
        {m.helpUserguide, "User Guide"},
        {m.helpSupport, "Support"},
    };
    for (const auto &s : sheets) {
        ASSERT_EQ(ui::attachedSheet(w), nullptr) << s.name;
        s.item->trigger();
        QDialog *sheet = ui::attachedSheet(w);
        ASSERT_NE(sheet, nullptr) << s.name;
        EXPECT_FALSE(m.appPreferences->isEnabled()) << s.name; // the snapshot is taken
        sheet->reject();
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui::attachedSheet(w) == nullptr; }, 2000)) << s.name;
        EXPECT_TRUE(m.appPreferences->isEnabled()) << s.name;
    }

    // A disabled item cannot be chosen: nothing opens.
    m.planetCreate->setEnabled(false);
    m.planetCreate->trigger();
    EXPECT_EQ(ui::attachedSheet(w), nullptr);
    m.planetCreate->setEnabled(true);

    // Delete with nothing selected starts nothing; Export is off with no planet.
    EXPECT_FALSE(m.fileExport->isEnabled());
    m.fileExport->trigger();
    EXPECT_EQ(ui::attachedSheet(w), nullptr);
}
