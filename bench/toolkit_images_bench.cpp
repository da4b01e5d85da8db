#include "Jpeg2000Streams.h"
#include "PictureFiles.h"
#include "platform/image/Blur.h"
#include "toolkit/ImageComposition.h"
#include "toolkit/ImageSizes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString scratchPath(const QString &name)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orrery-bench-files-XXXXXX"));
    return dir.path() + QLatin1Char('/') + name;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    return picturefiles::writeBytes(scratchPath(name), bytes);
}

long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// One call of `work` in a child process with at most 2 GiB more address
// space than it starts with: its time, the resident memory it added at its
// peak, and whether it gave the right answer.
struct ChildRun {
    double seconds = 0;
    double peakMiB = 0;
    bool right = false;
};

ChildRun inChild(const std::function<bool()> &work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlim_t ceiling = rlim_t(statusKb("VmSize:") + 2048 * 1024) * 1024;
        const rlimit limit{ceiling, ceiling};
        setrlimit(RLIMIT_AS, &limit);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts from here
        const long before = statusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        ChildRun run;
        run.right = work();
        run.seconds = double(timer.nsecsElapsed()) / 1e9;
        run.peakMiB = double(statusKb("VmHWM:") - before) / 1024.0;
        (void)!write(fds[1], &run, sizeof run);
        _exit(0);
    }
    close(fds[1]);
    ChildRun run;
    if (read(fds[0], &run, sizeof run) != sizeof run)
        run = ChildRun{};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return run;
}

void reportChildRuns(benchmark::State &state, const std::function<bool()> &work)
{
    double peak = 0;
    bool right = true;
    for (auto _ : state) {
        const ChildRun run = inChild(work);
        right = right && run.right;
        state.SetIterationTime(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    state.counters["peak_added_MiB"] = peak;
    // 0 when an answer was wrong or the child ran out of memory.
    state.counters["right"] = right ? 1 : 0;
}

// A JPEG 2000 file of 16384 x 16384 with 5 KB of metadata before its header.
QString jp2WithMetadata()
{
    j2kstreams::Stream stream;
    stream.width = stream.height = 16384;
    stream.components = 3;
    const QByteArray file = j2kstreams::jp2(stream);
    const QByteArray xml = "<?xml version=\"1.0\"?><x>" + QByteArray(5000, ' ') + "</x>";
    return writeFile(QStringLiteral("metadata.jp2"), file.left(32) + j2kstreams::box("xml ", xml) + file.mid(32));
}

// 35 bytes: a GIF of a 16384 x 16384 screen and a one-pixel frame.
QString gifOfALargeScreen()
{
    return writeFile(QStringLiteral("screen.gif"),
                     QByteArray("GIF89a\x00\x40\x00\x40\x80\x00\x00\x00\x00\x00\xff\xff\xff"
                                "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4c\x01\x00\x3b",
                                35));
}

// `pages` black grey pages of 5600 x 5600.
QString tiffOfPages(int pages)
{
    const QString path = scratchPath(QStringLiteral("pages%1.tif").arg(pages));
    return QFile::exists(path) ? path : picturefiles::writeBlankTiffPages(path, pages, 5600);
}

// 100-megapixel pictures, written once per run.
QString bigPicture(const char *format)
{
    QString path = scratchPath(QStringLiteral("big.") + QLatin1String(format));
    if (!QFile::exists(path)) {
        QImage grey(10000, 10000, QImage::Format_Grayscale8);
        grey.fill(128);
        QImageWriter writer(path, format);
        if (QByteArray(format) == "tif")
            writer.setCompression(1);
        writer.write(grey);
    }
    return path;
}

image::Image filled(int w, int h, const QColor &color)
{
    QImage bits(w, h, QImage::Format_ARGB32_Premultiplied);
    bits.fill(color);
    return image::Image::fromBitmap(bits);
}

} // namespace

// The size of a 100-megapixel file, read from its header.
static void BM_SizeOf100MegapixelFile(benchmark::State &state, const char *format)
{
    const QString path = bigPicture(format);
    for (auto _ : state) {
        const QSizeF size = toolkit::getImageSize(path);
        if (size != QSizeF(10000, 10000))
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK_CAPTURE(BM_SizeOf100MegapixelFile, jpeg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SizeOf100MegapixelFile, tiff, "tif")->Unit(benchmark::kMillisecond);

// Sizes of tiny files that claim huge pictures, from their headers.
static void BM_SizeFromHeaders(benchmark::State &state, const char *which)
{
    const QString path = QByteArray(which) == "jp2" ? jp2WithMetadata() : gifOfALargeScreen();
    reportChildRuns(state, [&] { return toolkit::getImageSize(path) == QSizeF(16384, 16384); });
}
BENCHMARK_CAPTURE(BM_SizeFromHeaders, jp2_metadata_first, "jp2")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_SizeFromHeaders, gif_35_bytes, "gif")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// An 8000 x 6000 JPEG (48 megapixels) read whole.
static void BM_ReadLargeJpeg(benchmark::State &state)
{
    const QString path = scratchPath(QStringLiteral("photo.jpg"));
    if (!QFile::exists(path)) {
        QImage photo(8000, 6000, QImage::Format_RGB32);
        photo.fill(QColor(30, 140, 220));
        QImageWriter(path, "jpeg").write(photo);
    }
    reportChildRuns(state, [&] { return toolkit::getImage(path).size() == QSizeF(8000, 6000); });
}
BENCHMARK(BM_ReadLargeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A TIFF of 20 pages of 31 megapixels (600 KB on disk), each within the cap,
// all together over it: refused (the answer is no picture) before anything
// is decoded.
static void BM_ReadTiffOf20Pages(benchmark::State &state)
{
    const QString path = tiffOfPages(20);
    reportChildRuns(state, [&] { return !toolkit::getImage(path).isValid(); });
}
BENCHMARK(BM_ReadTiffOf20Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A 4096 x 4096 picture into a 1024 box.
static void BM_Resize4096Into1024(benchmark::State &state)
{
    image::Image input = filled(4096, 4096, QColor(20, 120, 200));
    for (auto _ : state) {
        input.setSize(QSizeF(4096, 4096));
        const image::Image out = toolkit::resizeLargerImage(input, 1024);
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_Resize4096Into1024)->Unit(benchmark::kMillisecond);

// Two 2560 x 1600 pictures, the upper one half transparent.
static void BM_Composite2560x1600(benchmark::State &state)
{
    const image::Image base = filled(2560, 1600, Qt::red);
    const image::Image over = filled(2560, 1600, QColor(0, 0, 255, 128));
    for (auto _ : state) {
        const image::Image out = toolkit::overImage2(base, over, QPointF(0, 0));
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_Composite2560x1600)->Unit(benchmark::kMillisecond);

// A drop shadow on a 1024 x 1024 picture.
static void BM_DropShadow1024(benchmark::State &state)
{
    const image::Image input = filled(1024, 1024, Qt::white);
    for (auto _ : state) {
        const image::Image out = toolkit::dropshadowImage(input, 8, image::RGBColor{0, 0, 0, 0.6f});
        benchmark::DoNotOptimize(out.bestRepresentation().constBits());
    }
}
BENCHMARK(BM_DropShadow1024)->Unit(benchmark::kMillisecond);

// The shared Gaussian blur on 1024 x 1024 RGBA, as colour filters use it.
static void BM_GaussianBlurRgba1024(benchmark::State &state)
{
    QImage picture(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 100, 50, 180));
    for (auto _ : state) {
        image::gaussianBlur(picture, 4);
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_GaussianBlurRgba1024)->Unit(benchmark::kMillisecond);
