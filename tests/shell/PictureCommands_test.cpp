// The open-picture panel through the scripted dialog service, and printing
// to a PDF file (never a real queue), read back with pdftoppm.
#include "platform/bundle/Bundle.h"
#include "platform/files/Files.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/FileDialogs.h"
#include "shell/MenuStatus.h"
#include "shell/Menus.h"
#include "shell/PictureCommands.h"
#include "support/TestEnv.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Wires a PictureCommands to real menus and to plain fields. The links capture this and read
// openFolder, picture and pdf only when called, so a test may set them after construction, but a
// Rig must stay at its address. commands is filled at the end of the constructor, and as the last
// member it is destroyed before anything its links reach.
struct Rig {
    shell::Menus menus{QStringLiteral("Orrery")};
    shell::MenuStatus status{menus};
    QString openFolder;
    QImage picture;
    QStringList failures;
    int panels = 0;
    QString pdf;
    std::unique_ptr<shell::PictureCommands> commands;

    Rig()
    {
        shell::PictureCommands::Links links;
        links.appName = QStringLiteral("Orrery");
        links.saveMenuStatus = [this] { return status.saveMenuStatus(); };
        links.loadMenuStatus = [this] { status.loadMenuStatus(); };
        links.openFolder = [this] { return openFolder; };
        links.composition = [this] { return picture; };
        // Takes the place of the print dialog: it counts the call, turns the job into a PDF at the
        // path held in pdf, and returns true to let the print go ahead.
        links.printPanel = [this](QPrinter &printer) {
            ++panels;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        };
        links.printFailed = [this](const QString &message) { failures << message; };
        commands = std::make_unique<shell::PictureCommands>(std::move(links));
    }
    // Gives one entry per slot, in slot order; a slot without an item reads as "0".
    QStringList enabled()
    {
        QStringList out;
        for (const auto &item : status.slotItems())
            out << (item && item->isEnabled() ? "1" : "0");
        return out;
    }
};

ui::FileDialogResult chose(const QStringList &paths)
{
    ui::FileDialogResult r;
    r.accepted = true;
    r.paths = paths;
    return r;
}

} // namespace

TEST(OpenPicturePanel, LogsThreeLinesPerFileInOrderAndRestoresTheMenus)
{
    // The name is split at the last dot, so Sky.final.png gives Sky.final and png. Without a dot
    // the extension line is still written, ending in its blank, and three files make nine lines in
    // the order chosen.
    const struct {
        QStringList paths;
        QStringList lines;
    } cases[] = {
        {{"/p/Sky.final.png"}, {"File name: Sky.final.png", "File name only: Sky.final", "File extension: png"}},
        {{"/p/README"}, {"File name: README", "File name only: README", "File extension: "}},
        {{"/p/a.gif", "/p/b.tif", "/p/c"},
         {"File name: a.gif", "File name only: a", "File extension: gif", "File name: b.tif", "File name only: b",
          "File extension: tif", "File name: c", "File name only: c", "File extension: "}},
        {{}, {}}, // cancelled
    };
    for (const auto &c : cases) {
        Rig rig;
        // One item starts disabled, so a restore that simply enabled everything would fail the
        // comparison with before.
        rig.menus.fileSave->setEnabled(false);
        const QStringList before = rig.enabled();
        ui::ScriptedFileDialogs dialogs;
        if (c.paths.isEmpty())
            dialogs.cancel();
        else
            dialogs.answer(chose(c.paths));
        QStringList whileUp;
        // Runs when the panel is asked for, which shows that the menus are already disabled at
        // that moment.
        dialogs.onRequest = [&](const ui::FileDialogRequest &) { whileUp = rig.enabled(); };
        syslogx::Capture log;
        // Neither dialogs nor log is handed to the commands, so both have to exist before this
        // call to take part in it.
        rig.commands->openFile1();
        EXPECT_EQ(log.messages(), c.lines);
        EXPECT_EQ(rig.enabled(), before);
        EXPECT_EQ(whileUp, QStringList(shell::MenuStatus::slotCount, QStringLiteral("0")));
        ASSERT_EQ(dialogs.requests.size(), 1);
        const ui::FileDialogRequest &r = dialogs.requests.first();
        EXPECT_TRUE(r.allowsMultipleSelection);
        EXPECT_FALSE(r.canCreateDirectories);
        EXPECT_EQ(r.mode, ui::FileDialogRequest::Mode::OpenFile);
        EXPECT_EQ(r.title, bundle::localizedString("openFileTitle"));
        EXPECT_EQ(r.message, bundle::localizedString("openFileMessage"));
        EXPECT_EQ(r.allowedExtensions,
                  QStringList({"bmp", "gif", "jpg", "jpeg", "jp2", "pdf", "png", "psd", "tif", "tiff"}));
    }
}

TEST(OpenPicturePanel, StartsInTheOpenFolderOnlyWhileItExists)
{
    QTemporaryDir folder;
    // Only the first case names an existing folder; the other three fall back to the documents
    // folder. No answer is scripted, since just the request is examined.
    const struct {
        QString openFolder;
        bool inOpenFolder;
    } cases[] = {{folder.path(), true}, {folder.path() + "/gone", false}, {"", false}, {"0", false}};
    for (const auto &c : cases) {
        Rig rig;
        rig.openFolder = c.openFolder;
        ui::ScriptedFileDialogs dialogs;
        rig.commands->openFile1();
        ASSERT_EQ(dialogs.requests.size(), 1);
        EXPECT_EQ(dialogs.requests.first().directory, c.inOpenFolder ? c.openFolder : files::documentsFolder())
            << c.openFolder.toStdString();
    }
}

TEST(Printing, ThePageHoldsTheCompositionAndTheTopMarginStaysThreePoints)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    QTemporaryDir dir;
    Rig rig;
    rig.pdf = dir.filePath(QStringLiteral("page.pdf"));
    // A wide picture: a red disc, as a planet, on transparency.
    rig.picture = QImage(400, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn.
    rig.picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before printPlain() reads the picture.
        QPainter p(&rig.picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(220, 20, 20));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(200, 100), 80, 80);
    }
    rig.commands->printPlain();
    EXPECT_EQ(rig.panels, 1);
    EXPECT_TRUE(rig.failures.isEmpty());
    EXPECT_DOUBLE_EQ(rig.commands->printer().pageLayout().margins(QPageLayout::Point).top(), 3.0);
    ASSERT_TRUE(QFile::exists(rig.pdf));

    QProcess raster;
    // At 36 dots per inch a point becomes half a pixel. With -singlefile the name gets no page
    // number, so the output is page.png.
    raster.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                  rig.pdf, dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(raster.waitForFinished(30000));
    const QImage page(dir.filePath(QStringLiteral("page.png")));
    // A run that ended without writing the page shows here as a null image.
    ASSERT_FALSE(page.isNull());
    // The picture spans the printable width, aspect kept, from the top
    // margin: the disc's centre lies at half the width, a quarter of the
    // printable width down.
    const QRectF paper = rig.commands->printer().pageLayout().fullRectPoints();
    const QMarginsF margins = rig.commands->printer().pageLayout().margins(QPageLayout::Point);
    const double scale = page.width() / paper.width();
    const double printable = paper.width() - margins.left() - margins.right();
    // On paper 595 points wide with side margins of 20 and a scale of 0.5, for example, printable
    // is 555 and the point is (148, 70). The quarter comes from the picture being twice as wide as
    // it is high.
    const QPoint centre(int((margins.left() + printable / 2) * scale), int((3 + printable / 4) * scale));
    const QColor disc = page.pixelColor(centre);
    // The disc was painted as (220, 20, 20). The limits leave room for scaling and rasterizing,
    // yet white paper would fail on green and blue.
    EXPECT_GT(disc.red(), 180);
    EXPECT_LT(disc.green(), 80);
    EXPECT_LT(disc.blue(), 80);
    // Beyond the picture the paper stays white.
    const QColor below = page.pixelColor(page.width() / 2, page.height() * 3 / 4);
    // A high green that equals the red rules out both grey and a tint from the disc.
    EXPECT_GT(below.green(), 240);
    EXPECT_EQ(below.red(), below.green());

    // A second print keeps the margin and prints again.
    rig.commands->printPlain();
    EXPECT_EQ(rig.panels, 2);
    // A margin added to the previous one, instead of set, would read 6 here.
    EXPECT_DOUBLE_EQ(rig.commands->printer().pageLayout().margins(QPageLayout::Point).top(), 3.0);
}

TEST(Printing, NoPictureMeansNoJobAndTheAlertNamesTheProgram)
{
    Rig rig;
    rig.commands->printPlain(); // the composition is null
    // The picture is tested before the panel is shown, so nobody is asked for print settings when
    // there is nothing to print.
    EXPECT_EQ(rig.panels, 0);
    ASSERT_EQ(rig.failures.size(), 1);
    EXPECT_EQ(rig.failures.first(),
              bundle::fillFormat(bundle::localizedString("printErrorNSPrintOperation"), {QStringLiteral("Orrery")}));
    // The comparison above would also hold for a text without a placeholder; this one requires the
    // name to be in it.
    EXPECT_TRUE(rig.failures.first().contains(QStringLiteral("Orrery")));
}
