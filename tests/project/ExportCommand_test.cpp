/*
 * Runs the picture export command from the format sheet through the save panel to the start of the
 * job, with each outside link replaced by a recorder. A test sets the stored options, calls
 * FileExport1(), presses a button in the sheet and then reads the recorded panel request and the
 * started job. The panel opens from a timer after the sheet has closed, so the tests wait for it.
 * Taking the menu snapshot comes first; a cancel in the sheet or the panel restores it, while an
 * accepted panel leaves that to the job.
 */
#include "project/ExportCommand.h"

#include "platform/files/FolderReplace.h"
#include "platform/ui/Alert.h"
#include "platform/ui/FileDialogs.h"
#include "support/Eventually.h"
#include "support/FolderLock.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The command with every link recorded and the panel delay cut short.
struct Rig {
    // The members stand in the order they are needed. The command comes last because its links
    // point at the window and the fields above it, and so it is also destroyed first. The scripted
    // panels are the current dialog service for as long as the Rig exists.
    QWidget window;
    ui::ScriptedFileDialogs panels;
    int storedFormat = 0;
    int compression = 85;
    bool includeByDefault = false;
    int backdrop = 0;
    QString folder = QStringLiteral("/tmp/pictures");
    int snapshots = 0, restores = 0;
    // One entry per started job: the format code and the full path. Nothing is written to disk.
    QList<QPair<int, QString>> started;
    project::ExportCommand command{links()};

    Rig()
    {
        window.resize(800, 600);
        // Even with no delay the panel comes from the event loop and not from inside the button's
        // click, which is why next() has to wait.
        command.setPanelDelay(std::chrono::milliseconds(0));
    }

    // The functions read the Rig's fields when they are called and not when the command is built,
    // so a test can change an option after constructing the Rig and before it opens the sheet.
    project::ExportLinks links()
    {
        project::ExportLinks l;
        l.window = &window;
        l.exportFormat = [this] { return storedFormat; };
        l.exportFolder = [this] { return folder; };
        l.compressionPercent = [this] { return compression; };
        l.includeBackgroundByDefault = [this] { return includeByDefault; };
        l.currentBackground = [this] { return backdrop; };
        l.saveMenuStatus = [this] {
            ++snapshots;
            return true;
        };
        l.loadMenuStatus = [this] { ++restores; };
        l.startExport = [this](int code, const QString &path) { started.append({code, path}); };
        return l;
    }

    void press(int returnCode)
    {
        ui::Alert *sheet = command.formatSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->buttonForReturn(returnCode)->click();
    }
    // Next in the format sheet, then wait for the save panel.
    void next()
    {
        // The count is taken before the click, so the wait is for one more panel whatever was
        // recorded before. With no answer queued, that panel is cancelled at once.
        const qsizetype before = panels.requests.size();
        press(ui::kAlertFirstButtonReturn);
        ASSERT_EVENTUALLY_EQ(panels.requests.size(), before + 1, 2000);
    }
};

TEST(ExportCommand, PreselectsTheStoredFormatOrPng)
{
    // Stored formats count from 1 and popup entries from 0, so 3 selects entry 2. Anything outside
    // 1 to 6, such as 0, 9 or -2, falls back to entry 4, which is PNG.
    const struct {
        int stored;
        int selection;
    } cases[] = {{0, 4}, {1, 0}, {3, 2}, {4, 3}, {6, 5}, {9, 4}, {-2, 4}};
    for (const auto &c : cases) {
        Rig rig;
        rig.storedFormat = c.stored;
        rig.command.FileExport1();
        EXPECT_EQ(rig.command.formatSelection(), c.selection) << c.stored;
        EXPECT_EQ(rig.command.exportPopup1()->currentIndex(), c.selection) << c.stored;
        EXPECT_EQ(rig.snapshots, 1);
        // Cancels the sheet, so that it is closed before the Rig that its links point to goes
        // away.
        rig.press(ui::kAlertSecondButtonReturn);
    }
}

TEST(ExportCommand, IncludeBoxFollowsTheBackdropAndTheOption)
{
    // The box can be used only with a backdrop other than 0, and it is checked only if the option
    // is also on. With backdrop 0 it stays off even when the option says on. The number of the
    // backdrop makes no further difference.
    const struct {
        int backdrop;
        bool byDefault;
        bool enabled, checked;
    } cases[] = {{0, true, false, false}, {0, false, false, false}, {1, true, true, true},
                 {3, false, true, false}, {5, true, true, true},    {2, false, true, false}};
    for (const auto &c : cases) {
        Rig rig;
        rig.backdrop = c.backdrop;
        rig.includeByDefault = c.byDefault;
        // Whatever the user left in it last time.
        rig.command.includeButton1()->setChecked(!c.checked);
        rig.command.FileExport1();
        EXPECT_EQ(rig.command.includeButton1()->isEnabled(), c.enabled) << c.backdrop << c.byDefault;
        EXPECT_EQ(rig.command.includeBackground(), c.checked) << c.backdrop << c.byDefault;
        rig.press(ui::kAlertSecondButtonReturn);
    }
}

TEST(ExportCommand, TheFormatSheetIsAnAlertWithTheAccessory)
{
    Rig rig;
    rig.command.FileExport1();
    ui::Alert *sheet = rig.command.formatSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->alertStyle(), ui::Alert::Style::Warning);
    EXPECT_EQ(sheet->buttons().size(), 2);
    EXPECT_TRUE(sheet->buttonForReturn(ui::kAlertFirstButtonReturn)->isDefault());
    EXPECT_EQ(sheet->accessoryView(), rig.command.accessoryView1());
    EXPECT_TRUE(rig.command.accessoryView1()->isAncestorOf(rig.command.exportPopup1()));
    const QComboBox *popup = rig.command.exportPopup1();
    ASSERT_EQ(popup->count(), 6);
    // The order matters beyond the display: an entry's position plus one is the format code that
    // the export receives.
    const char *names[] = {"BMP", "GIF", "JPEG", "JPEG 2000", "PNG", "TIFF"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(popup->itemText(i), QString::fromLatin1(names[i]));

    // Escape cancels: nothing opens and the menus come back; the accessory
    // is the command's again, ready for the next sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(rig.restores, 1);
    EXPECT_EQ(rig.command.formatSheet(), nullptr);
    EXPECT_EQ(rig.command.accessoryView1()->parentWidget(), nullptr);
    // Long enough for a panel with a delay of 0 to appear if the cancel had failed to hold it
    // back.
    QTest::qWait(20);
    EXPECT_TRUE(rig.panels.requests.isEmpty());
    EXPECT_TRUE(rig.started.isEmpty());
}

TEST(ExportCommand, AChoiceInThePopupOpensThatFormatsPanelAfterTheDelay)
{
    Rig rig;
    // The stored format preselects PNG, so a GIF panel at the end can only come from the choice
    // made in the popup.
    rig.storedFormat = 5;
    rig.command.setPanelDelay(std::chrono::milliseconds(150));
    rig.command.FileExport1();
    QComboBox *popup = rig.command.exportPopup1();
    popup->setCurrentIndex(1);
    // QComboBox emits activated() when a user picks an entry and not when the index is set by
    // code, so the signal is sent by hand.
    emit popup->activated(1);
    EXPECT_EQ(rig.command.formatSelection(), 1);
    // The answer has to be queued before the button is pressed, because the panel takes it as soon
    // as it opens.
    rig.panels.answer(rig.folder + "/pic");
    rig.press(ui::kAlertFirstButtonReturn);
    // Not at once: the panel waits for the sheet to be gone.
    QTest::qWait(40);
    EXPECT_TRUE(rig.panels.requests.isEmpty());
    EXPECT_EQ(rig.restores, 0);
    ASSERT_EVENTUALLY_EQ(rig.panels.requests.size(), 1, 2000);
    const ui::FileDialogRequest &r = rig.panels.requests.first();
    EXPECT_EQ(r.mode, ui::FileDialogRequest::Mode::Save);
    EXPECT_EQ(r.allowedExtensions, QStringList{"gif"});
    EXPECT_EQ(r.accessoryView, nullptr);
    EXPECT_EQ(r.directory, rig.folder);
    EXPECT_EQ(r.fileName, "Untitled.gif");
    EXPECT_EQ(r.title, "Export Picture");
    EXPECT_EQ(r.message, "Choose where to save the picture.");
    ASSERT_EQ(rig.started.size(), 1);
    // Entry 1 becomes code 2, and the typed name without an extension gets the one of its format.
    EXPECT_EQ(rig.started.first(), qMakePair(2, rig.folder + "/pic.gif"));
    // The job restores the snapshot, not the command.
    EXPECT_EQ(rig.restores, 0);
}

// The panel falls due while a save waits for a folder that another process
// holds: it opens once the save has ended, not inside its wait.
TEST(ExportCommand, APanelDueWhileASaveWaitsOpensAfterTheSave)
{
    Rig rig;
    rig.command.setPanelDelay(std::chrono::milliseconds(20));
    rig.command.FileExport1();
    rig.panels.answer(rig.folder + "/pic");
    rig.press(ui::kAlertFirstButtonReturn);
    // The temporary object is gone at the end of this statement and removes its folder with it.
    // Just the unique name is kept, and the next line creates the folder again.
    const QString dir = QTemporaryDir(testenv::scratch() + "/export-wait-XXXXXX").path();
    QDir().mkpath(dir);
    {
        // The folder is held before the save asks for it, so the save is sure to have to wait.
        folderlock::Holder other(dir, 5000);
        ASSERT_TRUE(other.holding());
        // Held past the panel's delay, which started earlier: its timer fires first.
        QElapsedTimer held;
        held.start();
        other.releaseWhen([&] { return held.elapsed() > 100; });
        // The constructor waits for the folder and handles events meanwhile, so the panel's timer,
        // due after 20 ms, fires inside it; the folder comes free after 100 ms. A staging folder
        // that is not empty shows that the save did get its turn.
        files::FolderReplacement save(dir + "/a.qdx", {}, files::FolderReplacement::Wait::EventsRunning);
        EXPECT_FALSE(save.stagingFolder().isEmpty()) << save.error().toStdString();
        // The save is still in progress here, though its wait is over. The panel has to hold back
        // until the block ends and the save with it.
        EXPECT_TRUE(rig.panels.requests.isEmpty());
    }
    ASSERT_EVENTUALLY_EQ(rig.panels.requests.size(), 1, 2000);
    EXPECT_EQ(rig.started.size(), 1);
}

TEST(ExportCommand, EachFormatHasItsExtensionAndOnlyJpegsTheQualityAccessory)
{
    // The first is the one a new name gets.
    const QStringList extensions[] = {{"bmp", "dib"},  {"gif"}, {"jpg", "jpeg", "jpe"},
                                      {"jp2", "jpg2"}, {"png"}, {"tif", "tiff"}};
    for (int index = 0; index < 6; ++index) {
        Rig rig;
        rig.storedFormat = index + 1;
        rig.command.FileExport1();
        rig.next();
        const ui::FileDialogRequest &r = rig.panels.requests.first();
        EXPECT_EQ(r.allowedExtensions, extensions[index]);
        EXPECT_EQ(r.fileName, "Untitled." + extensions[index].first());
        // Entries 2 and 3 are JPEG and JPEG 2000. The other formats must get no accessory in their
        // panel.
        const bool quality = index == 2 || index == 3;
        EXPECT_EQ(r.accessoryView, quality ? rig.command.accessoryView2() : nullptr) << index;
        // Cancel in the panel restores the menus and starts nothing.
        EXPECT_EQ(rig.restores, 1);
        EXPECT_TRUE(rig.started.isEmpty());
    }
}

TEST(ExportCommand, TheQualitySliderStartsAtTheSettingAndOnlyMovesItsLabel)
{
    for (int stored : {85, 60, 1, 100}) {
        Rig rig;
        rig.storedFormat = 3;
        rig.compression = stored;
        // Leaves a value that differs from every stored one, so the slider can match only if
        // opening the export sets it again.
        rig.command.compressSlider2()->setValue(12);
        rig.command.FileExport1();
        rig.next();
        EXPECT_EQ(rig.command.compressSlider2()->value(), stored);
        EXPECT_EQ(rig.command.compressLabel2()->text(), QString::number(stored) + "%");
    }
    Rig rig;
    rig.command.compressSlider2()->setValue(29);
    EXPECT_EQ(rig.command.compressLabel2()->text(), "29%");
    // 29 / 100 in single precision, as the encoder gets it.
    EXPECT_EQ(rig.command.compression(), double(0.29f));
    EXPECT_EQ(rig.command.compressSlider2()->minimum(), 1);
    EXPECT_EQ(rig.command.compressSlider2()->maximum(), 100);
}

TEST(ExportCommand, TheSavedNameKeepsAnExtensionOfItsFormatOrGetsTheFirst)
{
    // A typed extension is kept as written if the chosen format knows it, whatever its case.
    // Otherwise the format's first extension is added behind the whole name, so "pic.jpg" as PNG
    // becomes "pic.jpg.png". A dot at the end is dropped first and the rest counts as a name
    // without an extension: "pic.tiff." as TIFF gives "pic.tiff.tif", not "pic.tiff".
    const struct {
        int format; // 1 BMP, 2 GIF, 3 JPEG, 4 JPEG 2000, 5 PNG, 6 TIFF
        const char *typed;
        const char *written;
    } cases[] = {
        {5, "pic", "pic.png"},
        {5, "pic.PNG", "pic.PNG"},
        {5, "pic.png", "pic.png"},
        {5, "pic.jpg", "pic.jpg.png"},
        {5, "pic.", "pic.png"},
        {5, "my.pic", "my.pic.png"},
        {6, "pic.tiff", "pic.tiff"},
        {6, "pic.TIFF", "pic.TIFF"},
        {6, "pic.tif", "pic.tif"},
        {6, "pic", "pic.tif"},
        {6, "pic.png", "pic.png.tif"},
        {6, "pic.tiff.", "pic.tiff.tif"},
        {3, "photo.jpeg", "photo.jpeg"},
        {3, "photo.JPE", "photo.JPE"},
        {3, "photo.Jpg", "photo.Jpg"},
        {3, "photo", "photo.jpg"},
        {3, "photo.jp2", "photo.jp2.jpg"},
        {3, "photo.tiff", "photo.tiff.jpg"},
        {4, "pic.jp2", "pic.jp2"},
        {4, "pic.JPG2", "pic.JPG2"},
        {4, "pic.jpg", "pic.jpg.jp2"},
        {4, "pic.j2k", "pic.j2k.jp2"},
        {4, "pic.jpx", "pic.jpx.jp2"},
        {1, "pic.dib", "pic.dib"},
        {1, "pic.BMP", "pic.BMP"},
        {1, "pic.gif", "pic.gif.bmp"},
        {2, "pic.gif", "pic.gif"},
        {2, "pic.jpeg", "pic.jpeg.gif"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " as format " + std::to_string(c.format));
        // A new Rig for each row keeps the started jobs and the queued answers of one name from
        // reaching the next.
        Rig rig;
        rig.storedFormat = c.format;
        rig.panels.answer(rig.folder + "/" + c.typed);
        rig.command.FileExport1();
        rig.next();
        ASSERT_EQ(rig.started.size(), 1);
        EXPECT_EQ(rig.started.first().second, rig.folder + "/" + c.written);
        // The code comes from the selected format and not from the typed extension, so "pic.jpg"
        // saved as PNG is still started as 5.
        EXPECT_EQ(rig.started.first().first, c.format);
    }
}

TEST(ExportCommand, OneSheetAtATime)
{
    Rig rig;
    rig.command.FileExport1();
    ui::Alert *first = rig.command.formatSheet();
    // With a sheet open this call must do nothing: the same sheet stays, and no second snapshot
    // replaces the first, which the cancel still has to restore.
    rig.command.FileExport1();
    EXPECT_EQ(rig.command.formatSheet(), first);
    EXPECT_EQ(rig.snapshots, 1);
    rig.press(ui::kAlertSecondButtonReturn);
    // Straight after, another export opens its own sheet.
    rig.command.FileExport1();
    // Checked for being there and not for differing from the first sheet, since a new object may
    // get the address of a deleted one. The second snapshot shows that it is a new opening.
    EXPECT_NE(rig.command.formatSheet(), nullptr);
    EXPECT_EQ(rig.snapshots, 2);
    rig.press(ui::kAlertSecondButtonReturn);
    // Each of the two snapshots was answered by one restore, so the menus are back in their own
    // state.
    EXPECT_EQ(rig.restores, 2);
}

} // namespace
