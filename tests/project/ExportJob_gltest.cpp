/*
 * Runs real export jobs on a live OpenGL scene view and judges them by the files they leave on
 * disk. A test sets the fixture's fields, calls job() for a fresh ExportJob whose callbacks read
 * those fields, runs it with a format code and a path, then reads the picture back. Failure shows
 * as an alert sheet on the window, which has to be clicked away before the next run. The restores
 * counter shows that a run called loadMenuStatus, whether it succeeded or failed.
 */
#include "project/ExportJob.h"

#include "platform/files/Files.h"
#include "platform/image/ImageCodecs.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Sheet.h"
#include "scene/sceneView.h"
#include "support/Eventually.h"
#include "support/FileSystems.h"
#include "support/FileTrees.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// expected bytes fails for both.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// One red-lit planet in the middle of a 400 x 300 scene, in a window of its own.
class ExportJobGL : public testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        view = new scene::sceneView(&window);
        view->setGeometry(0, 0, 400, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        view->createPlanet2(QStringLiteral("1"), image::RGBColor{1.f, 0.f, 0.f, 1.f}, 0, 1, QStringLiteral("0"),
                            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("60"));
        view->updateLightColor(image::RGBColor{1.f, 0.f, 0.f, 1.f});
        dir = testenv::scratch();
    }

    project::ExportJob job()
    {
        // The lambdas hold the fixture by pointer and read its fields when called, so a job must
        // not outlive the test; here each job is a temporary that ends with its statement.
        project::ExportJobLinks l;
        l.window = &window;
        l.sceneView = view;
        l.includeBackground = [this] { return include; };
        l.compression = [this] { return compression; };
        l.currentBackground = [this] { return backdrop; };
        l.loadMenuStatus = [this] { ++restores; };
        return project::ExportJob(std::move(l));
    }

    ui::Alert *failureAlert()
    {
        for (QDialog *sheet : ui::attachedSheets(&window))
            if (auto *alert = qobject_cast<ui::Alert *>(sheet); alert && alert->isVisible())
                return alert;
        return nullptr;
    }

    QWidget window;
    scene::sceneView *view = nullptr;
    QString dir;
    bool include = false;
    double compression = 1.0;
    int backdrop = 0;
    int restores = 0;
};

// What one format must keep. The tolerance is the largest difference allowed in each of red, green
// and blue, so 0 asks for the exact colour.
struct Case {
    int code;
    const char *extension;
    bool alpha;    // transparency survives where no planet is
    int tolerance; // at the planet's centre
};

TEST_F(ExportJobGL, EachFormatWritesTheSceneAtItsPixelSize)
{
    // GIF has at most 256 colours and JPEG is lossy, hence their 12; the 0 for JPEG 2000 holds it
    // to a lossless file at the fixture's compression of 1.0.
    const Case cases[] = {{1, "bmp", true, 0}, {2, "gif", true, 12}, {3, "jpg", false, 12},
                          {4, "jp2", true, 0}, {5, "png", true, 0},  {6, "tif", true, 0}};
    const QImage scene = view->grabScene().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(scene.size(), QSize(400, 300));
    const QRgb centre = scene.pixel(200, 150);
    // Without a planet in the middle the later comparisons could pass on two empty pictures, so
    // the centre must first be opaque and have some red.
    ASSERT_EQ(qAlpha(centre), 255);
    ASSERT_GT(qRed(centre), 40);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        for (bool on : {false, true}) {
            include = on;
            // The backdrop is set in both passes, so the pass with include off shows that the flag
            // alone keeps the colour out.
            backdrop = 3;
            const QString path = dir + "/out-" + QString::number(on) + "." + c.extension;
            job().run(c.code, path);
            QString error;
            const QImage written = image::readImageFile(path, &error).convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(written.isNull()) << error.toStdString();
            EXPECT_EQ(written.size(), scene.size());
            const QRgb mid = written.pixel(200, 150);
            EXPECT_LE(std::abs(qRed(mid) - qRed(centre)), c.tolerance);
            EXPECT_LE(std::abs(qGreen(mid) - qGreen(centre)), c.tolerance);
            EXPECT_LE(std::abs(qBlue(mid) - qBlue(centre)), c.tolerance);
            const QRgb corner = written.pixel(3, 3);
            if (on && c.code != 3) {
                EXPECT_EQ(corner, qRgba(20, 30, 80, 255));
            } else if (on) {
                EXPECT_LE(std::abs(qBlue(corner) - 80), 6); // JPEG: close to the navy
            } else if (c.alpha) {
                EXPECT_EQ(qAlpha(corner), 0);
            } else {
                EXPECT_EQ(corner & 0xffffff, 0u); // JPEG: black where transparent
            }
        }
    }
    // Six formats in two passes make 12 runs, with one loadMenuStatus call each.
    EXPECT_EQ(restores, 12);
    EXPECT_EQ(failureAlert(), nullptr);
}

TEST_F(ExportJobGL, IncludeWithoutAColourKeepsTheSceneAlone)
{
    include = true;
    // These indexes lie just outside 1 to 5, the ones that have a colour.
    for (int index : {0, 6, -1}) {
        backdrop = index;
        const QString path = dir + "/alone.png";
        job().run(5, path);
        const QImage written = image::readImageFile(path);
        ASSERT_EQ(written.size(), QSize(400, 300));
        EXPECT_EQ(qAlpha(written.pixel(3, 3)), 0) << index;
    }
}

TEST_F(ExportJobGL, BackdropsHaveTheirExactColours)
{
    include = true;
    const struct {
        int index;
        QRgb colour;
    } cases[] = {{1, qRgb(255, 255, 255)},
                 {2, qRgb(0, 0, 0)},
                 {3, qRgb(20, 30, 80)},
                 {4, qRgb(15, 10, 50)},
                 {5, qRgb(5, 5, 20)}};
    for (const auto &c : cases) {
        backdrop = c.index;
        const QString path = dir + "/backdrop.bmp";
        job().run(1, path);
        // The pixel is the bottom left corner, row 299 of 300, and qRgb gives alpha 255, so this
        // checks opacity along with the colour.
        EXPECT_EQ(image::readImageFile(path).convertToFormat(QImage::Format_ARGB32).pixel(0, 299), c.colour) << c.index;
    }
}

TEST_F(ExportJobGL, AnExistingFileIsReplacedWholeByANewOneOfMode0644)
{
    const QString path = dir + "/replace.png";
    // 4 << 20 is 4,194,304 bytes, far more than the picture needs. Writing over the old file
    // without cutting it short would leave that size and fail the check below.
    writeFile(path, QByteArray(4 << 20, 'x'));
    // The umask is fixed so that the result does not hang on the user's setting: 0666 without 022
    // gives 0644.
    const mode_t old = ::umask(022);
    job().run(5, path);
    const QByteArray data = readAll(path);
    EXPECT_TRUE(data.startsWith("\x89PNG"));
    EXPECT_LT(data.size(), 4 << 20);
    const QString fresh = dir + "/fresh.tif";
    job().run(6, fresh);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ::umask(old);
    // Nothing but the two pictures is left in the folder.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(ExportJobGL, AFailedWriteTellsTheUserAndKeepsWhatWasThere)
{
    // A folder in the way, a folder that does not exist, and (when the test
    // is not run as root, which may write anywhere) a read-only folder.
    QDir(dir).mkdir("inTheWay.png");
    QStringList paths = {dir + "/inTheWay.png", dir + "/missing/pic.png"};
    QString kept;
    if (::geteuid() != 0) {
        QDir(dir).mkdir("locked");
        kept = dir + "/locked/pic.png";
        // Written before the chmod, since a folder of mode 0555 takes no new file from a user who
        // is not root.
        writeFile(kept, "old picture");
        ::chmod(QFile::encodeName(dir + "/locked").constData(), 0555);
        paths << kept;
    }
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const int before = restores;
        job().run(5, path);
        EXPECT_EQ(restores, before + 1);
        ui::Alert *alert = failureAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->messageText().contains(QFileInfo(path).fileName()));
        EXPECT_TRUE(alert->informativeText().contains(path));
        alert->buttons().first()->click();
        // The click may take effect only once events run, and an alert still up would be taken for
        // the next path's.
        ASSERT_EVENTUALLY_EQ(failureAlert(), nullptr);
    }
    EXPECT_TRUE(QFileInfo(dir + "/inTheWay.png").isDir());
    if (!kept.isEmpty()) {
        EXPECT_EQ(readAll(kept), "old picture");
        ::chmod(QFile::encodeName(dir + "/locked").constData(), 0755);
    }
}

// Every format written onto a full disk, and onto one with a little room
// left that a larger picture overruns: a picture that fails gets the
// system's own reason in its alert and leaves nothing there. Where no small
// disk can be mounted the write path's seam runs out of space instead.
TEST_F(ExportJobGL, AFullDiskIsReportedInTheSystemsWordsForEveryFormat)
{
    filesystems::FullDisk disk(dir + "/full");
    filetrees::ScopedFaults faults;
    const struct {
        int code;
        const char *extension;
    } formats[] = {{1, "bmp"}, {2, "gif"}, {3, "jpg"}, {4, "jp2"}, {5, "png"}, {6, "tif"}};
    int failed = 0;
    for (const off_t left : {0, 8192})
        for (const auto &f : formats) {
            SCOPED_TRACE(testing::Message() << f.extension << ", " << left << " left");
            if (disk.mounted) {
                // The filler of the case before goes first, so that each picture meets the same
                // room, 0 or 8192 bytes.
                files::removeItem(disk.path + "/filler");
                disk.fill(left);
            } else {
                faults.f.spaceLeft = left;
            }
            const QString path = disk.path + "/picture." + f.extension;
            job().run(f.code, path);
            ui::Alert *alert = failureAlert();
            // No alert means the picture was written. It is removed so that it takes no room from
            // the next format.
            if (!alert) {
                // Only a small picture fits in what was left.
                EXPECT_GT(left, 0);
                EXPECT_TRUE(files::removeItem(path));
                continue;
            }
            ++failed;
            EXPECT_TRUE(alert->informativeText().endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC))))
                << alert->informativeText().toStdString();
            alert->buttons().first()->click();
            QElapsedTimer waited;
            waited.start();
            // The wait runs the event loop by hand and ends after 5 seconds, so an alert that
            // stays up fails the next line rather than hanging the test.
            while (failureAlert() && waited.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            EXPECT_EQ(failureAlert(), nullptr);
            // A real disk still holds its filler, while with the seam the folder must be empty.
            // Hidden temporary files count too.
            EXPECT_EQ(QDir(disk.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      disk.mounted ? QStringList({"filler"}) : QStringList());
        }
    // Every picture on the full disk, and the BMP (half a megabyte, not
    // compressed) in what was left.
    EXPECT_GE(failed, 7);
}

TEST_F(ExportJobGL, APictureTooLargeToReadBackTellsTheUserAndKeepsTheFile)
{
    const QString path = dir + "/big.png";
    writeFile(path, "old picture");
    // Wider than OpenGL draws anywhere here.
    view->setGeometry(0, 0, 40000, 20);
    QString why;
    // Asked directly first, to get the reason that the job's alert must then repeat.
    EXPECT_TRUE(project::ExportJob::imageFromSceneKitView(*view, &why).isNull());
    EXPECT_FALSE(why.isEmpty());
    job().run(5, path);
    EXPECT_EQ(readAll(path), "old picture");
    EXPECT_EQ(restores, 1);
    ui::Alert *alert = failureAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->informativeText().contains(why));
    alert->buttons().first()->click();
}

TEST_F(ExportJobGL, UnknownFormatCodesWriteNothing)
{
    // Codes 0 and 7 sit on either side of the valid 1 to 6. No job runs here, so the return value
    // is checked instead of an alert.
    for (int code : {0, 7}) {
        const QString path = dir + "/nothing-" + QString::number(code);
        EXPECT_FALSE(project::ExportJob::exportImages1(view->grabScene(), path, code, QSizeF(400, 300), 1.0));
        EXPECT_FALSE(QFile::exists(path));
    }
}

// Under QT_SCALE_FACTOR=2 a view of 400 x 300 points gives 800 x 600 pixels.
TEST_F(ExportJobGL, TheReadBackHasThePixelsOfTheScale)
{
    // Qt reads the scale factor when the application object is made, so this process cannot change
    // it. The program is started again with the factor set and only this test selected; that child
    // takes the part below, and its exit code carries the verdict.
    if (qApp->devicePixelRatio() != 2) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_SCALE_FACTOR", "2");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ExportJobGL.TheReadBackHasThePixelsOfTheScale"});
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
        return;
    }
    const QString path = dir + "/scale2.png";
    job().run(5, path);
    const QImage written = image::readImageFile(path);
    EXPECT_EQ(written.size(), QSize(800, 600));
    EXPECT_EQ(qAlpha(written.pixel(400, 300)), 255);
}

} // namespace
