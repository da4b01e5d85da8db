/*
 * Exercises the toolkit's image functions: resizing in memory, reading pictures and their sizes
 * from disk, and exporting to other formats. The helpers build pictures with known colours and
 * sizes, some written to the scratch folder, and the tests hand these to the toolkit and check
 * sizes, sampled pixels and log messages. Resizing is checked on the returned image and on the
 * input, since several functions change the input's reported size as well. Where messages matter,
 * a log capture is created just before the calls, so that it holds only what they log.
 */
#include "platform/image/TiffPages.h"
#include "platform/log/SystemLog.h"
#include "support/Bounded.h"
#include "support/ImagePixels.h"
#include "support/TestEnv.h"
#include "toolkit/ImageSizes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <zlib.h>

using image::Image;
using testpix::near;

namespace {

// Red on the left half, blue on the right.
Image halves(int w, int h)
{
    QImage bits(w, h, QImage::Format_ARGB32_Premultiplied);
    bits.fill(Qt::red);
    // Blue starts at column w / 2, so a 400 wide picture is red in columns 0 to 199 and blue from
    // 200. With an odd width the extra column is blue.
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            bits.setPixelColor(x, y, Qt::blue);
    return Image::fromBitmap(bits);
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    QString path = testenv::scratch() + QLatin1Char('/') + name;
    // The file is closed when f goes out of scope, so the bytes are on disk before the caller
    // opens the returned path. An existing file of that name is truncated.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A solid picture of w x h in `format`, written in the file format `type`.
QString writeSolid(const QString &name, int w, int h, QImage::Format format, const char *type)
{
    const QString path = testenv::scratch() + QLatin1Char('/') + name;
    QImage picture(w, h, format);
    picture.fill(QColor(30, 140, 220));
    QImageWriter writer(path, type);
    writer.setQuality(50);
    // An empty path stands for a failed write, and the caller asserts on it before use.
    return writer.write(picture) ? path : QString();
}

// A small PNG or JPEG whose header claims w x h.
QByteArray claiming(const char *type, quint32 w, quint32 h)
{
    // Only the header is changed below. The pixel data stays that of the 8 x 8 picture, so the
    // file is tiny whatever size it claims.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, type).write(small);
    auto *b = reinterpret_cast<uchar *>(data.data());
    if (QByteArray(type) == "png") { // IHDR's width and height, then its CRC
        qToBigEndian(w, b + 16);
        qToBigEndian(h, b + 20);
        // The checksum covers the 4 byte chunk type at offset 12 and the 13 bytes of IHDR data, 17
        // in all, and so is stored at 12 + 17 = 29. It must be computed after both sizes are
        // written, or a reader would reject the file as corrupt instead of judging its size.
        qToBigEndian(quint32(crc32(0, b + 12, 17)), b + 29);
    } else { // the baseline frame header: height, then width
        // Two marker bytes, a two byte length and one precision byte precede the height, which
        // puts it at offset 5 and the width at 7. Both fields are 16 bits wide, so claims for a
        // JPEG must stay at or below 65535.
        const qsizetype sof = data.indexOf("\xff\xc0");
        qToBigEndian(quint16(h), b + sof + 5);
        qToBigEndian(quint16(w), b + sof + 7);
    }
    return data;
}

} // namespace

TEST(ToolkitResize, SquareBoxesFitTheLongerSideAndResizeTheInput)
{
    struct Case {
        // The image is passed by value, yet the caller's image is expected to change size, so
        // copies share that state.
        Image (*op)(Image);
        QSizeF in, out;
    } cases[] = {
        {toolkit::imageResize128, {400, 200}, {128, 64}},  {toolkit::imageResize128, {200, 400}, {64, 128}},
        {toolkit::imageResize128, {300, 300}, {128, 128}}, {toolkit::imageResize128, {50, 25}, {128, 64}},
        {toolkit::imageResize144, {150, 100}, {144, 96}},  {toolkit::imageResize80, {100, 150}, {80.0 * 2 / 3, 80}},
        {toolkit::imageResize96, {96, 10}, {96, 10}},
    };
    // The scale is the box divided by the longer side, and it enlarges too: 50 x 25 in a box of
    // 128 becomes 128 x 64. For 100 x 150 in a box of 80 the width is 100 * 80 / 150 = 53.33.
    for (const Case &c : cases) {
        Image input = testpix::solid(int(c.in.width()), int(c.in.height()), Qt::green);
        const Image out = c.op(input);
        ASSERT_TRUE(out) << c.in.width();
        EXPECT_DOUBLE_EQ(out.size().width(), c.out.width());
        EXPECT_DOUBLE_EQ(out.size().height(), c.out.height());
        // The input reports the new size too, as the platform's resize leaves it.
        EXPECT_EQ(input.size(), out.size());
        // The size may be fractional but pixels are whole, and the fraction is dropped: 53.33 x 80
        // is held in 53 x 80 pixels.
        EXPECT_EQ(out.bestRepresentation().size(), QSize(int(c.out.width()), int(c.out.height())));
    }
    Image input = halves(400, 200);
    const Image out = toolkit::resizeLargerImage(input, 64);
    EXPECT_EQ(out.size(), QSizeF(64, 32));
    EXPECT_EQ(toolkit::imageResizeW(testpix::solid(10, 20, Qt::red), 64).size(), QSizeF(32, 64));
    // The colour border falls at x = 32 after scaling. Samples at 4 and 60 are far enough away
    // that smoothing at the border can't affect them.
    EXPECT_TRUE(near(testpix::at(out, 4, 16), Qt::red));
    EXPECT_TRUE(near(testpix::at(out, 60, 16), Qt::blue));
}

TEST(ToolkitResize, RefusedInputsLogOnceAndLeaveTheInputAlone)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        std::function<Image(const Image &)> op;
    } cases[] = {
        {"box 0", [](const Image &i) { return toolkit::resizeLargerImage(i, 0); }},
        {"box -5", [](const Image &i) { return toolkit::resizeLargerImage(i, -5); }},
        {"box nan", [=](const Image &i) { return toolkit::imageResizeW(i, nan); }},
        {"box inf", [=](const Image &i) { return toolkit::imageResizeW(i, inf); }},
        {"box too large", [](const Image &i) { return toolkit::resizeLargerImage(i, 1e6); }},
        {"size 0", [](const Image &i) { return toolkit::imageResize(i, QSizeF(0, 10)); }},
        {"size negative", [](const Image &i) { return toolkit::imageResize(i, QSizeF(10, -10)); }},
        {"size nan", [=](const Image &i) { return toolkit::imageResize(i, QSizeF(nan, 10)); }},
        {"size over 2^26 pixels", [](const Image &i) { return toolkit::imageResize(i, QSizeF(9000, 9000)); }},
    };
    // The largest size case asks for 9000 * 9000 = 81,000,000 pixels, above 2^26 = 67,108,864.
    // Input and capture are made afresh for each case, so one case can't hide a changed size or a
    // second message in another.
    for (const Case &c : cases) {
        Image input = testpix::solid(40, 20, Qt::red);
        syslogx::Capture log;
        EXPECT_FALSE(c.op(input)) << c.what;
        EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Invalid Image")}) << c.what;
        EXPECT_EQ(input.size(), QSizeF(40, 20)) << c.what;
    }
    // Images that cannot be drawn.
    for (const Image &bad : {Image(), Image::plain(QSizeF(40, 20)), Image(QSizeF(40, 20), {QImage()})}) {
        const QSizeF before = bad.size();
        syslogx::Capture log;
        EXPECT_FALSE(toolkit::imageResize128(bad));
        EXPECT_FALSE(toolkit::imageResize(bad, QSizeF(10, 10)));
        // One message for each of the two refused calls.
        EXPECT_EQ(log.messages().size(), 2);
        EXPECT_EQ(bad.size(), before);
    }
}

TEST(ToolkitResize, ResizeToASize)
{
    Image input = halves(100, 50);
    // The proportions are not kept: 100 x 50 becomes 30 x 60, a factor of 0.3 across and 1.2 down.
    // The colour border moves to x = 15, between the two samples.
    const Image out = toolkit::imageResize(input, QSizeF(30, 60));
    EXPECT_EQ(out.size(), QSizeF(30, 60));
    EXPECT_EQ(input.size(), QSizeF(30, 60));
    // The whole input is drawn, stretched: both halves show.
    EXPECT_TRUE(near(testpix::at(out, 3, 30), Qt::red));
    EXPECT_TRUE(near(testpix::at(out, 27, 30), Qt::blue));
    // The result is a separate image, even though the input now reports the same size.
    EXPECT_FALSE(out.isSameAs(input));
}

TEST(ToolkitImageFiles, SizesOfPictureFiles)
{
    QImage dense(200, 100, QImage::Format_ARGB32);
    dense.fill(Qt::green);
    // At 144 dpi these 200 x 100 pixels would measure 100 x 50 points. The table expects 200 x
    // 100, so the density must not affect the reported size.
    dense.setDotsPerMeterX(5669); // 144 dpi
    dense.setDotsPerMeterY(5669);
    const QString png = testenv::scratch() + QStringLiteral("/dense.png");
    ASSERT_TRUE(dense.save(png));
    QImage a(100, 20, QImage::Format_ARGB32), b(30, 80, QImage::Format_ARGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    // The pages are 100 x 20 and 30 x 80. The expected image size, 100 x 80, takes the greatest
    // width and the greatest height, and so matches neither page.
    const QString tiff = writeFile(QStringLiteral("two.tif"), image::encodeTiffPages({a, b}));
    const QString text = writeFile(QStringLiteral("text.png"), "not a picture");
    // A PNG under another name is still a PNG: the content tells.
    QFile::copy(png, testenv::scratch() + QStringLiteral("/misnamed.jpg"));
    // ICNS, whose size comes from the icons' headers.
    const QString icns = testenv::scratch() + QStringLiteral("/icon.icns");
    ASSERT_TRUE(dense.scaled(64, 64).save(icns, "icns"));

    struct Case {
        QString path;
        QSizeF size;
        int representations;
    } cases[] = {
        {png, {200, 100}, 1},
        {tiff, {100, 80}, 2},
        {testenv::scratch() + QStringLiteral("/misnamed.jpg"), {200, 100}, 1},
        {icns, {64, 64}, 1},
        {text, {0, 0}, 0},
        {testenv::scratch() + QStringLiteral("/missing.png"), {0, 0}, 0},
        {testenv::scratch(), {0, 0}, 0},
    };
    for (const Case &c : cases) {
        const Image read = toolkit::getImage(c.path);
        EXPECT_EQ(read.size(), c.size) << c.path.toStdString();
        EXPECT_EQ(read.representations().size(), c.representations) << c.path.toStdString();
        EXPECT_EQ(read.isValid(), c.representations > 0) << c.path.toStdString();
        // Both spellings of the function must agree with the size of the image that was read.
        EXPECT_EQ(toolkit::getImageSize(c.path), c.size) << c.path.toStdString();
        EXPECT_EQ(toolkit::getimageSize(c.path), c.size) << c.path.toStdString();
    }
    // Gives the size of the first page here, not the combined 100 x 80.
    EXPECT_EQ(toolkit::getSizeFromImage(toolkit::getImage(tiff)), QSizeF(100, 20));
    EXPECT_EQ(toolkit::getSizeFromImage(Image::plain(QSizeF(5, 5))), QSizeF(0, 0));
}

TEST(ToolkitImageFiles, LargePicturesAreReadUpToTheCapAndRefusedBeyond)
{
    // Each takes more than Qt's readers allow by default (128 MiB decoded).
    struct Case {
        // Decoded, the photo takes 8000 * 6000 * 4 = 192,000,000 bytes and the deep PNG 5000 *
        // 4000 * 8 = 160,000,000, against a default limit of 134,217,728.
        QString path;
        QSizeF size; // (0, 0): refused
    } cases[] = {
        {writeSolid(QStringLiteral("photo.jpg"), 8000, 6000, QImage::Format_RGB32, "jpeg"), {8000, 6000}},
        {writeSolid(QStringLiteral("deep.png"), 5000, 4000, QImage::Format_RGBX64, "png"), {5000, 4000}},
        {writeFile(QStringLiteral("bomb.png"), claiming("png", 100000, 100000)), {0, 0}},
        {writeFile(QStringLiteral("bomb.jpg"), claiming("jpeg", 65000, 65000)), {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_FALSE(c.path.isEmpty());
        // At most 4 MiB on disk, so the file's length gives no hint of its decoded size.
        ASSERT_LT(QFileInfo(c.path).size(), 4 << 20);
        const QString out = c.path + QStringLiteral(".out.png");
        // A bomb is refused from its header, long before the ceiling.
        const bounded::Result r = bounded::run(
            [&] {
                const Image read = toolkit::getImage(c.path);
                // A refused picture has the expected size (0, 0), which counts as empty, so the
                // same line demands an invalid image for it.
                bool ok = read.size() == c.size && read.isValid() == !c.size.isEmpty();
                if (ok && read.isValid()) {
                    const QImage pixels = read.bestRepresentation();
                    // The point (4000, 3000) lies inside both large pictures. The tolerance of 6
                    // allows for JPEG loss.
                    ok = pixels.size() == c.size.toSize() &&
                         near(pixels.pixelColor(4000, 3000), QColor(30, 140, 220), 6);
                }
                ok = ok && toolkit::getImageSize(c.path) == c.size;
                // Runs for the refused pictures too, where no readable output may appear.
                toolkit::exportImages(c.path, out, 5, QSizeF(80, 60), 1.0);
                const QImage written(out);
                return ok && (c.size.isEmpty() ? written.isNull() : written.size() == QSize(80, 60));
            },
            1536, 120);
        EXPECT_EQ(r.outcome, bounded::Outcome::Passed) << r.describe();
    }
}

TEST(ToolkitResize, ThroughAnImageViewAndBackFromJpegOrTiff)
{
    Image input = halves(100, 50);
    // Type 0 goes through JPEG and gets the wider colour tolerance, as its compression is lossy.
    // Type 1 goes through TIFF.
    for (qint64 type : {0, 1}) {
        const Image out = toolkit::resize(input, 2, type);
        ASSERT_TRUE(out.isValid()) << type;
        EXPECT_EQ(out.size(), QSizeF(200, 100));
        EXPECT_TRUE(near(testpix::at(out, 20, 50), Qt::red, type == 0 ? 12 : 3)) << type;
        EXPECT_TRUE(near(testpix::at(out, 180, 50), Qt::blue, type == 0 ? 12 : 3)) << type;
    }
    // JPEG has no alpha; TIFF keeps it.
    const Image clear = testpix::solid(10, 10, QColor(0, 255, 0, 0));
    EXPECT_EQ(testpix::at(toolkit::resize(clear, 1, 0), 5, 5).alpha(), 255);
    EXPECT_EQ(testpix::at(toolkit::resize(clear, 1, 1), 5, 5).alpha(), 0);
    // Unlike the box and size functions, this one leaves the input's size as it was.
    EXPECT_EQ(input.size(), QSizeF(100, 50));
    syslogx::Capture log;
    EXPECT_FALSE(toolkit::resize(input, 0, 1));
    EXPECT_EQ(log.messages().size(), 1);
}

TEST(ToolkitExport, ReadResizeEncodeAndWrite)
{
    QImage picture(120, 60, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    const QString source = testenv::scratch() + QStringLiteral("/source.png");
    ASSERT_TRUE(picture.save(source));
    struct Case {
        qint64 code;
        const char *name;
        QByteArray magic;
    } cases[] = {
        {1, "out.bmp", "BM"},           {2, "out.gif", "GIF89a"},
        {3, "out.jpg", "\xff\xd8\xff"}, {4, "out.jp2", "\x00\x00\x00\x0cjP"},
        {5, "out.png", "\x89PNG"},      {6, "out.tif", "II*"},
    };
    for (const Case &c : cases) {
        const QString out = testenv::scratch() + QLatin1Char('/') + QLatin1String(c.name);
        // The codes 1 to 6 choose the output format; the extension in the table merely agrees with
        // the code.
        toolkit::exportImages(source, out, c.code, QSizeF(30, 15), 0.85);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(f.readAll().startsWith(QByteArray(c.magic.constData(), c.magic.size()))) << c.name;
        // Read back at the new size, a JP2 too.
        EXPECT_EQ(toolkit::getImageSize(out), QSizeF(30, 15)) << c.name;
        EXPECT_EQ(toolkit::getImage(out).size(), QSizeF(30, 15)) << c.name;
    }
    // Another code, or no picture at the source: nothing is written.
    const QString none = testenv::scratch() + QStringLiteral("/none.png");
    // Codes 7 and 0 lie just outside the range 1 to 6.
    toolkit::exportImages(source, none, 7, QSizeF(30, 15), 0.85);
    toolkit::exportImages(source, none, 0, QSizeF(30, 15), 0.85);
    // Created after the two calls with unknown codes, so the single expected message belongs to
    // the missing source alone.
    syslogx::Capture log;
    toolkit::exportImages(testenv::scratch() + QStringLiteral("/missing.png"), none, 5, QSizeF(30, 15), 0.85);
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(log.messages(), QStringList{QStringLiteral("Invalid Image")});
}
