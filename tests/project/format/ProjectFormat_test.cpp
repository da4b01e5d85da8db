/*
 * Exercises the reading, judging and writing of a package: a folder with data1.xml (planet list),
 * data2.xml (scene settings) and data3.xml (light colour). Small helpers build valid settings,
 * archives and package folders, and each test then changes one thing and checks the decoded fields
 * or the ReadError. The early tests work on byte arrays alone. The later ones write real folders
 * under the scratch path, and there the waits of readPackage go to a callback that adds them up or
 * records them. Expected values lean on the shared base settings and on oneEarth(), so a change to
 * either reaches many tests.
 */
#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PlistTool.h"
#include "project/format/ProjectFormat.h"
#include "support/FileTrees.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using plist::keyed::Object;

namespace {

// By position: 0 width, 1 height, 2 backdrop index, 3 and 4 the fields of view, 5 to 7 the camera
// position, 8 orthographic, 9 automatic depth range, 10 to 12 the light position. Tests address
// entries by these numbers, so the order must stay.
const QStringList good13 = {"800",        "600", "0", "45.0",     "45.0",     "0.000000",  "0.000000",
                            "500.000000", "1",   "1", "0.000000", "0.000000", "100.000000"};

// Works on a copy, so the base list stays valid for the next case. The index must lie within 0 to
// 12.
QStringList with(int index, const QString &text)
{
    QStringList s = good13;
    s[index] = text;
    return s;
}

// Starts from a fresh DecodedPackage on each call, so no verdict of an earlier case can leak into
// the next one.
project::DecodedPackage judged(const QStringList &e)
{
    project::DecodedPackage d;
    project::judgeSceneSettings(e, &d);
    return d;
}

// An archive in the public layout written by plistlib; `objects` follow
// "$null" and the root is UID 1.
QByteArray archiveFixture(const QByteArray &objects)
{
    // UIDs count positions in "$objects": "$null" is 0, the first object passed in is 1, the
    // second 2, and so on. Putting an object in the middle shifts the UIDs after it, and
    // references to them must be renumbered. The text must not end with a comma, because the
    // closing brackets follow directly.
    return plisttool::dump(R"({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": {"$uid": 1}},
        "$objects": ["$null", )" +
                           objects + "]}");
}

// Returns void because ASSERT_TRUE needs that. A failed open is recorded and leaves only this
// helper, while the calling test goes on. An existing file is truncated, and the data is flushed
// when f goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// The smallest composition the tests save: one planet, a size, and the seven camera texts that
// match entries 3 to 9 of the base settings. What is not set here keeps the defaults of
// CompositionValues.
project::CompositionValues oneEarth()
{
    project::CompositionValues v;
    v.planets = {planets::planetRecord::newPlanet("1700000000", "Earth")};
    v.documentWidth = "800";
    v.documentHeight = "600";
    v.cameraSettings = {"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    return v;
}

void writePackageFiles(const QString &dir, const project::PackageFiles &files)
{
    writeFile(dir + "/data1.xml", files.data1);
    writeFile(dir + "/data2.xml", files.data2);
    writeFile(dir + "/data3.xml", files.data3);
}

// The default folder is worked out anew at each call. Calling this again for the same folder
// overwrites the three files and leaves other files there alone.
QString package(const project::PackageFiles &files, const QString &dir = testenv::scratch() + "/orbit.qdx")
{
    QDir().mkpath(dir);
    writePackageFiles(dir, files);
    return dir;
}

} // namespace

TEST(ProjectFormat, DocumentSizeIsJudgedAsPositiveIntegerTextsInRange)
{
    // Rows sit on both sides of each limit: widths 401 to 6400 and heights 301 to 6400 pass, while
    // 400, 6401 and 300 fail. The other rows show that the text itself counts: a leading zero, a
    // sign, a fraction or a trailing space fails even where the number would fit, and the row of
    // many nines must fail without wrapping into the range.
    struct Case {
        const char *width, *height;
        bool widthValid, heightValid;
    };
    const Case cases[] = {
        {"6400", "301", true, true},
        {"401", "6400", true, true},
        {"400", "600", false, true},
        {"6401", "600", false, true},
        {"0800", "600", false, true},
        {"800.0", "600", false, true},
        {"+800", "600", false, true},
        {"800 ", "600", false, true},
        {"", "600", false, true},
        {"800", "300", true, false},
        {"800", "6401", true, false},
        {"800", "60a", true, false},
        {"800", "99999999999999999999999999999999999999999", true, false},
    };
    for (const Case &c : cases) {
        QStringList e = good13;
        e[0] = c.width;
        e[1] = c.height;
        // Each side gets its own verdict, so "400" by "600" gives widthValid false and heightValid
        // true, and only the combined documentSizeValid() turns false.
        const auto d = judged(e);
        EXPECT_EQ(d.widthValid, c.widthValid) << c.width;
        EXPECT_EQ(d.heightValid, c.heightValid) << c.height;
        EXPECT_EQ(d.documentSizeValid(), c.widthValid && c.heightValid);
        // Both texts go into the fields whatever they hold.
        EXPECT_EQ(d.widthText, c.width);
        EXPECT_EQ(d.heightText, c.height);
    }
    // The accepted texts also arrive as numbers: 6400 from the replaced entry, 600 from the
    // untouched base list.
    const auto d = judged(with(0, "6400"));
    EXPECT_EQ(d.width, 6400.f);
    EXPECT_EQ(d.height, 600.f);
}

TEST(ProjectFormat, BackdropCameraAndLightAreJudgedByTheirRules)
{
    // Only a single digit from 0 to 5 is an index. "00", " 1" and "-0" are refused although a
    // lenient number parser would take them for 0 or 1.
    for (const char *n : {"0", "1", "2", "3", "4", "5"})
        EXPECT_EQ(judged(with(2, n)).backdropIndex, QString(n).toInt()) << n;
    for (const char *n : {"6", "7", "8", "00", "", " 1", "-0", "1.0"})
        EXPECT_FALSE(judged(with(2, n)).backdropIndex) << n;

    // One bad entry among the camera texts leaves the whole camera empty, so a row needs only the
    // entry it changes and the expected outcome. The fields of view (3 and 4) accept 30 and 90
    // themselves. Positions may have a sign and may lack digits before the point, but not after
    // it: "+.5" passes and "5." fails. Entry 7 must also be above zero.
    struct Camera {
        int index;
        const char *text;
        bool valid;
    };
    const Camera cameras[] = {
        {3, "30", true},
        {3, "90", true},
        {3, "29.9", false},
        {3, "90.1", false},
        {4, "30.0", true},
        {4, "1e2", false},
        {5, "-123.25", true},
        {5, "+.5", true},
        {5, "5.", false},
        {6, "abc", false},
        {7, "0", false},
        {7, "-5", false},
        {7, "0.001", true},
        {7, "", false},
        {6, "100000000000000000000000000000000000000000000000", false}, // not finite in single precision
    };
    for (const Camera &c : cameras) {
        const auto d = judged(with(c.index, c.text));
        EXPECT_EQ(bool(d.camera), c.valid) << c.index << " " << c.text;
    }
    // Entry 5 is the camera's x. The field of view still comes from the base list, which shows
    // that the entries are not shifted.
    const auto cam = judged(with(5, "-12.5"));
    ASSERT_TRUE(cam.camera);
    EXPECT_EQ(cam.camera->x, -12.5f);
    EXPECT_EQ(cam.camera->fovX, 45.f);

    // Only "1" turns a flag on.
    for (const char *flag : {"yes", "YES", "true", "01", "", "0"}) {
        QStringList e = with(8, flag);
        e[9] = flag;
        const auto d = judged(e);
        // An unknown flag text counts as off and does not make the camera invalid, unlike a bad
        // number.
        ASSERT_TRUE(d.camera) << flag;
        EXPECT_FALSE(d.camera->orthographic) << flag;
        EXPECT_FALSE(d.camera->autoDepthRange) << flag;
    }

    // Light coordinates may be negative, unlike entry 7 of the camera, which refuses "-5".
    const auto negZ = judged(with(12, "-5"));
    EXPECT_TRUE(negZ.lightPositionValid());
    const auto badX = judged(with(10, "x1"));
    EXPECT_FALSE(badX.lightPositionValid());
    // Validity is kept for each coordinate: the bad x leaves y and z valid, and its text is kept
    // as it was read.
    EXPECT_EQ(badX.lightValid, (std::array<bool, 3>{false, true, true}));
    EXPECT_EQ(badX.lightTexts[0], "x1");
}

// In data1, UID 1 is the list and UID 3 its only record, whose keys are UIDs 10 to 21 and whose
// values stand in the same order. For example "styleindex" (13) and "surfaceindex" (14) both point
// to UID 31, the text "7", so objects may be shared. The empty texts at UIDs 22 to 29 are
// referenced by nothing and only move the values to 30 and up.
TEST(ProjectFormat, ReadsPackagesWrittenInThePublicLayout)
{
    // data1: mutable classes, keys in another order, an extra key, reserved
    // values that are not "0", a mutable string and a device-white colour.
    const QByteArray data1 = archiveFixture(R"(
        {"$class": {"$uid": 2}, "NS.objects": [{"$uid": 3}]},
        {"$classname": "NSMutableArray", "$classes": ["NSMutableArray", "NSArray", "NSObject"]},
        {"$class": {"$uid": 4}, "NS.keys": [
            {"$uid": 10}, {"$uid": 11}, {"$uid": 12}, {"$uid": 13}, {"$uid": 14}, {"$uid": 15}, {"$uid": 16},
            {"$uid": 17}, {"$uid": 18}, {"$uid": 19}, {"$uid": 20}, {"$uid": 21}],
         "NS.objects": [
            {"$uid": 5}, {"$uid": 6}, {"$uid": 30}, {"$uid": 31}, {"$uid": 31}, {"$uid": 32}, {"$uid": 33},
            {"$uid": 34}, {"$uid": 35}, {"$uid": 7}, {"$uid": 36}, {"$uid": 36}]},
        {"$classname": "NSMutableDictionary", "$classes": ["NSMutableDictionary", "NSDictionary", "NSObject"]},
        "1699999999",
        {"$class": {"$uid": 8}, "NS.string": "Vénus"},
        {"$class": {"$uid": 9}, "NSColorSpace": 4, "NSWhite": {"$data": "0.5\u0000"}},
        {"$classname": "NSMutableString", "$classes": ["NSMutableString", "NSString", "NSObject"]},
        {"$classname": "NSColor", "$classes": ["NSColor", "NSObject"]},
        "tsecs", "name", "state", "styleindex", "surfaceindex", "xvalue", "yvalue", "zvalue", "radius", "color",
        "value1", "extra", "", "", "", "", "", "", "", "",
        "1", "7", "-3.5", "2", "0.5", "30", "x")");
    // This list runs on past the thirteen entries that have a meaning here, and the package must
    // still open. The two fields of view differ, 60 and 50, so that the check of fovY below would
    // notice if they were swapped.
    const QByteArray data2 = plisttool::dump(
        R"(["1024", "768", "5", "60.0", "50.0", "1.000000", "2.000000", "300.000000", "0", "1",
            "4.000000", "5.000000", "6.000000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
            "0", "0", "0", "0", "0"])",
        true);
    // All five entries refer to the same colour object, UID 3. It carries its components twice, as
    // NSRGB and NSComponents, plus a colour space object, and must come out as 1, 0.5, 0.25 with
    // alpha 1.
    const QByteArray data3 = archiveFixture(R"(
        {"$class": {"$uid": 2}, "NS.objects": [{"$uid": 3}, {"$uid": 3}, {"$uid": 3}, {"$uid": 3}, {"$uid": 3}]},
        {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]},
        {"$class": {"$uid": 4}, "NSColorSpace": 1, "NSRGB": {"$data": "1 0.5 0.25\u0000"},
         "NSComponents": {"$data": "1 0.5 0.25 1"}, "NSCustomColorSpace": {"$uid": 5}},
        {"$classname": "NSColor", "$classes": ["NSColor", "NSObject"]},
        {"$class": {"$uid": 6}, "NSID": 1},
        {"$classname": "NSColorSpace", "$classes": ["NSColorSpace", "NSObject"]})");

    project::ReadError error;
    const auto d = project::decodePackage({data1, data2, data3}, &error);
    ASSERT_TRUE(d) << error.message().toStdString();
    ASSERT_EQ(d->planets.size(), 1);
    // Style and surface are both "7" through the shared text. The white value 0.5 becomes equal
    // red, green and blue, with alpha 1 because the archive gives none.
    EXPECT_EQ(d->planets[0], planets::planetRecord("1699999999", QString::fromUtf8("Vénus"), "1", "7", "7", "-3.5", "2",
                                                   "0.5", "30", image::RGBColor{0.5f, 0.5f, 0.5f, 1.f}));
    // The file holds "x" for this key (UID 20 points to UID 36), yet the record reports "0": what
    // is stored under a reserved key is not taken over.
    EXPECT_EQ(d->planets[0].text(planets::planetRecord::Value1), "0");
    EXPECT_EQ(d->lightColor, (image::RGBColor{1.f, 0.5f, 0.25f, 1.f}));
    EXPECT_TRUE(d->documentSizeValid());
    EXPECT_EQ(d->backdropIndex, 5);
    ASSERT_TRUE(d->camera);
    EXPECT_EQ(d->camera->fovY, 50.f);
    EXPECT_FALSE(d->camera->orthographic);
    EXPECT_EQ(d->lightTexts[2], "6.000000");
}

TEST(ProjectFormat, RefusesADamagedFileByName)
{
    // Each case replaces one file of this sound package, so the error must name that file and no
    // other.
    const project::PackageFiles good = project::encodePackage(oneEarth());
    auto withPlanet = [](const char *recordJson) {
        return archiveFixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 3}]},
            {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]}, )" +
                              QByteArray(recordJson));
    };
    // Records of the ten keys, each missing or mistyped in one place.
    Object::Dictionary record;
    // Puts the keys in the order of the enum, so the position in the record equals the enum value.
    // The erase and the two replacements below index by Radius, Color and Name and rely on that.
    for (int k = 0; k <= planets::planetRecord::Color; ++k)
        record.emplace_back(planets::planetRecord::keys()[size_t(k)], k == planets::planetRecord::Color
                                                                          ? Object(image::RGBColor{})
                                                                          : Object(QStringLiteral("1")));
    Object::Dictionary withoutRadius = record, colourAsText = record, nameAsColour = record;
    withoutRadius.erase(withoutRadius.begin() + planets::planetRecord::Radius);
    colourAsText[planets::planetRecord::Color].second = Object(QStringLiteral("blue"));
    nameAsColour[planets::planetRecord::Name].second = Object(image::RGBColor{});
    auto planetList = [&](const Object::Dictionary &r) {
        return plist::keyed::archive(Object(Object::Array{Object(r)}));
    };
    // The reason is a fragment that the message must contain. Settings are counted from 0 and
    // planets from 1: the bare number 7 is the sixth entry and is reported as "setting 5", while
    // the first record is "planet 1".
    struct Case {
        const char *what;
        int file; // 1, 2 or 3
        QByteArray bytes;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"settings that are no list", 2, plisttool::dump(R"({"a": "b"})", true), "no list"},
        {"twelve settings", 2, plisttool::dump(R"(["1","2","3","4","5","6","7","8","9","10","11","12"])", true),
         "12 settings"},
        {"a setting that is a number", 2,
         plisttool::dump(R"(["800","600","0","45.0","45.0",7,"0","500","1","1","0","0","100"])", true), "setting 5"},
        {"an empty file", 2, QByteArray(), "empty"},
        {"an empty colour list", 3, project::encodePlanetList({}), "no light colour"},
        {"a colour list of texts", 3, archiveFixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 3}]},
                           {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]}, "red")"),
         "no light colour"},
        {"a planet list that is a colour", 1, plist::keyed::archive(Object(image::RGBColor{})), "no planet list"},
        {"a record that is a text", 1, withPlanet(R"("Earth")"), "planet 1 is not a planet record"},
        {"a record without a radius", 1, planetList(withoutRadius), "planet 1 has no \u201cradius\u201d"},
        {"a record whose colour is a text", 1, planetList(colourAsText),
         "\u201ccolor\u201d of planet 1 is not a colour"},
        {"a record whose name is a colour", 1, planetList(nameAsColour), "\u201cname\u201d of planet 1 is not a text"},
        {"a foreign class", 1,
         withPlanet(
             R"({"$class": {"$uid": 4}, "NS.time": 0}, {"$classname": "NSDate", "$classes": ["NSDate", "NSObject"]})"),
         "\"NSDate\""},
        {"a cut-off planet list", 1, good.data1.left(good.data1.size() / 2), "damaged"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each case keeps the damage of one from reaching the next. The
        // conditional below yields the chosen member itself, so the assignment replaces that
        // file's bytes.
        project::PackageFiles files = good;
        (c.file == 1 ? files.data1 : c.file == 2 ? files.data2 : files.data3) = c.bytes;
        project::ReadError error;
        EXPECT_FALSE(project::decodePackage(files, &error)) << c.what;
        EXPECT_EQ(error.fileName, QString("data%1.xml").arg(c.file)) << c.what;
        EXPECT_TRUE(error.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.reason.toStdString();
        EXPECT_TRUE(error.message().contains(error.fileName));
    }
    // The unaltered record must decode. This shows that the refusals above come from the one
    // change made to each copy and not from the way the record was built.
    EXPECT_TRUE(project::decodePlanetList(plist::keyed::archive(Object(Object::Array{Object(record)}))));
}

TEST(ProjectFormat, ReadsOnlyRegularFilesOfBoundedSize)
{
    const QString dir = package(project::encodePackage(oneEarth()));
    project::ReadError error;
    const auto d = project::readPackage(dir, &error);
    ASSERT_TRUE(d) << error.message().toStdString();
    EXPECT_EQ(d->planets.size(), 1);

    // A link to the package is followed (one inside it is not: see below).
    ASSERT_TRUE(QFile::link(dir, testenv::scratch() + "/link.qdx"));
    const auto linked = project::readPackage(testenv::scratch() + "/link.qdx", &error);
    ASSERT_TRUE(linked) << error.message().toStdString();
    EXPECT_EQ(linked->planets, d->planets);
}

// Each refusal names the file and why; what a save replacing the package
// could cause (a missing file or folder) is read again first, and is
// reported as itself when it stays; the rest is refused at once.
TEST(ProjectFormat, RefusesAPackageThatCannotBeReadAndSaysWhy)
{
    using Kind = project::ReadError::Kind;
    // Taken from the errno and not spelled out, so the expected text is the one the platform
    // gives.
    const QString missing = files::errnoText(ENOENT);
    // One byte over the cap is enough to be refused. The inner function holds name and cap by
    // value because it runs later, when the table is walked and the parameters of this call are
    // gone.
    const auto oversize = [](const QString &name, qint64 cap) {
        return [name, cap](const QString &dir) {
            QFile big(dir + "/" + name);
            EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(cap + 1));
            return dir;
        };
    };
    // Makes the package's file `name` a link to `to`, a whole copy of what
    // it held: read through the link, the package would open.
    const auto linkIn = [](const QString &name, const QString &to) {
        return [name, to](const QString &dir) {
            const QString from = dir + "/" + name;
            // A relative target is resolved from the package folder, as the link itself will be:
            // "../private/data1.xml" lands beside orbit.qdx. Targets under /dev/ are left as they
            // are and get no copy.
            const QString copy = QFileInfo(QDir(dir).filePath(to)).absoluteFilePath();
            if (!copy.startsWith("/dev/")) {
                QDir().mkpath(QFileInfo(copy).absolutePath());
                QFile::remove(copy);
                EXPECT_TRUE(QFile::copy(from, copy));
            }
            EXPECT_TRUE(QFile::remove(from));
            EXPECT_TRUE(QFile::link(to, from));
            return dir;
        };
    };
    const QString isALink = "it is a link, and no link inside a package is opened";
    // For each row, make gets a new sound package, spoils it and returns the path to open, which
    // need not be the package itself. readAgain tells whether the reader is expected to use up its
    // time for trying again before it reports the failure.
    const struct {
        const char *what;
        std::function<QString(const QString &dir)> make; // the path to read
        QString fileName;
        QString says;
        Kind kind;
        bool readAgain;
    } table[] = {
        {"a FIFO, which must neither hang the reader nor be read",
         [](const QString &dir) {
             // The regular file has to go first, since mkfifo fails on a name that exists.
             QFile::remove(dir + "/data2.xml");
             EXPECT_EQ(::mkfifo(QFile::encodeName(dir + "/data2.xml").constData(), 0600), 0);
             return dir;
         },
         "data2.xml", "not a regular file", Kind::Refused, false},
        {"a link to a device", linkIn("data1.xml", "/dev/zero"), "data1.xml", isALink, Kind::Refused, false},
        // Whoever may write the package's folder could point a file of it at
        // the opener's own files: no link inside a package is followed.
        {"data1.xml a link to a file outside the package", linkIn("data1.xml", "../private/data1.xml"), "data1.xml",
         isALink, Kind::Refused, false},
        {"data2.xml a link to a file outside the package", linkIn("data2.xml", "../private/data2.xml"), "data2.xml",
         isALink, Kind::Refused, false},
        {"data3.xml a link to a file outside the package", linkIn("data3.xml", "../private/data3.xml"), "data3.xml",
         isALink, Kind::Refused, false},
        {"data1.xml a link to a file inside the package", linkIn("data1.xml", "copy.xml"), "data1.xml", isALink,
         Kind::Refused, false},
        {"data2.xml a link to a file inside the package", linkIn("data2.xml", "copy.xml"), "data2.xml", isALink,
         Kind::Refused, false},
        {"data3.xml a link to a file inside the package", linkIn("data3.xml", "copy.xml"), "data3.xml", isALink,
         Kind::Refused, false},
        {"a planet list larger than its cap, refused before it is read",
         oversize("data1.xml", project::maxPlanetListBytes), "data1.xml", "larger than 64 MiB (67108864 bytes)",
         Kind::TooLarge, false},
        {"light colours larger than their cap", oversize("data3.xml", project::maxLightColorListBytes), "data3.xml",
         "larger than 1 MiB (1048576 bytes)", Kind::TooLarge, false},
        {"a damaged file",
         [](const QString &dir) {
             // Only the opening mark of a binary property list, with nothing behind it.
             writeFile(dir + "/data3.xml", "bplist00");
             return dir;
         },
         "data3.xml", "", Kind::Refused, false},
        {"a missing file",
         [](const QString &dir) {
             QFile::remove(dir + "/data1.xml");
             return dir;
         },
         "data1.xml", "it cannot be read (" + missing + ")", Kind::Refused, true},
        {"a file of the package", [](const QString &dir) { return dir + "/data3.xml"; }, "data3.xml",
         "it is not a package folder", Kind::Refused, false},
        {"a loop of links",
         [](const QString &dir) {
             // The link's target is its own name, so resolving it never ends and the system
             // answers ELOOP.
             QString loop = dir + "/../loop.qdx";
             EXPECT_TRUE(QFile::link("loop.qdx", loop));
             return loop;
         },
         "loop.qdx", "(" + files::errnoText(ELOOP) + ")", Kind::Refused, false},
        {"nothing at the path", [](const QString &dir) { return dir + "/../none.qdx"; }, "none.qdx",
         "(" + missing + ")", Kind::Refused, true},
        {"no path", [](const QString &) { return QString(); }, "", "(" + missing + ")", Kind::Refused, true},
    };
    int rows = 0;
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        // A folder of its own for each row, because some rows put things beside the package, such
        // as loop.qdx or private, that must not meet those of another row.
        const QString root = testenv::scratch() + "/row" + QString::number(++rows);
        const QString path = row.make(package(project::encodePackage(oneEarth()), root + "/orbit.qdx"));
        std::chrono::milliseconds paused{0};
        project::ReadError error;
        // The callback adds up the requested waits and does not sleep, so rows that use up the
        // whole time still run quickly.
        EXPECT_FALSE(project::readPackage(path, &error, [&](std::chrono::milliseconds ms) { paused += ms; }));
        EXPECT_EQ(error.fileName, row.fileName);
        EXPECT_TRUE(error.reason.contains(row.says)) << error.reason.toStdString();
        EXPECT_EQ(error.kind, row.kind) << error.reason.toStdString();
        EXPECT_EQ(paused >= project::rereadFor, row.readAgain) << paused.count() << " ms";
    }
}

namespace {

// Another composition, so that each of its three files differs from oneEarth's.
project::PackageFiles otherSave()
{
    // The width goes to data2.xml, the planet to data1.xml and the light colour to data3.xml, so a
    // mix of the two saves can be told apart whichever file is the odd one.
    project::CompositionValues v = oneEarth();
    v.documentWidth = "900";
    v.planets = {planets::planetRecord::newPlanet("1700000001", "Mars")};
    v.lightColor = image::RGBColor{1.f, 0.5f, 0.f, 1.f};
    return project::encodePackage(v);
}

} // namespace

// The seam runs before each file is read: there the package is replaced
// between the two reads, and the files read again until both agree.
TEST(ProjectFormat, APackageThatChangesWhileReadIsReadAgainUntilItHoldsStill)
{
    const project::PackageFiles first = project::encodePackage(oneEarth());
    const project::PackageFiles second = otherSave();
    const QString dir = package(first);
    using Kind = project::ReadError::Kind;
    // A pass over the package reads three files, so n is 1 to 3 in the first pass and 4 to 6 in
    // the second. A change at n = 4 makes these two differ; after one pause, 7 to 9 match 4 to 6
    // and the package opens. When it is replaced before every read, a file comes round after three
    // steps, from odd n to even, so it differs from the pass before each time.
    const struct {
        const char *what;
        // Answers the errno for the n-th file read (from 1), after changing
        // the package as a save would.
        std::function<int(int n)> atRead;
        bool opens; // with the second save
        int pauses; // the number of reads again (-1: until the time is up)
        // The failure: its file, words and kind.
        QString fileName;
        QString says;
        Kind kind;
    } table[] = {
        {"replaced between the two reads", [&](int n) { return n == 4 ? (writePackageFiles(dir, second), 0) : 0; },
         true, 1, "", "", Kind::Refused},
        {"replaced between two files of the first read",
         [&](int n) { return n == 2 ? (writePackageFiles(dir, second), 0) : 0; }, true, 1, "", "", Kind::Refused},
        {"its files gone for a moment",
         [&](int n) { return n <= 3 ? ENOENT : (n == 4 ? (writePackageFiles(dir, second), 0) : 0); }, true, 3, "", "",
         Kind::Refused},
        {"replaced before every read", [&](int n) { return writePackageFiles(dir, n % 2 ? first : second), 0; }, false,
         -1, "orbit.qdx", "it changed while it was read", Kind::Changing},
        {"a different file missing each time", [&](int n) { return n % 2 ? ENOENT : 0; }, false, -1, "orbit.qdx",
         "it changed while it was read", Kind::Changing},
        {"the second save damaged", [&](int n) { return n == 4 ? (writeFile(dir + "/data2.xml", "<plist>"), 0) : 0; },
         false, 1, "data2.xml", "", Kind::Refused},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(row.what);
        // The rows share one folder, so it is put back to the first save before the faults are set
        // up and reads are counted.
        writePackageFiles(dir, first);
        int reads = 0;
        filetrees::ScopedFaults faults;
        // Only ReadFile steps advance the counter; other steps pass with 0. A nonzero answer makes
        // the read fail with that errno. The function holds reads by reference, so the counter is
        // declared before faults and outlives it.
        faults.f.atStep = [&](files::Step step, const QString &path) {
            EXPECT_TRUE(path.startsWith(dir + "/data")) << path.toStdString();
            return step == files::Step::ReadFile ? row.atRead(++reads) : 0;
        };
        std::vector<std::chrono::milliseconds> pauses;
        project::ReadError error;
        const auto read =
            project::readPackage(dir, &error, [&](std::chrono::milliseconds ms) { pauses.push_back(ms); });
        ASSERT_EQ(bool(read), row.opens) << error.message().toStdString();
        if (read) {
            // One value from each of the three files: all must come from the second save, so a
            // package pieced together from both would fail here.
            EXPECT_EQ(read->widthText, "900");
            EXPECT_EQ(read->planets.first().name(), "Mars");
            EXPECT_EQ(read->lightColor, (image::RGBColor{1.f, 0.5f, 0.f, 1.f}));
        } else {
            // A package that never settles is reported under its folder name, since no single file
            // is to blame. Damage that stays the same on reading again is reported under the
            // file's own name.
            EXPECT_EQ(error.fileName, row.fileName);
            EXPECT_TRUE(error.reason.contains(row.says)) << error.reason.toStdString();
            EXPECT_EQ(error.kind, row.kind);
        }
        // Rows with a known count end here. Those marked -1 go on to the checks of how the waiting
        // is spread over time.
        if (row.pauses >= 0) {
            EXPECT_EQ(int(pauses.size()), row.pauses);
            continue;
        }
        // Short pauses that grow a little, for about the time allowed.
        ASSERT_FALSE(pauses.empty());
        EXPECT_EQ(pauses.front(), std::chrono::milliseconds(10));
        EXPECT_TRUE(std::is_sorted(pauses.begin(), pauses.end()));
        EXPECT_LE(pauses.back(), std::chrono::milliseconds(250));
        const auto total = std::accumulate(pauses.begin(), pauses.end(), std::chrono::milliseconds(0));
        EXPECT_GE(total, project::rereadFor);
        // Waiting stops with the first pause that brings the total to rereadFor, so the total
        // without the last pause is still below it.
        EXPECT_LT(total, project::rereadFor + pauses.back());
    }
}

TEST(ProjectFormat, AFieldTextXmlCannotHoldIsStoredWithAReplacementCharacter)
{
    QStringList e = good13;
    // Five characters: 8, U+0001, 0, U+0000, 0. The length is given because the text holds a null
    // character, which would otherwise end it early.
    e[0] = QString::fromUtf16(u"8\u00010\u00000", 5);
    const QByteArray data2 = project::encodeSceneSettings(e);
    const auto back = project::decodeSceneSettings(data2);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0], QString::fromUtf8("8\ufffd0\ufffd0"));
    EXPECT_EQ(back->mid(1), good13.mid(1));
    // Loading the bytes with the separate tool shows that the replacement is in the stored file
    // and is not made by decodeSceneSettings while reading.
    EXPECT_EQ(plisttool::load(data2)[0].toString(), QString::fromUtf8("8\ufffd0\ufffd0"));
}

TEST(ProjectFormat, TheFuzzSeedsDecode)
{
    // tests/fuzz/corpus, written by plistlib (tests/fuzz/make_corpus.py).
    const QDir corpus(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../fuzz/corpus");
    // Uses EXPECT because a function that returns a value cannot hold an ASSERT. A file that
    // cannot be opened is reported by name.
    auto bytes = [&](const QString &name) {
        QFile f(corpus.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return f.readAll();
    };
    const auto two = project::decodePlanetList(bytes("archive/data1-two-planets"));
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2);
    EXPECT_EQ((*two)[1].name(), QString::fromUtf8("Vénus ☉"));
    EXPECT_EQ((*two)[1].color(), (image::RGBColor{0.5f, 0.5f, 0.5f, 0.25f}));
    EXPECT_TRUE(project::decodePlanetList(bytes("archive/data1-mutable")));
    // An empty planet list is a valid result, not a failure, whereas an empty colour list is
    // refused as having no light colour.
    EXPECT_EQ(project::decodePlanetList(bytes("archive/data1-empty")), planets::PlanetRecords());
    EXPECT_EQ(project::decodeLightColorList(bytes("archive/data3-five-colours")),
              (image::RGBColor{1.f, 0.5f, 0.25f, 1.f}));
    EXPECT_EQ(project::decodeLightColorList(bytes("archive/data3-cmyk-named")),
              (image::RGBColor{0.5f, 0.f, 0.25f, 1.f}));
    // Both files must give the same thirteen texts, whichever form the property list is stored in.
    for (const char *name : {"scenesettings/data2.xml", "scenesettings/data2-binary"}) {
        const auto s = project::decodeSceneSettings(bytes(name));
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(*s, good13);
    }
}
