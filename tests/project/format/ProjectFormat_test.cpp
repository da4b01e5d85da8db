#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PlistTool.h"
#include "project/format/ProjectFormat.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using plist::keyed::Object;

namespace {

const QStringList good13 = {"800",        "600", "0", "45.0",     "45.0",     "0.000000",  "0.000000",
                            "500.000000", "1",   "1", "0.000000", "0.000000", "100.000000"};

QStringList with(int index, const QString &text)
{
    QStringList s = good13;
    s[index] = text;
    return s;
}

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
    return plisttool::dump(R"({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": {"$uid": 1}},
        "$objects": ["$null", )" +
                           objects + "]}");
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

project::CompositionValues oneEarth()
{
    project::CompositionValues v;
    v.planets = {planets::planetRecord::newPlanet("1700000000", "Earth")};
    v.documentWidth = "800";
    v.documentHeight = "600";
    v.cameraSettings = {"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    return v;
}

QString package(const project::PackageFiles &files)
{
    QString dir = testenv::scratch() + "/orbit.qdx";
    QDir().mkpath(dir);
    writeFile(dir + "/data1.xml", files.data1);
    writeFile(dir + "/data2.xml", files.data2);
    writeFile(dir + "/data3.xml", files.data3);
    return dir;
}

} // namespace

TEST(ProjectFormat, DocumentSizeIsJudgedAsPositiveIntegerTextsInRange)
{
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
        const auto d = judged(e);
        EXPECT_EQ(d.widthValid, c.widthValid) << c.width;
        EXPECT_EQ(d.heightValid, c.heightValid) << c.height;
        EXPECT_EQ(d.documentSizeValid(), c.widthValid && c.heightValid);
        // Both texts go into the fields whatever they hold.
        EXPECT_EQ(d.widthText, c.width);
        EXPECT_EQ(d.heightText, c.height);
    }
    const auto d = judged(with(0, "6400"));
    EXPECT_EQ(d.width, 6400.f);
    EXPECT_EQ(d.height, 600.f);
}

TEST(ProjectFormat, BackdropCameraAndLightAreJudgedByTheirRules)
{
    for (const char *n : {"0", "1", "2", "3", "4", "5"})
        EXPECT_EQ(judged(with(2, n)).backdropIndex, QString(n).toInt()) << n;
    for (const char *n : {"6", "7", "8", "00", "", " 1", "-0", "1.0"})
        EXPECT_FALSE(judged(with(2, n)).backdropIndex) << n;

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
    const auto cam = judged(with(5, "-12.5"));
    ASSERT_TRUE(cam.camera);
    EXPECT_EQ(cam.camera->x, -12.5f);
    EXPECT_EQ(cam.camera->fovX, 45.f);

    // Only "1" turns a flag on.
    for (const char *flag : {"yes", "YES", "true", "01", "", "0"}) {
        QStringList e = with(8, flag);
        e[9] = flag;
        const auto d = judged(e);
        ASSERT_TRUE(d.camera) << flag;
        EXPECT_FALSE(d.camera->orthographic) << flag;
        EXPECT_FALSE(d.camera->autoDepthRange) << flag;
    }

    const auto negZ = judged(with(12, "-5"));
    EXPECT_TRUE(negZ.lightPositionValid());
    const auto badX = judged(with(10, "x1"));
    EXPECT_FALSE(badX.lightPositionValid());
    EXPECT_EQ(badX.lightValid, (std::array<bool, 3>{false, true, true}));
    EXPECT_EQ(badX.lightTexts[0], "x1");
}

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
    const QByteArray data2 = plisttool::dump(
        R"(["1024", "768", "5", "60.0", "50.0", "1.000000", "2.000000", "300.000000", "0", "1",
            "4.000000", "5.000000", "6.000000", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
            "0", "0", "0", "0", "0"])",
        true);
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
    EXPECT_EQ(d->planets[0], planets::planetRecord("1699999999", QString::fromUtf8("Vénus"), "1", "7", "7", "-3.5", "2",
                                                   "0.5", "30", image::RGBColor{0.5f, 0.5f, 0.5f, 1.f}));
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
    const project::PackageFiles good = project::encodePackage(oneEarth());
    auto withPlanet = [](const char *recordJson) {
        return archiveFixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 3}]},
            {"$classname": "NSArray", "$classes": ["NSArray", "NSObject"]}, )" +
                              QByteArray(recordJson));
    };
    // Records of the ten keys, each missing or mistyped in one place.
    Object::Dictionary record;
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
        project::PackageFiles files = good;
        (c.file == 1 ? files.data1 : c.file == 2 ? files.data2 : files.data3) = c.bytes;
        project::ReadError error;
        EXPECT_FALSE(project::decodePackage(files, &error)) << c.what;
        EXPECT_EQ(error.fileName, QString("data%1.xml").arg(c.file)) << c.what;
        EXPECT_TRUE(error.reason.contains(QString::fromUtf8(c.reason))) << c.what << ": " << error.reason.toStdString();
        EXPECT_TRUE(error.message().contains(error.fileName));
    }
    EXPECT_TRUE(project::decodePlanetList(plist::keyed::archive(Object(Object::Array{Object(record)}))));
}

TEST(ProjectFormat, ReadsOnlyRegularFilesOfBoundedSize)
{
    const QString dir = package(project::encodePackage(oneEarth()));
    project::ReadError error;
    const auto d = project::readPackage(dir, &error);
    ASSERT_TRUE(d) << error.message().toStdString();
    EXPECT_EQ(d->planets.size(), 1);

    // Links are followed: one to the package, and a file of it that is a
    // link to a regular file.
    const QString elsewhere = testenv::scratch() + "/elsewhere.xml";
    ASSERT_TRUE(QFile::rename(dir + "/data3.xml", elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dir + "/data3.xml"));
    ASSERT_TRUE(QFile::link(dir, testenv::scratch() + "/link.qdx"));
    const auto linked = project::readPackage(testenv::scratch() + "/link.qdx", &error);
    ASSERT_TRUE(linked) << error.message().toStdString();
    EXPECT_EQ(linked->planets, d->planets);

    // A FIFO must neither hang the reader nor be read.
    ASSERT_TRUE(QFile::remove(dir + "/data2.xml"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "/data2.xml").constData(), 0600), 0);
    EXPECT_FALSE(project::readPackage(dir, &error));
    EXPECT_EQ(error.fileName, "data2.xml");
    ASSERT_TRUE(QFile::remove(dir + "/data2.xml"));
    writeFile(dir + "/data2.xml", project::encodePackage(oneEarth()).data2);

    // A link to a device is no file of the package.
    ASSERT_TRUE(QFile::remove(dir + "/data1.xml"));
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/data1.xml"));
    EXPECT_FALSE(project::readPackage(dir, &error));
    EXPECT_EQ(error.fileName, "data1.xml");
    ASSERT_TRUE(QFile::remove(dir + "/data1.xml"));

    // Larger than its cap: refused before anything is read.
    {
        QFile big(dir + "/data1.xml");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(project::maxPlanetListBytes + 1));
    }
    EXPECT_FALSE(project::readPackage(dir, &error));
    EXPECT_EQ(error.fileName, "data1.xml");
    EXPECT_TRUE(error.reason.contains("too large")) << error.reason.toStdString();

    ASSERT_TRUE(QFile::remove(dir + "/data1.xml"));
    EXPECT_FALSE(project::readPackage(dir, &error));
    EXPECT_EQ(error.fileName, "data1.xml");

    EXPECT_FALSE(project::readPackage(dir + "/data3.xml", &error));
    EXPECT_EQ(error.fileName, "data3.xml");
    EXPECT_FALSE(project::readPackage(testenv::scratch() + "/none.qdx", &error));
    EXPECT_FALSE(project::readPackage(QString(), &error));
}

TEST(ProjectFormat, AFieldTextXmlCannotHoldIsStoredWithAReplacementCharacter)
{
    QStringList e = good13;
    e[0] = QString::fromUtf16(u"8\u00010\u00000", 5);
    const QByteArray data2 = project::encodeSceneSettings(e);
    const auto back = project::decodeSceneSettings(data2);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0], QString::fromUtf8("8\ufffd0\ufffd0"));
    EXPECT_EQ(back->mid(1), good13.mid(1));
    EXPECT_EQ(plisttool::load(data2)[0].toString(), QString::fromUtf8("8\ufffd0\ufffd0"));
}

TEST(ProjectFormat, TheFuzzSeedsDecode)
{
    // tests/fuzz/corpus, written by plistlib (tests/fuzz/make_corpus.py).
    const QDir corpus(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + "/../../fuzz/corpus");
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
    EXPECT_EQ(project::decodePlanetList(bytes("archive/data1-empty")), planets::PlanetRecords());
    EXPECT_EQ(project::decodeLightColorList(bytes("archive/data3-five-colours")),
              (image::RGBColor{1.f, 0.5f, 0.25f, 1.f}));
    EXPECT_EQ(project::decodeLightColorList(bytes("archive/data3-cmyk-named")),
              (image::RGBColor{0.5f, 0.f, 0.25f, 1.f}));
    for (const char *name : {"scenesettings/data2.xml", "scenesettings/data2-binary"}) {
        const auto s = project::decodeSceneSettings(bytes(name));
        ASSERT_TRUE(s) << name;
        EXPECT_EQ(*s, good13);
    }
}
