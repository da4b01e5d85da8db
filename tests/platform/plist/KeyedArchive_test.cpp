/*
 * Checks the reader and writer of keyed archives, in which objects sit in one flat list and refer
 * to each other by index. Archives come either from the writer itself or from JSON that fixture
 * turns into a binary property list, which allows layouts the writer would not produce. Reading
 * has to give back equal objects, or fail with a message that names the reason. In hand-written
 * fixtures the order of the objects matters, because their position is their UID.
 */
#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PlistTool.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using plist::keyed::Object;

namespace {

// An archive in the public layout, written by plistlib: `objects` is the
// JSON of "$objects" after "$null", so the first of them is UID 1.
QByteArray fixture(const char *objects, int root = 1)
{
    // In the JSON, {"$uid": n} stands for a reference and {"$data": ...} for raw bytes. The root
    // is written as given, so a test can also point it outside the list.
    const QByteArray json =
        QByteArray(R"({"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": {"$uid": )") +
        QByteArray::number(root) + R"(}}, "$objects": ["$null", )" + objects + "]}";
    return plisttool::dump(json);
}

// Class entries as the platform's archiver writes them.
#define CLASS(name, ...) R"({"$classname": ")" name R"(", "$classes": [")" name R"(", )" __VA_ARGS__ R"("NSObject"]})"

// Holds the edge cases of each kind: an empty string and an empty array, a character beyond 16
// bits, and colours with and without full alpha. The dictionary has b before a, so a writer that
// sorted its keys would show up in the layout test.
Object sample()
{
    return Object(Object::Array{
        Object(QStringLiteral("plain")),
        Object(QString::fromUtf8("Ünïcode ☄ 𝕏")),
        Object(QString()),
        Object(Object::Dictionary{{"b", Object("second")}, {"a", Object(image::RGBColor{0.1f, 0.2f, 0.3f, 1.f})}}),
        Object(image::RGBColor{1.f, 0.5f, 0.f, 0.25f}),
        Object(Object::Array{}),
    });
}

} // namespace

TEST(KeyedArchive, RoundTripsStringsArraysDictionariesAndColours)
{
    QString error;
    const auto back = plist::keyed::unarchive(plist::keyed::archive(sample()), &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(*back, sample());
    // Components survive bit for bit, whatever their digits.
    const image::RGBColor odd{0.123456789f, 1e-7f, 0.999999940f, 0.333333343f};
    // A decimal text brings back a 32-bit float exactly only with up to nine significant digits.
    // That is why 0.1f appears as 0.100000001 in the layout test; fewer digits could change the
    // last bits.
    EXPECT_EQ(plist::keyed::unarchive(plist::keyed::archive(Object(odd))), Object(odd));
}

TEST(KeyedArchive, WritesThePublicLayout)
{
    QString why;
    const QJsonDocument graph = plisttool::decode(plist::keyed::archive(sample()), &why);
    ASSERT_FALSE(graph.isNull()) << why.toStdString();
    EXPECT_EQ(graph, plisttool::json(R"({"class": "NSArray", "items": [
        "plain", "Ünïcode ☄ 𝕏", "",
        {"class": "NSDictionary", "entries": [["b", "second"],
            ["a", {"class": "NSColor", "space": 1, "NSRGB": "0.100000001 0.200000003 0.300000012\u0000"}]]},
        {"class": "NSColor", "space": 1, "NSRGB": "1 0.5 0 0.25\u0000"},
        {"class": "NSArray", "items": []}]})"));

    // Equal strings and each class are stored once.
    const QJsonDocument raw =
        plisttool::load(plist::keyed::archive(Object(Object::Array{Object("same"), Object("same"), Object("same")})));
    EXPECT_EQ(raw["$objects"].toArray().size(), 4); // $null, "same", the array, its class
}

TEST(KeyedArchive, ReadsArchivesOfOtherWriters)
{
    struct Case {
        const char *what;
        QByteArray archive;
        // Different forms lead to the same kinds of object: mutable classes read as plain ones,
        // and white becomes three equal components. CMYK 0 1 0.5 0.5 turns into red (1 - 0) * (1 -
        // 0.5) = 0.5, green 0 and blue 0.5 * 0.5 = 0.25, with the fifth number as alpha.
        Object expected;
    };
    // Class entries take up UIDs as well. In the first case the dictionary is 1, its class 2, the
    // key 3, the array 4, its class 5, the string 6 and the string's class 7. Adding an object in
    // the middle means renumbering the references behind it.
    const std::vector<Case> cases = {
        {"mutable classes and a mutable string",
         fixture(R"({"$class": {"$uid": 2}, "NS.keys": [{"$uid": 3}], "NS.objects": [{"$uid": 4}]},
                    )" CLASS("NSMutableDictionary", "\"NSDictionary\", ") R"(,
                    "key",
                    {"$class": {"$uid": 5}, "NS.objects": [{"$uid": 6}, {"$uid": 6}]},
                    )" CLASS("NSMutableArray", "\"NSArray\", ") R"(,
                    {"$class": {"$uid": 7}, "NS.string": "mutable"},
                    )" CLASS("NSMutableString", "\"NSString\", ")),
         Object(Object::Dictionary{{"key", Object(Object::Array{Object("mutable"), Object("mutable")})}})},
        {"device RGB without alpha, extra keys ignored",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 2, "NSRGB": {"$data": "0 0.5 1"},
                     "NSComponents": {"$data": "0 0.5 1 1"}, "NSCustomColorSpace": {"$uid": 3}},
                    )" CLASS("NSColor") R"(,
                    {"$class": {"$uid": 4}, "NSID": 7},
                    )" CLASS("NSColorSpace")),
         Object(image::RGBColor{0.f, 0.5f, 1.f, 1.f})},
        {"calibrated white with alpha",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 3, "NSWhite": {"$data": "0.25 0.5\u0000"}},
                    )" CLASS("NSColor")),
         Object(image::RGBColor{0.25f, 0.25f, 0.25f, 0.5f})},
        {"device white",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 4, "NSWhite": {"$data": "1\u0000"}}, )" CLASS("NSColor")),
         Object(image::RGBColor::white())},
        {"device CMYK",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 5, "NSCMYK": {"$data": "0 1 0.5 0.5 0.75\u0000"}},
                    )" CLASS("NSColor")),
         Object(image::RGBColor{0.5f, 0.f, 0.25f, 0.75f})},
        {"named colour with its fallback",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 6, "NSCatalogName": {"$uid": 3},
                     "NSColorName": {"$uid": 4}, "NSColor": {"$uid": 5}},
                    )" CLASS("NSColor") R"(, "System", "controlColor",
                    {"$class": {"$uid": 2}, "NSColorSpace": 3, "NSWhite": {"$data": "0.5\u0000"}})"),
         Object(image::RGBColor{0.5f, 0.5f, 0.5f, 1.f})},
        {"a root that is a plain string", fixture(R"("only")"), Object("only")},
    };
    for (const Case &c : cases) {
        QString error;
        const auto back = plist::keyed::unarchive(c.archive, &error);
        // Stops here on failure, because the next line dereferences the result.
        ASSERT_TRUE(back) << c.what << ": " << error.toStdString();
        EXPECT_EQ(*back, c.expected) << c.what;
    }
}

TEST(KeyedArchive, RefusesWhatItDoesNotRead)
{
    // With one argument CLASS lists the class itself and NSObject. A class in between is passed as
    // a quoted name with its own comma and space.
    const QByteArray array = CLASS("NSArray");
    const QByteArray color = CLASS("NSColor");
    auto rgb = [&](const char *components, int space = 1) {
        // The bytes behind constData() belong to a temporary that lives until the end of this full
        // expression, long enough for fixture to copy them into its JSON.
        return fixture((R"({"$class": {"$uid": 2}, "NSColorSpace": )" + QByteArray::number(space) +
                        R"(, "NSRGB": {"$data": ")" + components + R"("}}, )" + color)
                           .constData());
    };
    // 17 arrays, each holding the next.
    QByteArray deep;
    // Counting up to and including the limit gives one array more than is allowed. The array with
    // UID i + 1 holds UID i + 2, so the last one, 17, refers to the leaf at 18.
    for (int i = 0; i <= plist::keyed::maxArchiveNesting; ++i)
        deep += R"({"$class": {"$uid": 100}, "NS.objects": [{"$uid": )" + QByteArray::number(i + 2) + "}]}, ";
    deep += R"("leaf")";
    // Every array names UID 100 as its class, so the list is filled up to 99 before the class is
    // added. The start is worked out once, before any padding: 17 arrays + 2 = 19, the first free
    // UID after the leaf.
    for (int i = int(deep.count("$class")) + 2; i < 100; ++i)
        deep += R"(, "pad")";
    deep += ", " + array;
    // A root of 200 references to one array of 200 references.
    QByteArray many = R"({"$class": {"$uid": 3}, "NS.objects": [)";
    for (int i = 0; i < 200; ++i)
        many += QByteArray(i ? ", " : "") + R"({"$uid": 2})";
    // The root is UID 1, the shared array 2, the class 3 and the string 4. Four small objects
    // unfold into 200 * 200 = 40000 elements, so a limit on the number of stored objects would not
    // catch this.
    many += R"(]}, {"$class": {"$uid": 3}, "NS.objects": [)";
    for (int i = 0; i < 200; ++i)
        many += QByteArray(i ? ", " : "") + R"({"$uid": 4})";
    many += "]}, " + array + R"(, "x")";

    // A dictionary whose last key repeats its first: small ones are searched
    // in place, large ones hashed.
    auto repeatedKey = [](int size) {
        plist::keyed::Archiver a;
        std::vector<plist::Uid> keys, values;
        for (int i = 0; i < size; ++i) {
            // The last key is 0 again: size 3 gives the keys 0, 1, 0. The archive is put together
            // from UIDs here, so the key list is spelled out entry by entry.
            keys.push_back(a.string(QString::number(i + 1 == size ? 0 : i)));
            values.push_back(a.string("v"));
        }
        return a.finish(a.dictionary(keys, values));
    };

    struct Case {
        const char *what;
        QByteArray archive;
        // A fragment to look for in the message, so the rest of the wording may change without
        // breaking the test.
        const char *reason;
    };
    // Each archive is meant to break one rule, so that its reason shows which check refused it.
    // Input with the binary format's opening bytes passes as binary and fails as damaged, while
    // input without them is refused for its format. The first archive after the XML-free ones
    // lacks nothing but the format: its content alone would be readable.
    const std::vector<Case> cases = {
        {"a foreign class", fixture(R"({"$class": {"$uid": 2}, "NS.relative": "file:///"}, )" CLASS("NSURL")),
         "class \"NSURL\""},
        {"a foreign class nobody refers to", fixture(R"("x", )" CLASS("NSURL")), "class \"NSURL\""},
        {"a number object", fixture("42"), "not an object"},
        {"a reference outside $objects", fixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 9}]}, )" + array),
         "outside the archive"},
        {"a reference to $null in an array",
         fixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 0}]}, )" + array), "refers to nothing"},
        {"a root outside $objects", fixture(R"("x")", 5), "outside the archive"},
        {"an array holding itself", fixture(R"({"$class": {"$uid": 2}, "NS.objects": [{"$uid": 1}]}, )" + array),
         "cycle"},
        {"arrays nested too deeply", fixture(deep.constData()), "nest too deeply"},
        {"one array shared into 40000 elements", fixture(many.constData()), "shared too often"},
        {"a dictionary key that is no string",
         fixture(R"({"$class": {"$uid": 2}, "NS.keys": [{"$uid": 3}], "NS.objects": [{"$uid": 4}]},
                    )" CLASS("NSDictionary") R"(, {"$class": {"$uid": 5}, "NS.objects": []}, "v", )" CLASS("NSArray")),
         "key is not a string"},
        {"keys and values of different lengths",
         fixture(R"({"$class": {"$uid": 2}, "NS.keys": [{"$uid": 3}], "NS.objects": []}, )" CLASS("NSDictionary") R"(,
                    "k")"),
         "dictionary object is damaged"},
        {"a key twice in a small dictionary", repeatedKey(3), "same key twice"},
        {"a key twice in a large dictionary", repeatedKey(40), "same key twice"},
        {"an unknown colour space", rgb("0 0 1", 7), "unknown colour space"},
        {"too few components", rgb("0 1"), "wrong number of components"},
        {"a component that is not a number", rgb("0 nan 1"), "damaged components"},
        {"a component with junk", rgb("0 1x 1"), "damaged components"},
        {"a named colour without fallback",
         fixture(R"({"$class": {"$uid": 2}, "NSColorSpace": 6, "NSColorName": {"$uid": 3}}, )" CLASS("NSColor") R"(,
                    "c")"),
         "no colour to show"},
        {"not an archive", plisttool::dump(R"({"$objects": ["$null", "x"], "$top": {"root": {"$uid": 1}}})"),
         "not a keyed archive"},
        {"not a property list", QByteArray("bplist00data1"), "damaged"},
        {"not binary", QByteArray("data1"), "not a keyed archive in the binary format"},
        {"an archive in XML",
         *plist::write(*plist::read(plisttool::dump(R"({"$archiver": "NSKeyedArchiver", "$version": 100000,
                          "$objects": ["$null", "x"], "$top": {"root": {"$uid": 1}}})")),
                       plist::Format::Xml),
         "not a keyed archive in the binary format"},
        {"an empty file", QByteArray(), "the file is empty"},
    };
    for (const Case &c : cases) {
        QString error;
        // Expectations that do not stop the test let the remaining cases run, and the name of the
        // case in the output tells which one failed.
        EXPECT_FALSE(plist::keyed::unarchive(c.archive, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
    }
}
