// Package files made to break the reader: each must be refused with a
// clear reason, in bounded memory and time. They run in a child process
// under a ceiling, so that a reader that regresses fails here instead of
// exhausting the machine.
#include "platform/plist/KeyedArchive.h"
#include "platform/plist/PropertyList.h"
#include "project/format/ProjectFormat.h"
#include "support/Bounded.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <vector>

namespace {

constexpr long kCeilingMiB = 768;
constexpr int kSeconds = 60;

// A binary list from raw objects, with four-byte offsets and one-byte
// references; the top object is object 0.
QByteArray bplist(const std::vector<QByteArray> &objects)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray &o : objects) {
        const quint32 at = quint32(out.size());
        for (int b = 3; b >= 0; --b)
            offsets.append(char(at >> (8 * b)));
        out.append(o);
    }
    const quint32 tableAt = quint32(out.size());
    out.append(offsets);
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 1;
    trailer[15] = char(objects.size());
    for (int b = 0; b < 4; ++b)
        trailer[31 - b] = char(tableAt >> (8 * b));
    return out + trailer;
}

QByteArray header(uchar kind, quint32 length)
{
    QByteArray h;
    h.append(char((kind << 4) | 0x0f));
    h.append(char(0x12));
    for (int b = 3; b >= 0; --b)
        h.append(char(length >> (8 * b)));
    return h;
}

QByteArray ascii(const QByteArray &text)
{
    return text.size() < 15 ? char(0x50 | text.size()) + text : header(0x5, quint32(text.size())) + text;
}

// An array of `count` references, all to object `target`.
QByteArray sameReference(quint32 count, char target)
{
    return header(0xA, count) + QByteArray(qsizetype(count), target);
}

// One long text referred to over and over from the list of a keyed
// archive: the object layout of a planet list, a few megabytes on disk and
// terabytes once every reference is a copy.
QByteArray sharedTextArchive(qsizetype textBytes, quint32 references)
{
    return bplist({
        // 0: the archive's top dictionary
        QByteArray("\xd4\x01\x03\x05\x09\x02\x04\x06\x0a", 9),
        ascii("$archiver"),
        ascii("NSKeyedArchiver"),
        ascii("$version"),
        QByteArray("\x12\x00\x01\x86\xa0", 5),
        ascii("$top"),
        QByteArray("\xd1\x07\x08", 3),
        ascii("root"),
        QByteArray("\x80\x01", 2),
        ascii("$objects"),
        // 10: "$null" and then the long text again and again
        header(0xA, references + 1) + char(11) + QByteArray(qsizetype(references), char(12)),
        ascii("$null"),
        ascii(QByteArray(textBytes, 'A')),
    });
}

QByteArray doctypeStackBomb()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist [ <!ENTITY e \"x\">";
    for (int i = 0; i < 200000; ++i)
        xml += "</a>";
    xml += "]>\n<plist version=\"1.0\">";
    for (int i = 0; i < 200000; ++i)
        xml += "<array>";
    for (int i = 0; i < 200000; ++i)
        xml += "</array>";
    return xml + "</plist>\n";
}

// Nesting the XML library sees and a scan that ends each tag at its first
// ">" would not: in a quoted value the library skips ">" and the "<!--"
// after it, which such a scan would take for a comment hiding everything
// up to a "-->" kept in a later quoted value.
QByteArray quotedValueNestingBomb()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array a=\"><!--\">";
    const QByteArray tail = "<array z=\"-->\"></array></plist>\n";
    while (xml.size() + 7 + tail.size() < project::maxSceneSettingsBytes)
        xml += "<array>";
    return xml + tail;
}

// Runs `work` on a thread with a stack of `bytes`, as small as the main
// thread's under `ulimit -s 4096`.
bool onStackOf(size_t bytes, const std::function<bool()> &work)
{
    struct Call {
        const std::function<bool()> *work;
        bool result;
    } call{&work, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const auto body = [](void *p) -> void * {
        auto *c = static_cast<Call *>(p);
        c->result = (*c->work)();
        return nullptr;
    };
    const bool started = pthread_create(&thread, &attributes, body, &call) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return false;
    pthread_join(thread, nullptr);
    return call.result;
}

void expectRefusedInBounds(const char *what, const std::function<bool()> &refused)
{
    const bounded::Result r = bounded::run(refused, kCeilingMiB, kSeconds);
    EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << what << ": " << r.describe();
}

TEST(HostilePackage, TheCeilingStopsWorkThatTakesTooMuch)
{
    const bounded::Result r = bounded::run(
        [] {
            std::vector<char> flood(size_t(kCeilingMiB + 256) << 20, 'x');
            return flood.back() == 'x';
        },
        kCeilingMiB, kSeconds);
    EXPECT_EQ(r.outcome, bounded::Outcome::OutOfMemory) << r.describe();
}

TEST(HostilePackage, CloseTagsHiddenInADocumentTypeDoNotLetDeepNestingThrough)
{
    const QByteArray bomb = doctypeStackBomb();
    expectRefusedInBounds("data2", [&] {
        QString reason;
        return !project::decodeSceneSettings(bomb, &reason) &&
               reason == "the XML property list declares a document type of its own";
    });
    expectRefusedInBounds("data1", [&] {
        QString reason;
        return !project::decodePlanetList(bomb, &reason) && reason == "it is not a keyed archive in the binary format";
    });
    // Stray close tags without a document type are refused as well.
    QByteArray stray = "<plist version=\"1.0\">";
    for (int i = 0; i < 1000; ++i)
        stray += "</a>";
    for (int i = 0; i < 100000; ++i)
        stray += "<array>";
    expectRefusedInBounds("stray close tags", [&] {
        QString reason;
        return !plist::read(stray, &reason) && reason == "the XML property list is damaged";
    });
}

TEST(HostilePackage, GreaterThanSignsInQuotedValuesDoNotLetDeepNestingThrough)
{
    const QByteArray bomb = quotedValueNestingBomb();
    ASSERT_LT(bomb.size(), project::maxSceneSettingsBytes);
    ASSERT_GT(bomb.count("<array"), 140000);
    expectRefusedInBounds("data2 on a 4 MiB stack", [&] {
        return onStackOf(size_t(4) << 20, [&] {
            QString reason;
            return !project::decodeSceneSettings(bomb, &reason) && reason == "the property list nests too deeply";
        });
    });
}

TEST(HostilePackage, OneTextReferredToOverAndOverIsRefusedAsTooLarge)
{
    // data2 within its 1 MiB cap: half a megabyte of text, 400 000 references.
    const QByteArray data2 = bplist({sameReference(400000, 1), ascii(QByteArray(qsizetype(512) * 1024, 'A'))});
    ASSERT_LT(data2.size(), project::maxSceneSettingsBytes);
    expectRefusedInBounds("data2", [&] {
        QString reason;
        return !project::decodeSceneSettings(data2, &reason) && reason == "the property list is too large";
    });

    // data1 of 12 MiB, well within its cap.
    const QByteArray data1 = sharedTextArchive(qsizetype(12) * 1024 * 1024, 3'500'000);
    ASSERT_LT(data1.size(), project::maxPlanetListBytes);
    expectRefusedInBounds("data1", [&] {
        QString reason;
        return !project::decodePlanetList(data1, &reason) && reason == "the property list is too large";
    });
}

TEST(HostilePackage, TextsReferredToMoreThanOnceAreReadOnceAndShared)
{
    // Within bounds: what a list shares comes back as one shared text.
    const QByteArray list = bplist({sameReference(200, 1), ascii(QByteArray(100, 'B'))});
    QString error;
    const auto v = plist::read(list, &error);
    ASSERT_TRUE(v) << error.toStdString();
    ASSERT_EQ(v->array()->size(), 200u);
    EXPECT_EQ(*v->array()->front().string(), QString(100, 'B'));
    EXPECT_EQ(v->array()->front().string()->constData(), v->array()->back().string()->constData());

    const auto archive = plist::keyed::unarchive(sharedTextArchive(40, 300), &error);
    ASSERT_TRUE(archive) << error.toStdString();
    EXPECT_EQ(*archive->string(), QString(40, 'A'));
}

TEST(HostilePackage, XmlSceneSettingsMustEndWithTheirClosingTags)
{
    const QByteArray good = project::encodeSceneSettings(QStringList(31, QStringLiteral("0")));
    ASSERT_TRUE(project::decodeSceneSettings(good));
    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"no closing </plist>", QByteArray(good).replace("</plist>", ""),
         "the XML property list ends before its last element is closed"},
        {"cut inside the list", good.left(good.indexOf("</array>")),
         "the XML property list ends before its last element is closed"},
        {"a close tag for another element", QByteArray(good).replace("</array>", "</dict>"),
         "the XML property list is damaged"},
        {"a second root", good + "<plist version=\"1.0\"><array/></plist>", "the XML property list is damaged"},
        {"an entity declaration", QByteArray(good).replace("<plist", "<!ENTITY e \"x\"><plist"),
         "the XML property list is damaged"},
        {"an internal subset after a quoted \">\"",
         QByteArray(good).replace("<plist", "<!DOCTYPE plist \">\" [ <!ENTITY e \"x\"> ]><plist"),
         "the XML property list declares a document type of its own"},
        {"a quoted value never closed", QByteArray(good).replace("<array>", "<array a=\"x>"),
         "the XML property list is damaged"},
        {"a tag cut by another", QByteArray(good).replace("<array>", "<array <array>"),
         "the XML property list is damaged"},
        {"an empty file", QByteArray(), "the file is empty"},
        {"blanks only", QByteArray("  \n"), "the XML property list is damaged"},
    };
    // Quoted values are read as the XML library reads them.
    EXPECT_TRUE(project::decodeSceneSettings(QByteArray(good).replace("<array>", "<array a=\"x>y\">")));
    for (const auto &c : cases) {
        QString reason;
        EXPECT_FALSE(project::decodeSceneSettings(c.bytes, &reason)) << c.what;
        EXPECT_EQ(reason, QString::fromUtf8(c.reason)) << c.what;
    }
}

} // namespace
