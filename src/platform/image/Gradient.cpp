#include "platform/image/Gradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace image {

namespace {

using Stop = Gradient::Stop;

// Locations and colour components alike: into 0..1, NaN as 0.
double clamp01(double v)
{
    if (std::isnan(v))
        return 0.0;
    return std::clamp(v, 0.0, 1.0);
}

// The stops in painting order: clamped, stably sorted by location.
std::vector<Stop> paintingOrder(const std::vector<Stop> &stops)
{
    std::vector<Stop> sorted = stops;
    for (Stop &s : sorted)
        s.location = clamp01(s.location);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Stop &a, const Stop &b) { return a.location < b.location; });
    return sorted;
}

// Colour at t over stops already in painting order (not empty).
Stop evaluate(const std::vector<Stop> &sorted, double t)
{
    if (t <= sorted.front().location)
        return sorted.front();
    if (t >= sorted.back().location)
        return sorted.back();
    // The last stop at or below t starts the segment, so equal locations
    // switch to the later stop exactly at that location.
    const auto upper =
        std::upper_bound(sorted.begin(), sorted.end(), t, [](double v, const Stop &s) { return v < s.location; });
    const Stop &b = *upper;
    const Stop &a = *(upper - 1);
    const double span = b.location - a.location;
    const double f = span > 0 ? (t - a.location) / span : 0.0;
    Stop c;
    c.red = a.red + (b.red - a.red) * f;
    c.green = a.green + (b.green - a.green) * f;
    c.blue = a.blue + (b.blue - a.blue) * f;
    c.alpha = a.alpha + (b.alpha - a.alpha) * f;
    c.location = t;
    return c;
}

#if defined(__SSE2__)
// Streaming stores skip reading the cache lines they overwrite, which
// doubles the fill rate of images far larger than the caches.
void streamPixels(quint32 *out, int count, quint32 value)
{
    while (count > 0 && (reinterpret_cast<quintptr>(out) & 15)) {
        *out++ = value;
        --count;
    }
    const __m128i v = _mm_set1_epi32(int(value));
    for (; count >= 16; count -= 16, out += 16) {
        _mm_stream_si128(reinterpret_cast<__m128i *>(out), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + 4), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + 8), v);
        _mm_stream_si128(reinterpret_cast<__m128i *>(out + 12), v);
    }
    for (; count > 0; --count)
        *out++ = value;
}
#endif

// A run of one pixel value: glibc's wmemset is vectorised, a plain loop of
// 32-bit stores is not. After streaming runs, call finishStreaming().
void fillPixels(quint32 *out, int count, quint32 value, bool stream = false)
{
#if defined(__SSE2__)
    if (stream) {
        streamPixels(out, count, value);
        return;
    }
#else
    Q_UNUSED(stream);
#endif
    static_assert(sizeof(wchar_t) == sizeof(quint32));
    std::wmemset(reinterpret_cast<wchar_t *>(out), wchar_t(value), size_t(count));
}

void finishStreaming()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

int to8(double v)
{
    // Clamped first, so a half and a truncation round correctly, and the
    // pixel loop stays free of a call or a branch.
    return int(clamp01(v) * 255.0 + 0.5); // NOLINT(bugprone-incorrect-roundings)
}

quint32 premultipliedPixel(const Stop &c)
{
    return qPremultiply(qRgba(to8(c.red), to8(c.green), to8(c.blue), to8(c.alpha)));
}

// Direction of an angle in pixel coordinates (y down), exact on the axes so
// that axis-aligned gradients are constant along rows or columns.
void direction(double angleDegrees, double &dx, double &dy)
{
    double a = std::isfinite(angleDegrees) ? std::fmod(angleDegrees, 360.0) : 0.0;
    if (a < 0)
        a += 360.0;
    if (a == 0.0) {
        dx = 1, dy = 0;
    } else if (a == 90.0) {
        dx = 0, dy = -1;
    } else if (a == 180.0) {
        dx = -1, dy = 0;
    } else if (a == 270.0) {
        dx = 0, dy = 1;
    } else {
        const double r = a * M_PI / 180.0;
        dx = std::cos(r);
        dy = -std::sin(r);
    }
}

} // namespace

Gradient::Stop Gradient::colorAt(double location) const
{
    if (m_stops.empty())
        return {0, 0, 0, 0, clamp01(location)};
    return evaluate(paintingOrder(m_stops), clamp01(location));
}

void Gradient::paint(QImage &target, const QRect &area, double angleDegrees) const
{
    if (m_stops.empty() || target.format() != QImage::Format_ARGB32_Premultiplied)
        return;
    const QRect rect = area.intersected(target.rect());
    if (rect.isEmpty())
        return;
    const std::vector<Stop> sorted = paintingOrder(m_stops);

    double dx, dy;
    direction(angleDegrees, dx, dy);
    // The projection s = (px - x0) * dx + (py - y0) * dy of the pixel centres
    // of the area: its extremes are at the centres of two corner pixels.
    const double w1 = area.width() - 1.0, h1 = area.height() - 1.0;
    const double smin = std::min(0.0, w1 * dx) + std::min(0.0, h1 * dy);
    const double smax = std::max(0.0, w1 * dx) + std::max(0.0, h1 * dy);
    const double len = smax - smin;
    const bool degenerate = !(len > 1e-9);
    // t(x, y) = t0 + x * tx + y * ty for pixel indices relative to the area.
    const double tx = degenerate ? 0.0 : dx / len;
    const double ty = degenerate ? 0.0 : dy / len;
    const double t0 = degenerate ? 0.5 : -smin / len;
    const int ox = rect.x() - area.x(), oy = rect.y() - area.y();
    const int w = rect.width(), h = rect.height();

    auto line = [&](int y) { return reinterpret_cast<quint32 *>(target.scanLine(rect.y() + y)) + rect.x(); };

    if (tx == 0.0) {
        // Constant along each row.
        const bool stream = qint64(w) * h > (qint64(1) << 20);
        for (int y = 0; y < h; ++y) {
            const double t = std::clamp(t0 + (oy + y) * ty, 0.0, 1.0);
            fillPixels(line(y), w, premultipliedPixel(evaluate(sorted, t)), stream);
        }
        if (stream)
            finishStreaming();
        return;
    }
    if (ty == 0.0) {
        // Constant along each column: one row, copied.
        quint32 *first = line(0);
        for (int x = 0; x < w; ++x)
            first[x] = premultipliedPixel(evaluate(sorted, std::clamp(t0 + (ox + x) * tx, 0.0, 1.0)));
        for (int y = 1; y < h; ++y)
            std::memcpy(line(y), first, size_t(w) * sizeof(quint32));
        return;
    }

    // Any other angle: a table of the ramp fine enough that neighbouring
    // entries lie under half a pixel apart along the direction.
    const int n = int(std::clamp(2.0 * std::ceil(len) + 2.0, 256.0, 16384.0));
    std::vector<quint32> table(size_t(n) + 2);
    for (int i = 0; i <= n; ++i)
        table[size_t(i)] = premultipliedPixel(evaluate(sorted, double(i) / n));
    table[size_t(n) + 1] = table[size_t(n)]; // rounding headroom
    // The held ends are exact whatever entry lies nearest: along a row t is
    // monotonic, so each row is a run held at one end, a ramp, and a run
    // held at the other end.
    const double lo = sorted.front().location, hi = sorted.back().location;
    const quint32 loPixel = premultipliedPixel(sorted.front()), hiPixel = premultipliedPixel(sorted.back());
    const double scale = n;
    constexpr double kOne = 4294967296.0; // 32 fractional bits
    const qint64 step = qint64(std::llround(tx * scale * kOne));
    const bool rising = tx > 0;
    for (int y = 0; y < h; ++y) {
        quint32 *out = line(y);
        const double rowT = t0 + (oy + y) * ty + ox * tx;
        auto t = [&](int x) { return rowT + x * tx; };
        // 0 held low, 1 ramp, 2 held high: monotonic along the row.
        auto region = [&](int x) { return t(x) <= lo ? 0 : (t(x) >= hi ? 2 : 1); };
        // The first x from `start` on that leaves the run of `from`: a guess
        // from the line equation, settled by the same test as above.
        auto runEnd = [&](int from, int start) {
            const double level = from == 0 ? lo : (from == 2 ? hi : (rising ? hi : lo));
            const double guess = std::ceil((level - rowT) / tx);
            int x = std::isfinite(guess) ? int(std::clamp(guess, double(start), double(w))) : w;
            while (x > start && region(x - 1) != from)
                --x;
            while (x < w && region(x) == from)
                ++x;
            return x;
        };
        for (int x = 0; x < w;) {
            const int from = region(x);
            const int end = runEnd(from, x);
            if (from == 1) {
                qint64 f = qint64(std::llround((t(x) * scale + 0.5) * kOne));
                for (int i = x; i < end; ++i, f += step)
                    out[i] = table[size_t(f >> 32)];
            } else {
                fillPixels(out + x, end - x, from == 0 ? loPixel : hiPixel);
            }
            x = end;
        }
    }
}

PointImage gradientImage(const Gradient *gradient, QSizeF pointSize, double angleDegrees)
{
    const double w = pointSize.width(), h = pointSize.height();
    if (!std::isfinite(w) || !std::isfinite(h))
        return PointImage(QImage(), QSizeF(0, 0));
    const QSize px = PointImage::pixelSizeFor(pointSize);
    if (px.isEmpty() || qint64(px.width()) * px.height() > kMaxGradientPixels)
        return PointImage(QImage(), pointSize);
    QImage bitmap(px, QImage::Format_ARGB32_Premultiplied);
    if (bitmap.isNull())
        return PointImage(QImage(), pointSize);
    if (gradient && !gradient->isEmpty())
        gradient->paint(bitmap, bitmap.rect(), angleDegrees); // covers every pixel
    else
        bitmap.fill(Qt::transparent);
    return PointImage(std::move(bitmap), pointSize);
}

} // namespace image
