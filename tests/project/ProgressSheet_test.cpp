#include "platform/bundle/Bundle.h"
#include "platform/files/FolderReplace.h"
#include "platform/files/NestedWait.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ProgressIndicator.h"
#include "platform/ui/Sheet.h"
#include "project/ProgressSheet.h"
#include "support/FolderLock.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <stdexcept>

using project::ProgressSheet;
using Entry = ProgressSheet::Entry;

namespace {

struct SheetRig {
    QWidget window;
    ProgressSheet sheet{&window, QStringLiteral("Orrery")};
    SheetRig()
    {
        window.resize(700, 500);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool waitClosed(int count, int *closed)
    {
        return QTest::qWaitFor([&] { return *closed >= count; }, 5000);
    }
};

void runEntry(ProgressSheet &s, Entry e, const QString &path)
{
    switch (e) {
    case Entry::ExportBMP:
        s.exportAsBMP2(path);
        break;
    case Entry::ExportGIF:
        s.exportAsGIF2(path);
        break;
    case Entry::ExportJPEG:
        s.exportAsJPEG2(path);
        break;
    case Entry::ExportJ2G:
        s.exportAsJ2G2(path);
        break;
    case Entry::ExportPNG:
        s.exportAsPNG2(path);
        break;
    case Entry::ExportTIF:
        s.exportAsTIF2(path);
        break;
    case Entry::Save:
        s.saveProject2(path);
        break;
    case Entry::SaveAs:
        s.saveAsProject2(path);
        break;
    case Entry::Open:
        s.openProject2(path);
        break;
    }
}

} // namespace

// Every entry: its label, the sheet on the window and on screen before the
// job, the spinner turning while it runs, the sheet gone afterwards.
TEST(ProgressSheet, EachEntryShowsItsSheetAroundItsJob)
{
    const QString exportText = bundle::localizedString("exportImageSavingNewImage");
    const QString saveText = bundle::fillFormat(bundle::localizedString("saveDocumentLabel"), {"Orrery"});
    const QString openText = bundle::fillFormat(bundle::localizedString("openDocMessageLabel"), {"Orrery"});
    ASSERT_TRUE(saveText.contains("Orrery"));
    ASSERT_TRUE(openText.contains("Orrery"));
    const struct {
        Entry entry;
        QString label;
    } table[] = {
        {Entry::ExportBMP, exportText}, {Entry::ExportGIF, exportText}, {Entry::ExportJPEG, exportText},
        {Entry::ExportJ2G, exportText}, {Entry::ExportPNG, exportText}, {Entry::ExportTIF, exportText},
        {Entry::Save, saveText},        {Entry::SaveAs, saveText},      {Entry::Open, openText},
    };
    SheetRig rig;
    int closed = 0;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetClosed, [&] { ++closed; });
    QList<QPointer<ui::Sheet>> earlier;
    for (const auto &row : table) {
        SCOPED_TRACE(row.label.toStdString());
        QString ranWith;
        bool sawSheet = false;
        QPointer<ui::Sheet> during;
        rig.sheet.setJob(row.entry, [&](const QString &path) {
            ranWith = path;
            during = rig.sheet.sheetWindow();
            sawSheet = during && during->isVisible() && ui::attachedSheet(&rig.window) == during.data() &&
                       rig.sheet.indicator()->isAnimating();
            EXPECT_EQ(rig.sheet.label()->text(), row.label);
        });
        const int before = closed;
        runEntry(rig.sheet, row.entry, "/some/where.qdx");
        // The entry returns with the sheet up and the job not yet run.
        EXPECT_TRUE(ranWith.isEmpty());
        ASSERT_NE(rig.sheet.sheetWindow(), nullptr);
        EXPECT_TRUE(rig.sheet.sheetWindow()->isVisible());
        // A new sheet each time: every earlier one is gone.
        for (const auto &old : earlier)
            EXPECT_TRUE(old.isNull());
        earlier << rig.sheet.sheetWindow();
        ASSERT_TRUE(rig.waitClosed(before + 1, &closed));
        EXPECT_EQ(ranWith, "/some/where.qdx");
        EXPECT_TRUE(sawSheet);
        // Closed and destroyed.
        QTest::qWait(0);
        EXPECT_TRUE(during.isNull());
        EXPECT_FALSE(rig.sheet.isShowing());
        EXPECT_EQ(ui::attachedSheet(&rig.window), nullptr);
    }
}

TEST(ProgressSheet, LaysOutItsLabelAndSpinnerAndHangsFromTheWindow)
{
    SheetRig rig;
    QRect label, spinner, frame, expected;
    Qt::WindowModality modality = Qt::NonModal;
    rig.sheet.setJob(Entry::Open, [&](const QString &) {
        label = rig.sheet.label()->geometry();
        spinner = rig.sheet.indicator()->geometry();
        frame = rig.sheet.sheetWindow()->geometry();
        expected = ui::sheetGeometry(&rig.window, rig.sheet.sheetWindow());
        modality = rig.sheet.sheetWindow()->windowModality();
    });
    int closed = 0;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetClosed, [&] { ++closed; });
    rig.sheet.openProject2("x");
    ASSERT_TRUE(rig.waitClosed(1, &closed));
    // (20, 20, 240, 46) and (190, 74, 20, 20) counted from the bottom left of 400 x 114.
    EXPECT_EQ(label, QRect(20, 48, 240, 46));
    EXPECT_EQ(spinner, QRect(190, 20, 20, 20));
    EXPECT_EQ(frame.size(), QSize(400, 114));
    EXPECT_EQ(frame, expected);
    EXPECT_EQ(modality, Qt::WindowModal);
}

// A job that throws or returns at once still has its sheet shown and
// closed; the failure is reported after the sheet has gone, and
// what the job queued for after the sheet runs then too.
TEST(ProgressSheet, ClosesAfterAJobThatThrowsAndRunsWhatWaitsForTheClose)
{
    SheetRig rig;
    int closed = 0;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetClosed, [&] { ++closed; });
    QStringList order;
    rig.sheet.setFailureHandler([&](Entry e, const QString &what) {
        EXPECT_EQ(e, Entry::Save);
        EXPECT_FALSE(rig.sheet.isShowing());
        order << "failure:" + what;
    });
    rig.sheet.setJob(Entry::Save, [&](const QString &) {
        rig.sheet.whenClosed([&] {
            EXPECT_FALSE(rig.sheet.isShowing());
            order << "after";
        });
        throw std::runtime_error("disk on fire");
    });
    rig.sheet.saveProject2("p");
    ASSERT_TRUE(rig.waitClosed(1, &closed));
    EXPECT_EQ(order, QStringList({"failure:disk on fire", "after"}));
    // The user is told in an alert on the window.
    auto *alert = rig.window.findChild<ui::Alert *>("progressFailureAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), "disk on fire");
    EXPECT_TRUE(alert->isVisible());
    alert->buttonForReturn(ui::kAlertFirstButtonReturn)->click();

    // Nothing showing: at once.
    bool now = false;
    rig.sheet.whenClosed([&] { now = true; });
    EXPECT_TRUE(now);

    // An entry with no job still shows and closes its sheet.
    rig.sheet.exportAsGIF2("g");
    EXPECT_TRUE(rig.sheet.isShowing());
    ASSERT_TRUE(rig.waitClosed(2, &closed));
}

// A job fails while a save is handed over; the save then waits for a folder
// that another process holds: the failed job's sheet closes, and its alert
// and what waits for its end come, only once that wait is over.
TEST(ProgressSheet, AFailedJobTellsTheUserOnlyAfterTheWaitOfTheSaveBehindIt)
{
    SheetRig rig;
    int closed = 0;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetClosed, [&] { ++closed; });
    const QString dir = QTemporaryDir(testenv::scratch() + "/fail-wait-XXXXXX").path();
    QDir().mkpath(dir);
    auto waitForFolder = [&](int holdMs) {
        folderlock::Holder other(dir, holdMs);
        EXPECT_TRUE(other.holding());
        files::FolderReplacement r(dir + "/a.qdx", {}, files::FolderReplacement::Wait::EventsRunning);
    };
    QStringList order;
    rig.sheet.setFailureHandler(
        [&](Entry, const QString &) { order << (files::NestedWait::underWay() ? "told inside the wait" : "told"); });
    rig.sheet.setJob(Entry::ExportPNG, [&](const QString &) {
        rig.sheet.whenClosed([&] { order << "after the export"; });
        rig.sheet.saveProject2("a.qdx");
        // The save is handed over meanwhile and waits its turn.
        waitForFolder(400);
        throw std::runtime_error("disk on fire");
    });
    rig.sheet.setJob(Entry::Save, [&](const QString &) {
        waitForFolder(500);
        order << "save ends";
    });
    rig.sheet.exportAsPNG2("p.png");
    ASSERT_TRUE(rig.waitClosed(2, &closed));
    EXPECT_EQ(order, QStringList({"save ends", "told", "after the export"}));
    EXPECT_NE(rig.window.findChild<ui::Alert *>("progressFailureAlert"), nullptr);
}

TEST(ProgressSheet, GoingAwayWithASheetUpRunsNoJobAndDoesNotHang)
{
    QWidget window;
    window.show();
    bool ran = false;
    QPointer<ui::Sheet> sheet;
    {
        ProgressSheet progress(&window, "Orrery");
        progress.setJob(Entry::Open, [&](const QString &) { ran = true; });
        progress.openProject2("x");
        sheet = progress.sheetWindow();
        ASSERT_FALSE(sheet.isNull());
    }
    QTest::qWait(50);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(sheet.isNull());
}

// A save waiting for a folder that another process holds lets events run:
// an open handed over meanwhile (its sheet shown, its job due) runs once the
// save has ended, not inside it, and both sheets close.
TEST(ProgressSheet, AJobHandedOverWhileASaveWaitsRunsAfterIt)
{
    SheetRig rig;
    int closed = 0;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetClosed, [&] { ++closed; });
    const QString dir = testenv::scratch() + "/busy";
    QDir().mkpath(dir);
    QStringList order;
    QObject::connect(&rig.sheet, &ProgressSheet::sheetShown, [&](Entry entry) {
        if (entry == Entry::Open)
            order << "open handed over";
    });
    rig.sheet.setJob(Entry::Open, [&](const QString &) { order << "open"; });
    rig.sheet.setJob(Entry::Save, [&](const QString &) {
        folderlock::Holder other(dir, 5000);
        EXPECT_TRUE(other.holding());
        other.releaseWhen([&] { return order.contains("open handed over"); });
        rig.sheet.openProject2("b.qdx");
        order << "save waits";
        files::FolderReplacement r(dir + "/a.qdx", {}, files::FolderReplacement::Wait::EventsRunning);
        order << (r.stagingFolder().isEmpty() ? "save failed" : "save ends");
    });
    rig.sheet.saveProject2("a.qdx");
    ASSERT_TRUE(rig.waitClosed(2, &closed));
    EXPECT_EQ(order, QStringList({"save waits", "open handed over", "save ends", "open"}));
    EXPECT_FALSE(rig.sheet.isShowing());
}
