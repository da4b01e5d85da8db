/*
 * Checks the property-list reader and writer against each other, against Python's plistlib and
 * against damaged bytes. Values go through plist::write and back through plist::read, or plistlib
 * takes one side of the trip, so that a mistake shared by our reader and writer still shows.
 * Broken binary lists are put together byte by byte. sample() and sampleJson spell the same value
 * and have to change together.
 */
#include "platform/plist/PlistTool.h"
#include "platform/plist/PropertyList.h"

#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>

using plist::Value;

namespace {

// Binary lists store ASCII and other text in different forms, and both occur here. The integer
// needs more than 32 bits. The data holds a NUL, so its length of 4 is given; without it the bytes
// would end after the "a".
Value sample()
{
    return Value(plist::Dictionary{
        {"text", Value(QString::fromUtf8("Ærø — 星 \u2603"))},
        {"empty", Value(QString())},
        {"integer", Value(qint64(123456789012))},
        {"real", Value(0.25)},
        {"yes", Value(true)},
        {"no", Value(false)},
        {"data", Value(QByteArray("a\0b\xff", 4))},
        {"list", Value(plist::Array{Value("x"), Value(plist::Array{}), Value(plist::Dictionary{})})},
    });
}

// JSON has no type for bytes, so $data marks them, one character for each byte.
const char *sampleJson = R"({"text": "Ærø — 星 ☃", "empty": "", "integer": 123456789012, "real": {"$real": 0.25},
    "yes": true, "no": false, "data": {"$data": "a\u0000b\u00ff"}, "list": ["x", [], {}]})";

// A binary list from raw objects: each is its bytes; references are
// one-byte indexes. The top object is object 0.
QByteArray bplist(const std::vector<QByteArray> &objects, int topObject = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray &o : objects) {
        // The offset is taken before the object is appended, so object 0 gets 8, just past the
        // signature. It has one byte to fit in, which keeps these lists small.
        offsets.append(char(out.size()));
        out.append(o);
    }
    const int tableAt = int(out.size());
    out.append(offsets);
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // reference size
    // The next three fields are big-endian numbers of eight bytes, of which only the lowest is
    // set. One object of two bytes gives a count of 1 and a table at 8 + 2 = 10.
    trailer[15] = char(objects.size());
    trailer[23] = char(topObject);
    trailer[31] = char(tableAt);
    return out + trailer;
}

// The depth counts the arrays and not the leaf: 2 gives [["leaf"]].
QByteArray deepJson(int depth)
{
    return QByteArray(depth, '[') + "\"leaf\"" + QByteArray(depth, ']');
}

} // namespace

TEST(PropertyList, RoundTripsEveryValueInBothFormats)
{
    Value v = sample();
    // The date is added here because sample() has to equal sampleJson, which holds none.
    v.dictionary()->emplace_back("date", Value(plist::Date{12345.0}));
    for (plist::Format f : {plist::Format::Xml, plist::Format::Binary}) {
        const auto bytes = plist::write(v, f);
        ASSERT_TRUE(bytes);
        QString error;
        const auto back = plist::read(*bytes, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(*back, v) << (f == plist::Format::Xml ? "xml" : "binary");
    }
    const auto uid = plist::write(Value(plist::Array{Value(plist::Uid{7})}), plist::Format::Binary);
    ASSERT_TRUE(uid);
    EXPECT_EQ(plist::read(*uid), Value(plist::Array{Value(plist::Uid{7})}));
}

TEST(PropertyList, PlistlibReadsWhatWeWriteAndWeReadWhatItWrites)
{
    const QJsonDocument expected = plisttool::json(sampleJson);
    ASSERT_FALSE(expected.isNull());
    for (plist::Format f : {plist::Format::Xml, plist::Format::Binary}) {
        const auto bytes = plist::write(sample(), f);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(plisttool::load(*bytes), expected);
    }
    for (bool xml : {true, false}) {
        QString error;
        const auto back = plist::read(plisttool::dump(sampleJson, xml), &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(*back, sample());
    }
    // These need one byte, two bytes and more than two, so the reader has to honour the stored
    // width.
    const auto uids = plist::read(plisttool::dump(R"([{"$uid": 0}, {"$uid": 300}, {"$uid": 70000}])"));
    ASSERT_TRUE(uids);
    EXPECT_EQ(*uids, Value(plist::Array{Value(plist::Uid{0}), Value(plist::Uid{300}), Value(plist::Uid{70000})}));
}

TEST(PropertyList, RefusesDamagedHostileAndOversizedInput)
{
    const QByteArray good = *plist::write(sample(), plist::Format::Binary);
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray hugeCount = good;
    // The trailer is the last 32 bytes, so this is its byte 12, inside the count at bytes 8 to 15.
    // 0x7f there claims some two billion objects.
    hugeCount[hugeCount.size() - 20] = char(0x7f); // object count
    QByteArray farOffset = bplist({QByteArray("\x51x", 2)});
    // The string takes bytes 8 and 9, so byte 10 is the only entry of the offset table; 0xf0 sends
    // object 0 to offset 240 in a file of 43 bytes.
    farOffset[10] = char(0xf0);
    // In a marker the high half is the type and the low half the count: 0xa1 is an array of one
    // reference, 0xd1 a dictionary of one key and one value reference. 0x5f says that the string's
    // length follows as an integer, here 127 in a file of 44 bytes. Lengths are passed because a
    // literal such as \xa1\x00 would otherwise end at its NUL.
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"signature only", QByteArray("bplist00")},
        {"not a property list", QByteArray("hello, world")},
        {"object count beyond the file", hugeCount},
        {"offset beyond the objects", farOffset},
        {"reference beyond the objects", bplist({QByteArray("\xa1\x05", 2)})},
        {"array holding itself", bplist({QByteArray("\xa1\x00", 2)})},
        {"two arrays holding each other", bplist({QByteArray("\xa1\x01", 2), QByteArray("\xa1\x00", 2)})},
        {"dictionary with a number for a key", bplist({QByteArray("\xd1\x01\x02", 3), "\x10\x01", "\x10\x02"})},
        {"string longer than the file", bplist({QByteArray("\x5f\x10\x7f", 3)})},
        {"unknown marker", bplist({QByteArray("\x70", 1)})},
        {"nested deeper than the limit", plisttool::dump(deepJson(plist::maxNesting + 1))},
        {"nested deeper than the limit, XML", plisttool::dump(deepJson(plist::maxNesting + 1), true)},
        {"XML that ends early", QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x")},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(plist::read(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    // Exactly maxNesting arrays still read, which pins the limit from both sides.
    EXPECT_TRUE(plist::read(plisttool::dump(deepJson(plist::maxNesting))));
    EXPECT_TRUE(plist::read(plisttool::dump(deepJson(plist::maxNesting), true)));

    // Every truncation of a good file is refused without harm.
    for (int n = 0; n < good.size(); ++n)
        EXPECT_FALSE(plist::read(good.left(n))) << n;
}

TEST(PropertyList, RefusesADictionaryHoldingAKeyTwice)
{
    // Small dictionaries and large ones are checked apart; the repeat comes
    // early, or after the first sixteen keys.
    for (int size : {2, 15, 16, 17, 40}) {
        for (int repeatAt : {1, size - 1}) {
            plist::Dictionary d;
            QByteArray xml = "<plist version=\"1.0\"><dict>";
            for (int i = 0; i < size; ++i) {
                // With size 17 and repeatAt 16 the keys run from 0 to 15 and then 0 again, so the
                // seventeenth key is the repeat.
                const QString key = QString::number(i == repeatAt ? 0 : i);
                d.emplace_back(key, Value(qint64(i)));
                xml += "<key>" + key.toUtf8() + "</key><integer>" + QByteArray::number(i) + "</integer>";
            }
            xml += "</dict></plist>";
            QString error;
            EXPECT_FALSE(plist::read(*plist::write(Value(std::move(d)), plist::Format::Binary), &error))
                << size << " " << repeatAt;
            EXPECT_EQ(error, "a dictionary holds the same key twice") << size << " " << repeatAt;
            // libplist keeps one value of a repeated XML key; either way no key comes back twice.
            if (const auto v = plist::read(xml)) {
                QStringList keys;
                for (const auto &entry : *v->dictionary())
                    keys << entry.first;
                // removeDuplicates returns how many entries it took out, so 0 means that the keys
                // were distinct.
                EXPECT_EQ(keys.removeDuplicates(), 0) << size << " " << repeatAt;
            }
        }
        // The same sizes without a repeat must read back, which shows that the key and not the
        // size was refused.
        plist::Dictionary distinct;
        for (int i = 0; i < size; ++i)
            distinct.emplace_back(QString::number(i), Value(qint64(i)));
        const Value v(std::move(distinct));
        EXPECT_EQ(plist::read(*plist::write(v, plist::Format::Binary)), v) << size;
        EXPECT_EQ(plist::read(*plist::write(v, plist::Format::Xml)), v) << size;
    }
}

TEST(PropertyList, RefusesSharedContainersThatExpandBeyondTheLimit)
{
    // Each level is an array holding the level below twice: 2^30 nodes from
    // a file of a few hundred bytes.
    const QByteArray json = R"(
import plistlib, sys
level = ["x"]
for _ in range(30):
    level = [level, level]
sys.stdout.buffer.write(plistlib.dumps(level, fmt=plistlib.FMT_BINARY))
)";
    QProcess p;
    // Python builds the lists itself because JSON cannot say that two places hold the same list.
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(json)});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QByteArray bomb = p.readAllStandardOutput();
    ASSERT_LT(bomb.size(), 2000);
    QString error;
    EXPECT_FALSE(plist::read(bomb, &error));
    // The exact text shows that the size limit refused the file, and not the nesting limit.
    EXPECT_EQ(error, QStringLiteral("the property list is too large"));
}

TEST(PropertyList, WriteRefusesValuesNestedTooDeeply)
{
    Value v("leaf");
    for (int i = 0; i < plist::maxNesting + 1; ++i)
        v = Value(plist::Array{v});
    EXPECT_FALSE(plist::write(v, plist::Format::Binary));
    EXPECT_FALSE(plist::write(v, plist::Format::Xml));
}

TEST(PropertyList, XmlHoldsOnlyWhatXmlCanAndBinaryHoldsAnyText)
{
    const QString nul = QString::fromUtf16(u"a\0b", 3);
    const QString lone = QString(QChar(0xd800)) + "x";
    // Besides the NUL these are a control character, the noncharacter U+FFFF and surrogates
    // without their partner; XML 1.0 allows none of them.
    for (const QString &bad : {nul, QString("\x01"), QString(QChar(0xffff)), lone, QString(QChar(0xdc00))}) {
        EXPECT_FALSE(plist::xmlCanHold(bad));
        EXPECT_FALSE(plist::write(Value(plist::Array{Value(bad)}), plist::Format::Xml));
        EXPECT_FALSE(plist::write(Value(plist::Dictionary{{bad, Value("v")}}), plist::Format::Xml));
        const auto binary = plist::write(Value(plist::Array{Value(bad)}), plist::Format::Binary);
        ASSERT_TRUE(binary);
        EXPECT_EQ(plist::read(*binary), Value(plist::Array{Value(bad)}));
    }
    for (const QString &good : {QString("tab\tline\nreturn\r"), QString::fromUtf8("𝕏 \u00e9 \ufffd")})
        EXPECT_TRUE(plist::xmlCanHold(good));
    // A NUL that libplist would take from a damaged document is refused.
    EXPECT_FALSE(plist::read(QByteArray("<plist version=\"1.0\"><array><string>a\0b</string></array></plist>", 63)));
}
