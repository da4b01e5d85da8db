// Runs under C.UTF-8 and again under de_DE.UTF-8: what a package holds must
// not depend on the user's locale.

#include "platform/plist/PlistTool.h"
#include "project/format/ProjectFormat.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Sample input shared by the tests below. Its three planets differ on purpose: one made by
// newPlanet, one whose texts hold non-ASCII characters, XML markup characters and a colour with
// alpha 0.5, and one with a blank and an empty text. The expected lists and colours further down
// are written out by hand from these values, so a change here must be carried over there.
project::CompositionValues composition()
{
    project::CompositionValues v;
    v.planets = {
        planets::planetRecord::newPlanet("1700000000", "Earth"),
        planets::planetRecord("1700000001", QString::fromUtf8("Mœbius ☉ 𝔐 \"<&>\""), "0", "82", "48", "-12.5", "+.5",
                              "1e3", "0.1", image::RGBColor{0.25f, 0.5f, 0.75f, 0.5f}),
        planets::planetRecord("1700000002", "  ", "1", "0", "0", "", "x", "0", "24",
                              image::RGBColor{1.f, 0.f, 0.f, 1.f}),
    };
    v.documentWidth = "800";
    v.documentHeight = "60a"; // a half-typed field is stored as it stands
    v.backdropIndex = 3;
    // These seven texts land unchanged at indices 3 to 9 of the scene settings list, after width,
    // height and backdrop index.
    v.cameraSettings = {"45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1"};
    v.lightX = 0.25;
    v.lightY = -1234.5;
    v.lightZ = 100;
    v.lightColor = image::RGBColor{0.9f, 0.8f, 0.1f, 1.f};
    return v;
}

// The expected NSRGB text ends in a NUL character, appended as a QChar because a C string would
// stop before it.
QJsonValue colorJson(const char *components)
{
    return QJsonObject{{"class", "NSColor"}, {"space", 1}, {"NSRGB", QString::fromLatin1(components) + QChar(0)}};
}

} // namespace

TEST(ProjectFormat, SceneSettingsListHoldsThe31TextsInOrder)
{
    // Thirteen texts carry values: width, height, backdrop, seven for the camera and three for the
    // light. Eighteen "0" texts then fill the list up to 31. The light numbers have six decimals
    // and a point, so -1234.5 becomes "-1234.500000" under de_DE as well.
    const QStringList expected =
        QStringList{"800",        "60a", "3", "45.0",     "45.0",         "0.000000",  "0.000000",
                    "500.000000", "1",   "1", "0.250000", "-1234.500000", "100.000000"} +
        QStringList(18, "0");
    EXPECT_EQ(project::sceneSettingsList(composition()), expected);
    // What plistlib reads from data2.xml: exactly those 31 strings.
    QJsonArray strings;
    for (const QString &s : expected)
        strings.append(s);
    EXPECT_EQ(plisttool::load(project::encodePackage(composition()).data2), QJsonDocument(strings));
    EXPECT_TRUE(project::encodeSceneSettings({"1"}).startsWith("<?xml"));
}

TEST(ProjectFormat, PlistlibReadsThePlanetListAndTheLightColoursInTheirLayout)
{
    const project::PackageFiles files = project::encodePackage(composition());
    QString why;
    const QJsonDocument planets = plisttool::decode(files.data1, &why);
    ASSERT_FALSE(planets.isNull()) << why.toStdString();
    QJsonArray records;
    for (const planets::planetRecord &p : composition().planets) {
        QJsonArray entries;
        // Entries are compared as an array, so their order must follow keys(). The colour is no
        // plain text, so it gets a null placeholder here that the loop further down replaces.
        for (int k = 0; k < planets::planetRecord::KeyCount; ++k) {
            const QString key = planets::planetRecord::keys()[size_t(k)];
            entries.append(QJsonArray{key, k == planets::planetRecord::Color ? QJsonValue()
                                                                             : p.text(planets::planetRecord::Key(k))});
        }
        records.append(QJsonObject{{"class", "NSDictionary"}, {"entries", entries}});
    }
    // The colours as the platform writes them: "r g b" or "r g b a", nine digits at most.
    const char *colours[] = {"0 0 1", "0.25 0.5 0.75 0.5", "1 0 0"};
    // toObject() and toArray() return copies, so each changed level has to be stored back into the
    // one above it. The bound must match the number of planets in composition().
    for (int i = 0; i < 3; ++i) {
        QJsonObject record = records[i].toObject();
        QJsonArray entries = record["entries"].toArray();
        entries[planets::planetRecord::Color] = QJsonArray{"color", colorJson(colours[i])};
        record["entries"] = entries;
        records[i] = record;
    }
    EXPECT_EQ(planets, QJsonDocument(QJsonObject{{"class", "NSArray"}, {"items", records}}));

    const QJsonDocument light = plisttool::decode(files.data3, &why);
    ASSERT_FALSE(light.isNull()) << why.toStdString();
    // 0.9f has no exact binary form and reads 0.899999976 at nine digits. Its alpha of 1 is left
    // out, and data3 repeats the one light colour five times.
    const QJsonValue c = colorJson("0.899999976 0.800000012 0.100000001");
    EXPECT_EQ(light, QJsonDocument(QJsonObject{{"class", "NSArray"}, {"items", QJsonArray{c, c, c, c, c}}}));

    // A list without planets still has to decode to an array with no items, not to a null
    // document.
    const QJsonDocument none = plisttool::decode(project::encodePlanetList({}), &why);
    EXPECT_EQ(none, QJsonDocument(QJsonObject{{"class", "NSArray"}, {"items", QJsonArray{}}})) << why.toStdString();
}

TEST(ProjectFormat, EveryValueComesBack)
{
    const project::CompositionValues v = composition();
    project::ReadError error;
    const auto back = project::decodePackage(project::encodePackage(v), &error);
    ASSERT_TRUE(back) << error.message().toStdString();
    EXPECT_EQ(back->planets, v.planets);
    EXPECT_EQ(back->lightColor, v.lightColor);
    // Width and height are compared as texts, which lets the half-typed "60a" survive the round
    // trip.
    EXPECT_EQ(back->widthText, "800");
    EXPECT_EQ(back->heightText, "60a");
    EXPECT_EQ(back->backdropIndex, 3);
    ASSERT_TRUE(back->camera);
    // The depth comes from the fifth camera text, "500.000000", and the two flags below from the
    // closing "1", "1".
    EXPECT_EQ(back->camera->z, 500.f);
    EXPECT_TRUE(back->camera->orthographic && back->camera->autoDepthRange);
    EXPECT_EQ(back->lightTexts, (std::array<QString, 3>{"0.250000", "-1234.500000", "100.000000"}));
    EXPECT_TRUE(back->lightPositionValid());

    // With just the camera filled in, the package must still decode, giving no planets and a white
    // light.
    project::CompositionValues empty;
    empty.cameraSettings = v.cameraSettings;
    const auto none = project::decodePackage(project::encodePackage(empty), &error);
    ASSERT_TRUE(none) << error.message().toStdString();
    EXPECT_TRUE(none->planets.isEmpty());
    EXPECT_EQ(none->lightColor, image::RGBColor::white());
}
