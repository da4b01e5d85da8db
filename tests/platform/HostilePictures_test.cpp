// GIF and JPEG 2000 files that claim more than they hold: each is refused
// (or decoded) with a reason, in a child process under a memory ceiling, so
// a decoder that allocates what the headers ask for fails the test instead
// of taking the machine down.
#include "platform/image/ImageCodecs.h"
#include "platform/image/ImageFiles.h"
#include "platform/image/Jpeg2000Layout.h"
#include "support/Bounded.h"
#include "support/Jpeg2000Streams.h"
#include "support/PictureFiles.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using j2kstreams::codestream;
using j2kstreams::jp2;
using j2kstreams::Stream;

// A full picture at the 16384 x 16384 cap takes 1 GiB at four bytes a pixel, twice this ceiling,
// so a decoder that allocates such a canvas for a case that must be refused cannot pass.
constexpr long kCeilingMiB = 512;
constexpr int kSeconds = 60;

// Builds a whole GIF of 35 bytes whose claimed sizes are free to lie, since the pixel data is one
// pixel whatever the arguments say. Two offsets are relied on by the tests below: the screen and
// its palette end at byte 19, and the frame's descriptor ends at byte 29. Adding or removing a
// byte here moves both.
QByteArray gifWithScreen(quint16 w, quint16 h, quint16 frameW, quint16 frameH)
{
    QByteArray s("GIF89a");
    // GIF stores its sizes low byte first: 16385 is 0x4001 and goes out as 01 40.
    const auto le16 = [&](quint16 v) {
        s += char(v & 0xff);
        s += char(v >> 8);
    };
    le16(w);
    le16(h);
    // The explicit lengths matter: these literals contain zero bytes, and without a length
    // QByteArray would stop at the first one.
    s += QByteArray("\x80\x00\x00", 3); // a global table of two colours
    s += QByteArray("\x00\x00\x00\xff\xff\xff", 6);
    s += char(0x2c);
    le16(0);
    le16(0);
    le16(frameW);
    le16(frameH);
    s += char(0);
    // LZW with 2-bit codes: clear, one pixel, end.
    s += QByteArray("\x02\x02\x4c\x01\x00\x3b", 6);
    return s;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    return picturefiles::writeBytes(testenv::scratch() + QLatin1Char('/') + name, bytes);
}

QString writeTiffPages(const QString &name, int pages, quint32 side)
{
    return picturefiles::writeBlankTiffPages(testenv::scratch() + QLatin1Char('/') + name, pages, side);
}

// One refused file. The error text is compared exactly, so rewording a message in the decoder
// means changing it here too.
struct Hostile {
    const char *what;
    QByteArray data;
    const char *error; // what the refusal says
};

TEST(HostilePictures, JpegLayoutsThatWouldTakeTooMuchMemoryAreRefusedBeforeDecoding)
{
    // The largest side a picture may have; one pixel more in width is refused below.
    const quint32 cap = 16384;
    // An exponent of 2 means blocks of 4 x 4, so a picture at the cap needs 4096 x 4096, or
    // 16,777,216 of them, for each component. The pixels alone would be allowed; the bookkeeping
    // for the blocks is what grows.
    Stream tinyBlocks;
    tinyBlocks.width = tinyBlocks.height = cap;
    tinyBlocks.blockExponent = 2;
    // Precincts of 2 x 2 over 4096 x 4096 pixels come to 2048 x 2048, about 4.2 million, at the
    // highest resolution alone.
    Stream onePixelPrecincts;
    onePixelPrecincts.width = onePixelPrecincts.height = 4096;
    onePixelPrecincts.precinctExponent = 1;
    onePixelPrecincts.blockExponent = 2;
    Stream tilePrecincts; // a harmless main header, a hostile tile-part one
    tilePrecincts.width = tilePrecincts.height = 4096;
    tilePrecincts.tilePrecinctExponent = 1;
    Stream cocBlocks; // harmless defaults, one component's blocks 4 x 4
    cocBlocks.width = cocBlocks.height = cap;
    cocBlocks.components = 3;
    cocBlocks.cocBlockExponent = 2;
    Stream manyComponents;
    manyComponents.components = 16384;
    Stream tooLarge;
    tooLarge.width = cap + 1;
    tooLarge.height = cap;
    // 4096 / 8 gives 512 tiles a side and 262,144 in all, more than the 16-bit tile index of a
    // JPEG 2000 tile-part can number. That makes it a damaged file and not merely a large one.
    Stream tooManyTiles;
    tooManyTiles.width = tooManyTiles.height = 4096;
    tooManyTiles.tileWidth = tooManyTiles.tileHeight = 8;
    tooManyTiles.levels = 0;
    Stream small;

    const Hostile cases[] = {
        {"4 x 4 code blocks at the cap", codestream(tinyBlocks), "the picture has no size or is too large"},
        {"2 x 2 precincts", codestream(onePixelPrecincts), "the picture has no size or is too large"},
        {"2 x 2 precincts in a JP2 file", jp2(onePixelPrecincts), "the picture has no size or is too large"},
        {"precincts set by a tile-part", codestream(tilePrecincts), "the picture has no size or is too large"},
        {"code blocks set for one component", codestream(cocBlocks), "the picture has no size or is too large"},
        {"a picture wider than the cap", codestream(tooLarge), "the picture has no size or is too large"},
        {"16384 components", codestream(manyComponents), "the JPEG 2000 picture has an unusual number of components"},
        {"a palette of 255 channels", jp2(small, 255), "the JPEG 2000 picture has an unusual number of components"},
        {"262144 tiles", codestream(tooManyTiles), "damaged JPEG 2000 file"},
        {"a stream cut in its main header", codestream(small).left(50), "damaged JPEG 2000 file"},
        {"a JP2 file without its stream", jp2(small).left(80), "damaged JPEG 2000 file"},
    };
    for (const Hostile &c : cases) {
        // Only a yes or no leaves the checked function, so it has to test both conditions itself:
        // no picture, and exactly the expected reason. A refusal for some other reason fails the
        // case as well.
        const bounded::Result r = bounded::run(
            [&] {
                QString error;
                const bool refused = image::decodeImage(c.data, &error).isNull();
                return refused && error == QLatin1String(c.error);
            },
            kCeilingMiB, kSeconds);
        EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << c.what << ": " << r.describe();
    }
}

TEST(HostilePictures, JpegLayoutsOfOrdinaryPicturesAreDecoded)
{
    // 100 x 70 in tiles of 32 gives 4 x 3 tiles, with the last column 4 pixels wide and the last
    // row 6 high, so clipped tiles are decoded too.
    Stream tiles;
    tiles.width = 100;
    tiles.height = 70;
    tiles.tileWidth = tiles.tileHeight = 32;
    tiles.components = 3;
    // Uses the same overrides as the refused streams, for precincts, one component's blocks and a
    // tile-part, but with sizes of 16 and 32. This guards against a check that refuses the
    // override itself instead of its cost.
    Stream styled;
    styled.components = 2;
    styled.precinctExponent = 4;
    styled.cocBlockExponent = 4;
    styled.tilePrecinctExponent = 5;
    Stream deep;
    deep.precision = 16;
    deep.levels = 0;
    for (const auto &[what, data, size] :
         {std::tuple{"tiles", codestream(tiles), QSize(100, 70)},
          std::tuple{"styles of tiles and components", codestream(styled), QSize(64, 64)},
          std::tuple{"16-bit samples in a JP2 file", jp2(deep), QSize(64, 64)}}) {
        QString error;
        EXPECT_EQ(image::decodeImage(data, &error).size(), size) << what << ": " << error.toStdString();
    }
    // The largest picture the encoder writes, four components of 16384 x 16384
    // in one tile, stays inside the bound (weighed, not decoded).
    Stream largest;
    // The estimate must fit the bound yet exceed 20 bytes a pixel, which is 5 GiB here. The lower
    // limit catches an estimate that forgets part of the decoder's memory, and the qint64 keeps
    // the product from overflowing an int.
    largest.width = largest.height = 16384;
    largest.components = 4;
    largest.levels = 6;
    image::Jpeg2000Layout layout;
    QString error;
    ASSERT_TRUE(image::readJpeg2000Layout(codestream(largest), false, &layout, &error)) << error.toStdString();
    EXPECT_LE(layout.decodeBytes, image::kMaxJpeg2000DecodeBytes);
    EXPECT_GT(layout.decodeBytes, qint64(20) * 16384 * 16384);
}

TEST(HostilePictures, GifScreensAndFramesStayWithinTheCap)
{
    // A default QSize is -1 x -1, which counts as empty, so it can mark the refused cases. An
    // accepted picture has the size of the screen, not of the frame: a 1 x 1 frame on a 4 x 4
    // screen gives 4 x 4.
    struct Case {
        const char *what;
        QByteArray data;
        QSize size; // empty: refused
    };
    const Case cases[] = {
        {"a frame larger than its screen", gifWithScreen(4, 4, 65535, 65535), QSize()},
        {"a frame of one pixel", gifWithScreen(4, 4, 1, 1), QSize(4, 4)},
        {"a screen over the cap", gifWithScreen(16385, 16384, 1, 1), QSize()},
        {"a frame of no size", gifWithScreen(4, 4, 0, 0), QSize()},
        {"a frame cut after its descriptor", gifWithScreen(4, 4, 4, 4).left(29), QSize()},
    };
    for (const Case &c : cases) {
        // Here a refusal needs some reason but no particular wording, unlike the JPEG 2000 cases.
        const bounded::Result r = bounded::run(
            [&] {
                QString error;
                const QImage picture = image::decodeImage(c.data, &error);
                return c.size.isEmpty() ? picture.isNull() && !error.isEmpty() : picture.size() == c.size;
            },
            kCeilingMiB, kSeconds);
        EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << c.what << ": " << r.describe();
    }
}

TEST(HostilePictures, SizesComeFromTheHeadersWhereverTheFormatPutsThem)
{
    Stream largest;
    largest.width = largest.height = 16384;
    largest.components = 3;
    const QByteArray file = jp2(largest);
    // Extra boxes go in at byte 32, between the file type box and the header box, so a reader must
    // step over them by their lengths. Searching for the letters ihdr would stop at the decoy in
    // the uuid case.
    const qsizetype afterType = 12 + 20; // the signature and the file type boxes
    const auto withBox = [&](const char *type, const QByteArray &contents) {
        return file.left(afterType) + j2kstreams::box(type, contents) + file.mid(afterType);
    };
    // A comment extension of 20 blocks before the frame.
    QByteArray comment = QByteArray("\x21\xfe", 2);
    // Each block is a length byte of 255 and as many letters, so the comment puts 5,120 bytes of
    // blocks before the frame. The zero length after the loop ends it; without that the frame
    // would be read as more comment.
    for (int i = 0; i < 20; ++i)
        comment += char(255) + QByteArray(255, 'c');
    comment += char(0);
    QByteArray commented = gifWithScreen(16384, 16384, 1, 1);
    commented.insert(19, comment); // after the screen and its two colours
    // Formats whose Qt readers measure only by decoding.
    const auto be32 = [](quint32 v) {
        QByteArray s(4, '\0');
        qToBigEndian(v, s.data());
        return s;
    };
    // The PNG stops after its header chunk, so there are no pixels to decode and the size can only
    // come from the header.
    const QByteArray pngHead = QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16) + be32(16384) + be32(16384) +
                               QByteArray("\x08\x06\x00\x00\x00", 5) + be32(0);
    // The length of an ICNS entry includes its own 8-byte heading, hence the 8 added to each size.
    // The file has two entries, but the expected list holds a single size, that of the large icon.
    const QByteArray icons = QByteArray("ic10") + be32(8 + pngHead.size()) + pngHead + "il32" + be32(8 + 4) + be32(0);
    QByteArray mng("\x8aMNG\r\n\x1a\n\x00\x00\x00\x1cMHDR", 16);
    mng += be32(300) + be32(200) + QByteArray(20, '\0') + be32(0);
    struct Case {
        const char *what;
        QByteArray data;
        QSize size; // empty: no picture
    };
    const Case cases[] = {
        {"an ICNS file of a huge PNG icon and a small one", "icns" + be32(8 + icons.size()) + icons,
         QSize(16384, 16384)},
        {"an MNG file", mng, QSize(300, 200)},
        {"a JP2 file with metadata before its header",
         withBox("xml ", "<?xml version=\"1.0\"?><x>" + QByteArray(5000, ' ') + "</x>"), QSize(16384, 16384)},
        {"a JP2 file with a box that spells ihdr before its header",
         withBox("uuid", QByteArray(16, '\x01') + "ihdr" + QByteArray(8000, '\x7f')), QSize(16384, 16384)},
        {"a JP2 file whose header is cut short", file.left(afterType + 16), QSize()},
        {"a code stream at the cap", codestream(largest), QSize(16384, 16384)},
        {"a GIF screen at the cap", gifWithScreen(16384, 16384, 1, 1), QSize(16384, 16384)},
        {"a GIF screen at the cap after a comment", commented, QSize(16384, 16384)},
        {"a GIF screen over the cap", gifWithScreen(16385, 16384, 1, 1), QSize()},
        {"a GIF frame over the cap", gifWithScreen(4, 4, 65535, 65535), QSize()},
        {"a GIF without a frame", gifWithScreen(4, 4, 1, 1).left(19) + ';', QSize()},
    };
    for (const Case &c : cases) {
        // The file has no extension, so its name gives no hint of the format. Each case overwrites
        // the one before.
        const QString path = writeFile(QStringLiteral("sized"), c.data);
        // The ceiling is 128 MiB here, since reading a size should need little more than the
        // headers; decoding 16384 x 16384 at four bytes a pixel would need 1 GiB.
        const bounded::Result r = bounded::run(
            [&] {
                const QList<QSize> sizes = image::fileRepresentationSizes(path);
                return c.size.isEmpty() ? sizes.isEmpty() : sizes == QList<QSize>{c.size};
            },
            128, kSeconds);
        EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << c.what << ": " << r.describe();
    }
}

TEST(HostilePictures, PagesOfOneFileTogetherStayWithinTheCap)
{
    // 20 pages of 16 megapixels hold more than one picture at the cap.
    struct Case {
        const char *what;
        QString path;
        int pages; // 0: refused
    };
    // Twenty pages of 4000 x 4000 add up to 320 million pixels, above the 268,435,456 of one
    // picture at the cap. Three pages make 48 million and pass, so the sum decides and not the
    // size of a page.
    const Case cases[] = {
        {"20 pages", writeTiffPages(QStringLiteral("twenty.tif"), 20, 4000), 0},
        {"3 pages", writeTiffPages(QStringLiteral("three.tif"), 3, 4000), 3},
    };
    for (const Case &c : cases) {
        ASSERT_FALSE(c.path.isEmpty()) << c.what;
        // The files must stay under 2 MiB on disk, which shows that the file's length says nothing
        // about the memory its pages need.
        ASSERT_LT(QFile(c.path).size(), 2 << 20) << c.what;
        const bounded::Result r = bounded::run(
            [&] {
                // Sizes and pictures are asked for separately and must agree: both empty with the
                // same reason, or both with every page. A caller that checks the sizes first can
                // then rely on the answer.
                QString sizeError, error;
                const QList<QSize> sizes = image::fileRepresentationSizes(c.path, &sizeError);
                const QList<QImage> pages = image::fileRepresentations(c.path, &error);
                if (c.pages == 0)
                    return sizes.isEmpty() && pages.isEmpty() &&
                           sizeError == QLatin1String("the picture is too large") && error == sizeError;
                return sizes.size() == c.pages && pages.size() == c.pages && pages.last().size() == QSize(4000, 4000);
            },
            128, kSeconds);
        EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << c.what << ": " << r.describe();
    }
}

} // namespace
