// The Help commands with a recorded opener in place of the browser.
#include "platform/bundle/Bundle.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"
#include "shell/HelpCommands.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Wires the commands to real menus and a real menu status, with a list in place of the browser.
// Members are built in the order written and destroyed in reverse: status needs menus, and help
// stays last because its callbacks reach status and opened through this.
struct Rig {
    QWidget window;
    shell::Menus menus{QStringLiteral("Orrery")};
    shell::MenuStatus status{menus};
    QList<QUrl> opened;
    shell::HelpCommands help{shell::HelpCommands::Links{&window, [this] { return status.saveMenuStatus(); },
                                                        [this] { status.loadMenuStatus(); },
                                                        [this](const QUrl &url) {
                                                            // Reports success without starting a browser; the
                                                            // tests read the address from the list.
                                                            opened << url;
                                                            return true;
                                                        }}};
    Rig()
    {
        menus.makeNSMenu(QStringLiteral("Orrery"));
        window.resize(800, 600);
        window.show();
    }
    // Null both when no sheet hangs on the window and when the sheet there is not an alert, since
    // qobject_cast yields null either way.
    ui::Alert *alert() { return qobject_cast<ui::Alert *>(ui::attachedSheet(&window)); }
    // One "1" or "0" per slot, in slot order. An empty slot counts as "0" instead of being
    // skipped, so positions hold and the list can be compared entry by entry with menuArray().
    QStringList enabled()
    {
        QStringList out;
        for (const auto &item : status.slotItems())
            out << (item && item->isEnabled() ? "1" : "0");
        return out;
    }
};

} // namespace

TEST(HelpCommands, EachCommandAsksAndYesOpensItsPageOnceWhileCancelOpensNothing)
{
    const struct {
        void (shell::HelpCommands::*command)();
        const char *message;
        const char *page;
    } commands[] = {
        {&shell::HelpCommands::userguideHelp, "access userguide", shell::HelpCommands::kUserGuidePage},
        {&shell::HelpCommands::supportHelp, "access website", shell::HelpCommands::kSupportPage},
    };
    for (const auto &c : commands) {
        // 1001 is the code of Cancel, 1000 that of Yes. Each answer gets a Rig of its own, so
        // opened starts empty and no snapshot is left from the run before.
        for (int answer : {1001, 1000}) {
            Rig rig;
            rig.menus.fileSave->setEnabled(false); // one item off, kept by the restore
            // Read before the command runs, because the command saves the menu status and turns
            // items off.
            const QStringList before = rig.enabled();
            (rig.help.*c.command)();
            // The command returns while the alert is still up, which lets the test inspect it and
            // press a button itself.
            ui::Alert *alert = rig.alert();
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->alertStyle(), ui::Alert::Style::Warning);
            EXPECT_EQ(alert->messageText(), bundle::localizedString(QLatin1String(c.message)));
            EXPECT_EQ(alert->buttonForReturn(1000)->text(), bundle::localizedString("yes"));
            EXPECT_EQ(alert->buttonForReturn(1001)->text(), bundle::localizedString("cancel"));
            // While it is up, the snapshot's items are off.
            EXPECT_EQ(rig.status.menuArray(), before);
            EXPECT_FALSE(rig.menus.appPreferences->isEnabled());
            EXPECT_FALSE(rig.menus.helpUserguide->isEnabled());
            EXPECT_FALSE(rig.menus.helpSupport->isEnabled());

            QTest::mouseClick(alert->buttonForReturn(answer), Qt::LeftButton);
            // The sheet may leave the window only after further events, so this polls for up to
            // 2000 ms. The alert pointer is not used from here on.
            EXPECT_TRUE(QTest::qWaitFor([&] { return rig.alert() == nullptr; }, 2000));
            EXPECT_EQ(rig.enabled(), before);
            // Restoring uses up the snapshot, so an empty array means no saved status is pending.
            EXPECT_TRUE(rig.status.menuArray().isEmpty());
            if (answer == 1001) {
                EXPECT_TRUE(rig.opened.isEmpty());
            } else {
                // Stops the test unless exactly one page was opened, as first() needs a list that
                // is not empty.
                ASSERT_EQ(rig.opened.size(), 1);
                EXPECT_EQ(rig.opened.first(), shell::HelpCommands::pageAddress(c.page));
                EXPECT_TRUE(rig.opened.first().isLocalFile());
                EXPECT_TRUE(QFile::exists(rig.opened.first().toLocalFile()));
            }
        }
    }
}

TEST(HelpCommands, AMissingPageOpensNothingAndTheMenusComeBack)
{
    // With an empty folder as the resource folder, the page's file cannot be found.
    QTemporaryDir empty;
    bundle::setResourceFolder(empty.path());
    {
        Rig rig;
        const QStringList before = rig.enabled();
        rig.help.userguideHelp();
        ASSERT_NE(rig.alert(), nullptr);
        QTest::mouseClick(rig.alert()->buttonForReturn(1000), Qt::LeftButton);
        // Read straight after the click with no wait, so the items must be back by the time
        // mouseClick returns.
        EXPECT_TRUE(rig.opened.isEmpty());
        EXPECT_EQ(rig.enabled(), before);
    }
    // The folder is shared by the whole process and the page test below reads it, so the override
    // must not outlast this test.
    bundle::setResourceFolder(QString());
}

// Every link and picture of the shipped pages names a file that ships too,
// or an address outside them; every picture has a text for screen readers.
TEST(HelpPages, EveryLinkAndPictureResolvesToAShippedFile)
{
    const QString folder = bundle::resourceFolder() + QStringLiteral("/help");
    const QStringList pages = QDir(folder).entryList({QStringLiteral("*.html")});
    ASSERT_TRUE(pages.contains(QStringLiteral("user-guide.html")));
    ASSERT_TRUE(pages.contains(QStringLiteral("support.html")));
    // Captures the value between double quotes. The raw string needs its own delimiter, re,
    // because the pattern contains a parenthesis followed by a quote, which would end a plain raw
    // string early.
    const QRegularExpression ref(QStringLiteral(R"re((?:href|src)\s*=\s*"([^"]*)")re"));
    // The leading white space keeps attributes such as data-id from counting as an anchor.
    const QRegularExpression id(QStringLiteral(R"re(\sid\s*=\s*"([^"]*)")re"));
    const QRegularExpression img(QStringLiteral(R"re(<img\b[^>]*>)re"));
    for (const QString &page : pages) {
        QFile file(folder + QLatin1Char('/') + page);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page.toStdString();
        const QString html = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\""))) << page.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("<title>"))) << page.toStdString();
        for (auto it = img.globalMatch(html); it.hasNext();)
            EXPECT_TRUE(it.next().captured(0).contains(QStringLiteral("alt=\""))) << page.toStdString();
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_FALSE(target.isEmpty()) << page.toStdString();
            if (target.startsWith(QLatin1String("http")) || target.startsWith(QLatin1String("mailto:")))
                continue;
            // "support.html#contact" splits into "support.html" and "contact". "#contact" gives an
            // empty file name, which means the page itself; a target without "#" gives an empty
            // anchor, and then only the file is checked.
            const QString fileName = target.section(QLatin1Char('#'), 0, 0);
            const QString anchor = target.section(QLatin1Char('#'), 1);
            const QString targetPage = fileName.isEmpty() ? page : fileName;
            EXPECT_FALSE(fileName.contains(QLatin1Char('/'))) << target.toStdString();
            EXPECT_TRUE(QFile::exists(folder + QLatin1Char('/') + targetPage))
                << page.toStdString() << " -> " << target.toStdString();
            if (!anchor.isEmpty()) {
                QFile other(folder + QLatin1Char('/') + targetPage);
                ASSERT_TRUE(other.open(QIODevice::ReadOnly));
                bool found = false;
                const QString otherHtml = QString::fromUtf8(other.readAll());
                for (auto ids = id.globalMatch(otherHtml); ids.hasNext() && !found;)
                    found = ids.next().captured(1) == anchor;
                EXPECT_TRUE(found) << page.toStdString() << " -> " << target.toStdString();
            }
        }
    }
}
