#include "Settings_fixture.h"

#include "app/AppDelegate.h"
#include "core/helpers/SharedHelpers.h"
#include "core/settings/SettingsStore.h"
#include "shell/IntroductionWindow.h"
#include "shell/PreferencesView.h"

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

using settingsdb::exec;
using settingsdb::query;

namespace {

class Delegate : public app::AppDelegate {
public:
    void terminate() override {}
};

QString stored(const QString &file, const QString &table, const QString &field)
{
    return query(core::filePathA("Orrery") + "/" + file,
                 QStringLiteral("SELECT value FROM %1 WHERE field='%2'").arg(table, field))
        .value(0)
        .value(0);
}

// Stores a value before the program starts, creating the file first.
void storeBeforeLaunch(int file, const QString &table, const QString &field, const QString &value)
{
    QDir().mkpath(core::filePathA("Orrery"));
    core::SettingsStore store("Orrery", {});
    store.openCreateDB0();
    store.openCreateDB1();
    store.openCreateDB2();
    const QString path = core::filePathA("Orrery") + QStringLiteral("/Data%1.data").arg(file);
    exec(path, QStringLiteral("UPDATE %1 SET value='%2' WHERE field='%3'").arg(table, value, field));
}

} // namespace

TEST(SettingsLaunch, TheStoredOptionsDecideTheTourAndThePlacement)
{
    storeBeforeLaunch(2, "General", "Value02", "1");
    storeBeforeLaunch(0, "Windows", "Width0", "700");
    storeBeforeLaunch(0, "Windows", "Height0", "720");
    storeBeforeLaunch(0, "Windows", "Left0", "40");
    storeBeforeLaunch(0, "Windows", "Top0", "60");
    Delegate d;
    d.start({});
    EXPECT_FALSE(d.introductionWindow()->isVisible());
    EXPECT_FALSE(d.introductionWindowOpen);
    EXPECT_TRUE(d.accessoryView1p()->generalCheckbox(2)->isChecked());
    EXPECT_EQ(d.accessoryView1p()->tabView1p()->currentIndex(), 0);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(d.window()->frameGeometry(), QRect(40, screen.bottom() + 1 - 60 - 720, 700, 720));
    EXPECT_EQ(d.settings().preferenceArray.size(), 99);
}

TEST(SettingsLaunch, TheTourBoxStoresHideIntroductionAtOnce)
{
    Delegate d;
    d.start({});
    QCheckBox *box = d.introductionWindow()->noshowButton7;
    ASSERT_TRUE(d.introductionWindow()->isVisible());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(d.accessoryView1p()->generalCheckbox(2)->isChecked());
    EXPECT_EQ(stored("Data2.data", "General", "Value02"), "1");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_FALSE(d.settings().hideIntroductionAtLaunch());
    EXPECT_EQ(stored("Data2.data", "General", "Value02"), "0");
}

TEST(SettingsLaunch, TheTourBoxActsWhileThePreferenceSheetIsOpen)
{
    Delegate d;
    d.start({});
    d.preferencesApp();
    QCheckBox *box = d.introductionWindow()->noshowButton7;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    // The sheet's own box follows at once, and its Save stores the same state again.
    EXPECT_TRUE(d.accessoryView1p()->generalCheckbox(2)->isChecked());
    EXPECT_EQ(stored("Data2.data", "General", "Value02"), "1");
    d.accessoryView1p()->saveButton1p()->click();
    EXPECT_EQ(stored("Data2.data", "General", "Value02"), "1");
}

TEST(SettingsLaunch, ClosingTheMainWindowStoresItsFrame)
{
    Delegate d;
    d.start({});
    QWidget *w = d.window();
    w->move(33, 44);
    QTest::qWait(20);
    const QRect frame = w->frameGeometry();
    w->close();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(stored("Data0.data", "Windows", "Left0"), QString::number(frame.x()));
    EXPECT_EQ(stored("Data0.data", "Windows", "Top0"), QString::number(screen.bottom() + 1 - frame.bottom() - 1));
    EXPECT_EQ(stored("Data0.data", "Windows", "Width0"), QString::number(frame.width()));
}
