/*
 * Pins down the shared helpers for paths, text, files, images, time and screen size, mostly at
 * their edges: empty text, counts out of range, existing targets and impossible sizes. Each test
 * stands alone; those that touch the disk work in the home or scratch folder that testenv
 * supplies, and failed moves are observed through captured log messages.
 */
#include "core/helpers/SharedHelpers.h"
#include "platform/log/SystemLog.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace core;

TEST(SharedHelpers, PathsAreBuiltFromTheApplicationName)
{
    const QString base = testenv::home() + "/.local/share/Orrery";
    EXPECT_EQ(filePathA("Orrery"), base);
    EXPECT_EQ(filePath0("Orrery"), base + "/Data0.data");
    EXPECT_EQ(filePath1("Orrery"), base + "/Data1.data");
    EXPECT_EQ(filePath2("Orrery"), base + "/Data2.data");
    EXPECT_EQ(filePath3("Orrery"), base + "/Data3.data");
    EXPECT_EQ(filePath5("Orrery"), base + "/package");
    EXPECT_EQ(filePathB("Orrery"), base + "/Presets");
    // Built afresh: a new HOME gives new paths.
    testenv::freshHome();
    EXPECT_EQ(filePathA("Orrery"), testenv::home() + "/.local/share/Orrery");
}

// The last dot divides name and extension, so archive.tar.gz gives gz and archive.tar. A trailing
// dot gives an empty extension and is still dropped from the bare name.
TEST(SharedHelpers, FileNameParts)
{
    struct Case {
        const char *path, *ext, *name, *only;
    } cases[] = {
        {"/a/b/photo.jpg", "jpg", "photo.jpg", "photo"}, {"/a/archive.tar.gz", "gz", "archive.tar.gz", "archive.tar"},
        {"/a/README", "", "README", "README"},           {"/a/b.qdx", "qdx", "b.qdx", "b"},
        {"/a/trailing.", "", "trailing.", "trailing"},   {"", "", "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(getExtension(c.path), QString(c.ext)) << c.path;
        EXPECT_EQ(getfilename(c.path), QString(c.name)) << c.path;
        EXPECT_EQ(getfilenameonly(c.path), QString(c.only)) << c.path;
    }
    EXPECT_EQ(getlastpath("/x/y"), "y");
}

// A count beyond the length gives empty text, unlike QString::right, which returns the whole
// string. The text has nine characters, so 9 is the last count that works and 10 the first that
// fails.
TEST(SharedHelpers, Right)
{
    EXPECT_EQ(Right("photo.jpg", 3), "jpg");
    EXPECT_EQ(Right("photo.jpg", 9), "photo.jpg");
    for (qint64 n : {qint64(0), qint64(-1), qint64(10), std::numeric_limits<qint64>::min()})
        EXPECT_TRUE(Right("photo.jpg", n).isEmpty()) << n;
}

// The second argument of isInteger decides whether zero is accepted; leading zeros are refused
// even when it is true.
TEST(SharedHelpers, TextTests)
{
    EXPECT_TRUE(isNumber("0.25"));
    EXPECT_FALSE(isNumber(""));
    EXPECT_FALSE(isNumber("1e3"));
    EXPECT_TRUE(isInteger("610", false));
    EXPECT_FALSE(isInteger("0", false));
    EXPECT_TRUE(isInteger("0", true));
    EXPECT_FALSE(isInteger("007", true));
}

// The no-break space and the em space count as blanks at either end; inner spaces stay.
TEST(SharedHelpers, RemoveSpaceTrimsBlanksNotLineBreaks)
{
    EXPECT_EQ(RemoveSpace(QString::fromUtf8(" \t\u00a0name\u2003 ")), "name");
    EXPECT_EQ(RemoveSpace("a b"), "a b");
    EXPECT_EQ(RemoveSpace("name\n"), "name\n");
    EXPECT_EQ(RemoveSpace("\n"), "\n");
    EXPECT_EQ(RemoveSpace("   "), "");
    EXPECT_EQ(RemoveSpace(""), "");
}

TEST(SharedHelpers, FileOperations)
{
    const QString dir = testenv::scratch();
    EXPECT_FALSE(fileExists(""));
    createFolder(dir + "/x/y/z");
    EXPECT_TRUE(fileExists(dir + "/x/y/z"));
    {
        QFile f(dir + "/x/file");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    createFolder(dir + "/x/file"); // a file there: nothing happens
    EXPECT_TRUE(QFileInfo(dir + "/x/file").isFile());

    syslogx::Capture log;
    // The target is an existing folder: the source stays in place and one message is logged. The
    // later successful move adds none, so the count remains 1.
    renameFiles(dir + "/x/file", dir + "/x/y"); // target exists
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith("Unable to move file: "));
    EXPECT_TRUE(fileExists(dir + "/x/file"));
    renameFiles(dir + "/x/file", dir + "/x/moved");
    EXPECT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(fileExists(dir + "/x/moved"));

    // The link itself exists, but the check follows it to a target that does not.
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/dangling"));
    EXPECT_FALSE(fileExists(dir + "/dangling"));

    // Removes the folder together with everything in it.
    fileDelete(dir + "/x");
    EXPECT_FALSE(fileExists(dir + "/x"));
    fileDelete(dir + "/x"); // nothing there: no effect
}

// The image keeps its fractional size while the bitmap is cut to whole pixels, 10.7 x 5.2 becoming
// 10 x 5, so (9, 4) is the last pixel. Alpha 0.5 is 127.5 of 255, hence the tolerance of 1.
TEST(SharedHelpers, ColorImage)
{
    const image::PointImage img = createColorImage(QSizeF(10.7, 5.2), image::RGBColor{1, 0, 0, 0.5f});
    EXPECT_EQ(img.size(), QSizeF(10.7, 5.2));
    EXPECT_EQ(img.bitmap().size(), QSize(10, 5));
    const QColor px = img.bitmap().pixelColor(9, 4);
    EXPECT_EQ(px.red(), 255);
    EXPECT_NEAR(px.alpha(), 128, 1);
    // A width of 0.5 cuts down to no pixels at all, which gives a null image, as do infinite and
    // huge sizes.
    EXPECT_TRUE(createColorImage(QSizeF(0.5, 10), image::RGBColor::white()).isNull());
    EXPECT_TRUE(createColorImage(QSizeF(qInf(), 10), image::RGBColor::white()).isNull());
    EXPECT_TRUE(createColorImage(QSizeF(1e9, 1e9), image::RGBColor::white()).isNull());
}

TEST(SharedHelpers, TotalsecsIsUnixTime)
{
    // Readings on both sides keep the test valid when the second changes in between.
    const auto before = std::uint64_t(QDateTime::currentSecsSinceEpoch());
    const auto t = Totalsecs();
    const auto after = std::uint64_t(QDateTime::currentSecsSinceEpoch());
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);
}

TEST(SharedHelpers, ScreenSize)
{
    const QSizeF full = getScreensize(true);
    // The visible area may equal the full screen where nothing is reserved, so the checks allow
    // equality.
    const QSizeF visible = getScreensize(false);
    EXPECT_GT(full.width(), 0);
    EXPECT_LE(visible.width(), full.width());
    EXPECT_LE(visible.height(), full.height());
}
