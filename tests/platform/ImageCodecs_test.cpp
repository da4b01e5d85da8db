/*
 * Encodes small made-up pictures in six image formats and reads the bytes back, checking size,
 * colours, transparency and the refusal of bad input. The pictures come from discPicture, whose
 * geometry fixes the points that are probed, and from noisePicture, which strains the exact
 * formats. Many tests go through roundTrip and compare pixels with at and channelDistance,
 * allowing a tolerance where a format loses detail. Two tests run once per format from a table of
 * cases; the others pick the formats whose rule they check.
 */
#include "platform/image/ImageCodecs.h"
#include "support/QtPrinters.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QImageReader>
#include <QMimeDatabase>
#include <QPainter>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <random>

using image::EncodeFormat;

namespace {

constexpr QRgb kTransparent = 0;
// qRgb sets alpha to 255, so a comparison with this colour also demands an opaque pixel.
constexpr QRgb kDisc = qRgb(200, 120, 40);

// A read-back in miniature: premultiplied RGBA, transparent around an
// opaque disc, a half-transparent band across the bottom, odd sides.
QImage discPicture(int w = 61, int h = 37)
{
    // At the default 61 x 37 the centre is (30.5, 18.5) and the radius about 12.3, so the disc
    // covers rows 6 to 30 and the band rows 33 to 36. Pixel (30, 18) is therefore plain disc,
    // while (0, 0) and (60, 20) are untouched. Changing the size or the shapes moves these probes.
    QImage p(w, h, QImage::Format_RGBA8888_Premultiplied);
    // A new QImage holds uninitialised memory, so the fill must come before any painting.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kDisc));
    painter.drawEllipse(QPointF(w / 2.0, h / 2.0), h / 3.0, h / 3.0);
    painter.fillRect(QRect(0, h - 4, w, 4), QColor(30, 60, 250, 160));
    return p;
}

// Noise with every alpha value, tall enough for several stripes and many
// LZW table resets: the exact formats must give it back bit for bit.
QImage noisePicture(int w, int h)
{
    // Straight alpha, not premultiplied: a colour under a low alpha keeps all its bits, which a
    // bit-for-bit comparison needs.
    QImage p(w, h, QImage::Format_ARGB32);
    // A fixed seed gives the same picture on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(p.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // One value is drawn per pixel even where the pattern replaces it, and its top byte
            // serves as the alpha. In row 0, columns 0 to 15 and 48 to 63 take the opaque pattern
            // and 16 to 47 the noise; each further row shifts this by one block of 16.
            const quint32 v = random();
            // Runs of repeated colours as well as noise.
            row[x] = (x / 16 + y) % 3 == 0 ? qRgba(x % 256, y % 256, 90, 255) : v;
        }
    }
    return p;
}

// Reads one pixel with straight alpha, whatever the format of the picture. It converts the whole
// picture on each call, so loops over large pictures should convert once beforehand.
QRgb at(const QImage &img, int x, int y)
{
    return img.convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

// The largest difference in any one channel, alpha included, not a sum: kDisc against opaque black
// gives 200. A tolerance thus bounds every channel by itself.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

// The checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
// After a failure a null picture may come back, so callers check the size before they look at
// pixels.
QImage roundTrip(const QImage &picture, EncodeFormat format, double quality = 1.0)
{
    QString error;
    const QByteArray data = image::encodeImage(picture, format, quality, &error);
    EXPECT_FALSE(data.isEmpty()) << error.toStdString();
    QString decodeError;
    QImage back = image::decodeImage(data, &decodeError);
    EXPECT_FALSE(back.isNull()) << decodeError.toStdString();
    return back;
}

struct FormatCase {
    EncodeFormat format;
    const char *signature;
    bool keepsAlpha;
    // The greatest channelDistance allowed from kDisc; 0 demands the exact colour.
    int tolerance; // at the disc's centre
};

class EachFormat : public ::testing::TestWithParam<FormatCase> {};

// Quality 0.9 lets the lossy formats lose detail, which is why the table carries tolerances.
TEST_P(EachFormat, DecodesToTheSizeWithTheDiscAndItsTransparency)
{
    const FormatCase c = GetParam();
    const QImage picture = discPicture();
    QString error;
    const QByteArray data = image::encodeImage(picture, c.format, 0.9, &error);
    ASSERT_FALSE(data.isEmpty()) << error.toStdString();
    EXPECT_TRUE(data.startsWith(QByteArray(c.signature))) << data.left(12).toHex().toStdString();

    const QImage back = image::decodeImage(data);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_LE(channelDistance(at(back, 30, 18), kDisc), c.tolerance);
    if (c.keepsAlpha) {
        EXPECT_EQ(qAlpha(at(back, 0, 0)), 0);
        // The last column, beside the disc and above the band: an odd width must not spoil the
        // right edge.
        EXPECT_EQ(qAlpha(at(back, 60, 20)), 0);
    } else {
        // Laid over black.
        EXPECT_LE(channelDistance(at(back, 0, 0), qRgb(0, 0, 0)), 3);
    }
}

// A name that keeps an extension as typed must name the type of what is
// written in it: .j2k, say, would call a JP2 file a bare code stream.
TEST_P(EachFormat, EveryExtensionItKeepsNamesTheTypeOfItsFile)
{
    const FormatCase c = GetParam();
    const QByteArray data = image::encodeImage(discPicture(), c.format, 0.9);
    ASSERT_FALSE(data.isEmpty());
    const QMimeDatabase types;
    const QMimeType written = types.mimeTypeForData(data);
    // Data of no known type would be named application/octet-stream, and the comparison below
    // would then say nothing about pictures.
    ASSERT_TRUE(written.name().startsWith("image/")) << written.name().toStdString();
    const QStringList extensions = image::fileExtensions(c.format);
    ASSERT_FALSE(extensions.isEmpty());
    EXPECT_EQ(extensions.first(), image::fileExtension(c.format));
    for (const QString &e : extensions) {
        // MatchExtension goes by the name alone, so no such file has to exist.
        const QMimeType named = types.mimeTypeForFile("picture." + e, QMimeDatabase::MatchExtension);
        EXPECT_EQ(named.name(), written.name()) << e.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(ImageCodecs, EachFormat,
                         ::testing::Values(FormatCase{EncodeFormat::BMP, "BM", true, 0},
                                           FormatCase{EncodeFormat::GIF, "GIF89a", true, 6},
                                           FormatCase{EncodeFormat::JPEG, "\xff\xd8\xff", false, 12},
                                           FormatCase{EncodeFormat::JPEG2000, "\x00\x00\x00\x0cjP  ", true, 12},
                                           FormatCase{EncodeFormat::PNG, "\x89PNG", true, 0},
                                           FormatCase{EncodeFormat::TIFF, "II*", true, 0}));

TEST(ImageCodecs, ExactFormatsGiveEveryPixelBackOverManyStripes)
{
    // 300 x 1000 x 4 bytes: several stripes of a megabyte.
    const QImage picture = noisePicture(300, 1000);
    // Premultiplying rounds colours under a low alpha, so the reference has to go through the same
    // step before it is compared with what the TIFF reader gives.
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (EncodeFormat f : {EncodeFormat::BMP, EncodeFormat::PNG, EncodeFormat::TIFF, EncodeFormat::JPEG2000}) {
        SCOPED_TRACE(image::fileExtension(f).toStdString());
        const QImage back = roundTrip(picture, f);
        ASSERT_EQ(back.size(), picture.size());
        // Qt reads TIFF premultiplied (libtiff rounds on its own); the
        // other readers give the stored colours as they are.
        const bool readPremultiplied = f == EncodeFormat::TIFF;
        const QImage got =
            back.convertToFormat(readPremultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
        const QImage &want = readPremultiplied ? premultiplied : picture;
        // Mismatches are counted and checked once per format; a check per pixel could print
        // 300,000 failures.
        int differing = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                differing += channelDistance(got.pixel(x, y), want.pixel(x, y)) > (readPremultiplied ? 1 : 0);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ImageCodecs, OtherPixelFormatsAreAcceptedAndAlphaKept)
{
    const QImage base = discPicture();
    for (QImage::Format f : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_RGB888,
                             QImage::Format_Grayscale8, QImage::Format_RGBA64}) {
        SCOPED_TRACE(int(f));
        const QImage picture = base.convertToFormat(f);
        for (EncodeFormat e : {EncodeFormat::BMP, EncodeFormat::GIF, EncodeFormat::PNG, EncodeFormat::TIFF}) {
            const QImage back = roundTrip(picture, e);
            ASSERT_EQ(back.size(), picture.size());
            // RGB32, RGB888 and Grayscale8 have no alpha, so the clear corner becomes opaque on
            // conversion and has to stay so; the other two formats keep it at 0.
            EXPECT_EQ(qAlpha(at(back, 0, 0)), picture.hasAlphaChannel() ? 0 : 255);
        }
    }
}

TEST(ImageCodecs, GifHasOneTransparentIndexAndOpaqueColoursElsewhere)
{
    const QImage picture = discPicture();
    const QImage back = roundTrip(picture, EncodeFormat::GIF).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            // The band's alpha of 160 comes back as 255, and the smoothed rim of the disc has
            // pixels that may fall on either side of the limit.
            const int a = qAlpha(at(picture, x, y));
            // Under half opacity: transparent; from half up: fully opaque.
            EXPECT_EQ(qAlpha(back.pixel(x, y)), a < 128 ? 0 : 255) << x << "," << y;
        }
    // A picture with no transparency has no transparent pixel either.
    const QImage opaque = roundTrip(noisePicture(40, 40).convertToFormat(QImage::Format_RGB32), EncodeFormat::GIF);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(qAlpha(at(opaque, x, y)), 255);
}

TEST(ImageCodecs, BmpHasAV5HeaderWith32BitsAndAnAlphaMask)
{
    const QByteArray data = image::encodeImage(discPicture(), EncodeFormat::BMP, 1.0);
    // Guards the fixed offsets read below, the highest of which ends at byte 70.
    ASSERT_GE(data.size(), 138);
    auto le32 = [&](int at) { return qFromLittleEndian<quint32>(data.constData() + at); };
    EXPECT_EQ(le32(2), quint32(data.size()));
    EXPECT_EQ(le32(10), 138u); // pixels after both headers
    EXPECT_EQ(le32(14), 124u); // BITMAPV5HEADER
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 28), 32);
    EXPECT_EQ(le32(30), 3u);          // bit fields
    EXPECT_EQ(le32(66), 0xff000000u); // alpha mask
    // 9028 bytes of pixels after 138 of headers, 9166 in all. Rows of 32-bit pixels are already
    // multiples of four bytes, so the odd width adds no padding.
    EXPECT_EQ(data.size(), 138 + 61 * 37 * 4);
}

TEST(ImageCodecs, JpegQualityIsTheRoundedPercentAndGrowsTheFile)
{
    // 0.29f is slightly below 0.29, so cutting off 28.999999 would give 28; rounding gives 29.
    // Results stay within 1 to 100, and NaN counts as full quality.
    EXPECT_EQ(image::qualityPercent(double(0.29f)), 29);
    EXPECT_EQ(image::qualityPercent(double(0.85f)), 85);
    EXPECT_EQ(image::qualityPercent(1.0), 100);
    EXPECT_EQ(image::qualityPercent(0.0), 1);
    EXPECT_EQ(image::qualityPercent(3.0), 100);
    EXPECT_EQ(image::qualityPercent(std::nan("")), 100);

    // Laid over black from any pixel format.
    for (QImage::Format f : {QImage::Format_ARGB32, QImage::Format_RGBA8888, QImage::Format_RGBA64}) {
        const QImage back = roundTrip(discPicture().convertToFormat(f), EncodeFormat::JPEG);
        EXPECT_LE(channelDistance(at(back, 0, 0), qRgb(0, 0, 0)), 3) << int(f);
        EXPECT_LE(channelDistance(at(back, 30, 18), kDisc), 12) << int(f);
    }

    const QImage picture = noisePicture(120, 90);
    qint64 previous = 0;
    for (int q : {1, 10, 29, 50, 75, 85, 95, 100}) {
        const qint64 size = image::encodeImage(picture, EncodeFormat::JPEG, q / 100.0).size();
        // Starting from 0, the first comparison also proves that something was encoded.
        EXPECT_GT(size, previous) << q;
        previous = size;
    }
}

TEST(ImageCodecs, Jpeg2000IsLosslessAtFullQualityAndSmallerBelow)
{
    const QImage picture = noisePicture(64, 48);
    const QByteArray lossless = image::encodeImage(picture, EncodeFormat::JPEG2000, 1.0);
    EXPECT_EQ(image::decodeImage(lossless).convertToFormat(QImage::Format_ARGB32), picture);
    qint64 previous = 0;
    for (int q : {5, 40, 85, 99}) {
        const QByteArray data = image::encodeImage(picture, EncodeFormat::JPEG2000, q / 100.0);
        ASSERT_FALSE(data.isEmpty());
        EXPECT_EQ(image::decodeImage(data).size(), picture.size());
        // Equal sizes are allowed here, unlike for JPEG: a higher quality must only never give a
        // smaller file.
        EXPECT_GE(data.size(), previous) << q;
        previous = data.size();
    }
    // The rate falls as quality rises.
    for (int q = 1; q < 99; ++q)
        EXPECT_GT(image::jpeg2000Ratio(q), image::jpeg2000Ratio(q + 1));
}

TEST(ImageCodecs, TinyAndEmptyPictures)
{
    QImage one(1, 1, QImage::Format_ARGB32);
    one.fill(qRgba(10, 20, 30, 255));
    for (int code = 1; code <= 6; ++code) {
        // The result is dereferenced unchecked, so the loop must stay within the valid codes 1 to
        // 6; 0 and 7 give no value, as checked at the end.
        const EncodeFormat f = *image::encodeFormatFromCode(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(roundTrip(one, f).size(), QSize(1, 1));
        QString error;
        EXPECT_TRUE(image::encodeImage(QImage(), f, 1.0, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_FALSE(image::encodeFormatFromCode(0));
    EXPECT_FALSE(image::encodeFormatFromCode(7));
}

TEST(ImageCodecs, DamagedFilesAreRefusedWithAReason)
{
    const QImage picture = discPicture();
    for (EncodeFormat f : {EncodeFormat::GIF, EncodeFormat::JPEG2000}) {
        const QByteArray data = image::encodeImage(picture, f, 1.0);
        // For a GIF, 6 bytes are just the signature and 13 end after the screen description; half
        // the file breaks off later.
        for (qsizetype cut : {qsizetype(6), qsizetype(13), data.size() / 2}) {
            QString error;
            const QImage back = image::decodeImage(data.left(cut), &error);
            // A cut file may still yield a picture; the rule is only that a null one comes with a
            // reason.
            if (back.isNull()) {
                EXPECT_FALSE(error.isEmpty()) << cut;
            }
        }
    }
    QString error;
    EXPECT_TRUE(image::decodeImage("not a picture at all", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // A GIF whose screen claims more pixels than any picture may have.
    QByteArray huge("GIF89a\xff\xff\xff\xff\x00\x00\x00;", 14);
    // Without clearing, the reason left by the previous call would satisfy the last check. The
    // screen claims 65535 x 65535, over four thousand million pixels, in a file of 14 bytes.
    error.clear();
    EXPECT_TRUE(image::decodeImage(huge, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(ImageCodecs, ReadsFilesAndRefusesWhatIsNotOne)
{
    const QString path = testenv::scratch() + "/disc.gif";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image::encodeImage(discPicture(), EncodeFormat::GIF, 1.0));
    // Closing flushes the data, so that the read by path below finds the whole file.
    f.close();
    EXPECT_EQ(image::readImageFile(path).size(), QSize(61, 37));
    QString error;
    EXPECT_TRUE(image::readImageFile(testenv::scratch() + "/missing.png", &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // The path exists but is a folder, which must fail with a reason just as a missing file does.
    EXPECT_TRUE(image::readImageFile(testenv::scratch(), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
