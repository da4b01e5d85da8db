#include "platform/image/Blur.h"

#include "platform/image/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace image {
namespace {

// Box passes run down lines of kLane bytes: a line is one row of a strip of
// columns, or one column of a block of rows gathered side by side, so a pass
// slides over whole lines and its inner work is over independent bytes.
constexpr int kLane = 64;
// Up to this box size the mean is taken in single precision: its error stays
// far below the 1 / (2 size) between a mean and the nearest rounding edge.
constexpr int kFloatBox = 8192;

struct Box {
    int left, right;
};

// out line i = the mean of in lines i - left .. i + right (zero beyond the
// ends), rounded half up; lines kLane bytes apart.
void boxLines(const uint8_t *in, uint8_t *out, int n, Box box)
{
    const int size = box.left + box.right + 1;
    const auto line = [](const uint8_t *base, int i) { return base + std::ptrdiff_t(i) * kLane; };
#ifdef __SSE2__
    if (size <= kFloatBox) {
        // One 16-byte column of the lines at a time, its 16 sums in registers.
        const __m128i zero = _mm_setzero_si128();
        // floor((sum + floor(size / 2) + 0.5) / size) is the mean rounded half up.
        const int half = size / 2;
        const __m128 bias = _mm_set1_ps(float(half) + 0.5f), inv = _mm_set1_ps(1.f / float(size));
        for (int g = 0; g < kLane; g += 16) {
            __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
            const auto take = [&](int i, bool add) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line(in, i) + g));
                const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
                const __m128i q0 = _mm_unpacklo_epi16(lo, zero), q1 = _mm_unpackhi_epi16(lo, zero);
                const __m128i q2 = _mm_unpacklo_epi16(hi, zero), q3 = _mm_unpackhi_epi16(hi, zero);
                if (add) {
                    s0 = _mm_add_epi32(s0, q0);
                    s1 = _mm_add_epi32(s1, q1);
                    s2 = _mm_add_epi32(s2, q2);
                    s3 = _mm_add_epi32(s3, q3);
                } else {
                    s0 = _mm_sub_epi32(s0, q0);
                    s1 = _mm_sub_epi32(s1, q1);
                    s2 = _mm_sub_epi32(s2, q2);
                    s3 = _mm_sub_epi32(s3, q3);
                }
            };
            const auto mean = [&](__m128i sum) {
                return _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(sum), bias), inv));
            };
            for (int j = 0; j < std::min(box.right, n); ++j)
                take(j, true);
            for (int i = 0; i < n; ++i) {
                if (i + box.right < n)
                    take(i + box.right, true);
                const __m128i packed =
                    _mm_packus_epi16(_mm_packs_epi32(mean(s0), mean(s1)), _mm_packs_epi32(mean(s2), mean(s3)));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + std::ptrdiff_t(i) * kLane + g), packed);
                if (i - box.left >= 0)
                    take(i - box.left, false);
            }
        }
        return;
    }
#endif
    uint64_t sum[kLane] = {};
    const auto accumulate = [&](const uint8_t *bytes, bool add) {
        for (int c = 0; c < kLane; ++c)
            sum[c] = add ? sum[c] + bytes[c] : sum[c] - bytes[c];
    };
    for (int j = 0; j < std::min(box.right, n); ++j)
        accumulate(line(in, j), true);
    for (int i = 0; i < n; ++i) {
        if (i + box.right < n)
            accumulate(line(in, i + box.right), true);
        uint8_t *o = out + std::ptrdiff_t(i) * kLane;
        for (int c = 0; c < kLane; ++c)
            o[c] = uint8_t((sum[c] + uint64_t(size / 2)) / uint64_t(size));
        if (i - box.left >= 0)
            accumulate(line(in, i - box.left), false);
    }
}

// Box sizes for three passes that approximate the Gaussian (the usual
// d = floor(sigma * 3 * sqrt(2 pi) / 4 + 0.5); an even d is split into two
// off-centre boxes and one of d + 1).
std::array<Box, 3> boxPasses(double sigma)
{
    const int d = int(std::floor(sigma * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
    if (d % 2 == 1)
        return {{{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}}};
    return {{{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}}};
}

std::vector<float> kernel(double sigma, int &radius)
{
    radius = std::max(1, int(std::ceil(sigma * 3.0)));
    std::vector<float> k(std::size_t(radius) * 2 + 1);
    double total = 0;
    for (std::size_t i = 0; i < k.size(); ++i) {
        const double d = double(i) - radius;
        total += k[i] = float(std::exp(-0.5 * d * d / (sigma * sigma)));
    }
    for (float &w : k)
        w = float(w / total);
    return k;
}

template <int ch> void kernelLine(const uint8_t *in, uint8_t *out, int n, const std::vector<float> &k, int radius)
{
    constexpr std::ptrdiff_t stride = ch;
    for (int i = 0; i < n; ++i) {
        float acc[4] = {0, 0, 0, 0};
        for (int j = std::max(0, i - radius); j <= std::min(n - 1, i + radius); ++j) {
            const int tap = j - i + radius;
            const float w = k[std::size_t(tap)];
            const uint8_t *p = in + std::ptrdiff_t(j) * stride;
            for (int c = 0; c < ch; ++c)
                acc[c] += w * float(p[c]);
        }
        uint8_t *o = out + std::ptrdiff_t(i) * stride;
        for (int c = 0; c < ch; ++c)
            o[c] = uint8_t(std::clamp(int(std::lround(acc[c])), 0, 255));
    }
}

// Runs `line` over every row, then over every column (columns gathered in
// blocks into contiguous lines so the pass reads memory in order).
template <int ch, typename Line> void separable(QImage &image, Line line)
{
    const int w = image.width(), h = image.height();
    uint8_t *bits = image.bits(); // detached once, before the workers share it
    const std::ptrdiff_t stride = image.bytesPerLine();
    const qint64 work = qint64(w) * h;
    parallelFor(h, work, [&](int y0, int y1) {
        std::vector<uint8_t> copy(std::size_t(w) * ch), scratch;
        for (int y = y0; y < y1; ++y) {
            uint8_t *row = bits + y * stride;
            std::copy(row, row + std::ptrdiff_t(w) * ch, copy.begin());
            line(copy.data(), row, w, scratch);
        }
    });
    constexpr int kBlock = 16;
    const int blocks = (w + kBlock - 1) / kBlock;
    parallelFor(blocks, work, [&](int b0, int b1) {
        std::vector<uint8_t> colIn(std::size_t(h) * kBlock * std::size_t(ch)), colOut(colIn.size()), scratch;
        for (int block = b0; block < b1; ++block) {
            const int x0 = block * kBlock;
            const int bw = std::min(kBlock, w - x0);
            for (int y = 0; y < h; ++y) {
                const uint8_t *row = bits + y * stride + std::ptrdiff_t(x0) * ch;
                for (int bx = 0; bx < bw; ++bx)
                    for (int c = 0; c < ch; ++c)
                        colIn[std::size_t((std::ptrdiff_t(bx) * h + y) * ch + c)] = row[bx * ch + c];
            }
            for (int bx = 0; bx < bw; ++bx)
                line(colIn.data() + std::ptrdiff_t(bx) * h * ch, colOut.data() + std::ptrdiff_t(bx) * h * ch, h,
                     scratch);
            for (int y = 0; y < h; ++y) {
                uint8_t *row = bits + y * stride + std::ptrdiff_t(x0) * ch;
                for (int bx = 0; bx < bw; ++bx)
                    for (int c = 0; c < ch; ++c)
                        row[bx * ch + c] = colOut[std::size_t((std::ptrdiff_t(bx) * h + y) * ch + c)];
            }
        }
    });
}

// Three box passes over rows, then over columns. Rows are taken in blocks
// of kLane / ch, gathered so that line x holds pixel x of every row of the
// block; columns in strips of kLane / ch, line y holding the strip's part of
// row y. The lines carry zero margins as wide as the later passes reach, so
// what the first passes spread past the edge still comes back in the last:
// the result is that of an unbounded transparent surround.
// The row passes read `source` (which may be the image itself) and write the
// image, so a blurred copy costs no copy of its own.
template <int ch> void boxBlur(const QImage &source, QImage &image, const std::array<Box, 3> &passes)
{
    const int w = image.width(), h = image.height();
    uint8_t *bits = image.bits(); // detached once, before the workers share it
    const std::ptrdiff_t stride = image.bytesPerLine();
    const uint8_t *sourceBits = &source == &image ? bits : source.constBits();
    const std::ptrdiff_t sourceStride = source.bytesPerLine();
    const qint64 work = qint64(w) * h;
    constexpr int per = kLane / ch;
    const int before = passes[1].left + passes[2].left, after = passes[1].right + passes[2].right;
    // Gathers n lines into the middle of a, runs a to b, b to a, a to b, and
    // hands back the middle of b.
    const auto three = [&](std::vector<uint8_t> &a, std::vector<uint8_t> &b, int n) {
        const int total = before + n + after;
        a.resize(std::size_t(total) * kLane);
        b.resize(a.size());
        std::fill(a.begin(), a.begin() + std::ptrdiff_t(before) * kLane, uint8_t(0));
        std::fill(a.end() - std::ptrdiff_t(after) * kLane, a.end(), uint8_t(0));
        boxLines(a.data(), b.data(), total, passes[0]);
        boxLines(b.data(), a.data(), total, passes[1]);
        boxLines(a.data(), b.data(), total, passes[2]);
    };
    const auto lineAt = [&](std::vector<uint8_t> &lines, int i) {
        return lines.data() + (std::ptrdiff_t(before) + i) * kLane;
    };
    parallelFor((h + per - 1) / per, work, [&](int b0, int b1) {
        std::vector<uint8_t> a(std::size_t(before + w + after) * kLane), b;
        for (int block = b0; block < b1; ++block) {
            const int y0 = block * per, rows = std::min(per, h - y0);
            const uint8_t *first = sourceBits + y0 * sourceStride;
            for (int x = 0; x < w; ++x) {
                uint8_t *to = lineAt(a, x);
                for (int r = 0; r < rows; ++r)
                    std::memcpy(to + std::ptrdiff_t(r) * ch, first + r * sourceStride + std::ptrdiff_t(x) * ch, ch);
            }
            three(a, b, w);
            uint8_t *firstOut = bits + y0 * stride;
            for (int x = 0; x < w; ++x) {
                const uint8_t *from = lineAt(b, x);
                for (int r = 0; r < rows; ++r)
                    std::memcpy(firstOut + r * stride + std::ptrdiff_t(x) * ch, from + std::ptrdiff_t(r) * ch, ch);
            }
        }
    });
    parallelFor((w + per - 1) / per, work, [&](int s0, int s1) {
        std::vector<uint8_t> a(std::size_t(before + h + after) * kLane), b;
        for (int strip = s0; strip < s1; ++strip) {
            const std::ptrdiff_t x0 = std::ptrdiff_t(strip) * per * ch;
            const std::size_t bytes = std::size_t(std::min(per, w - strip * per)) * ch;
            if (bytes == kLane) { // whole strips copy in fixed-size moves
                for (int y = 0; y < h; ++y)
                    std::memcpy(lineAt(a, y), bits + y * stride + x0, kLane);
            } else {
                for (int y = 0; y < h; ++y)
                    std::memcpy(lineAt(a, y), bits + y * stride + x0, bytes);
            }
            three(a, b, h);
            if (bytes == kLane) {
                for (int y = 0; y < h; ++y)
                    std::memcpy(bits + y * stride + x0, lineAt(b, y), kLane);
            } else {
                for (int y = 0; y < h; ++y)
                    std::memcpy(bits + y * stride + x0, lineAt(b, y), bytes);
            }
        }
    });
}

// Blurs `source` into `image`, of the same size and format (the same image
// for a blur in place).
template <int ch> void blur(const QImage &source, QImage &image, double sigma)
{
    if (sigma < 2.0) {
        if (&source != &image)
            std::memcpy(image.bits(), source.constBits(), std::size_t(source.sizeInBytes()));
        int radius = 0;
        const std::vector<float> k = kernel(sigma, radius);
        separable<ch>(image, [&](const uint8_t *in, uint8_t *out, int n, std::vector<uint8_t> &) {
            kernelLine<ch>(in, out, n, k, radius);
        });
        return;
    }
    // Past 16 times the larger side every blurred value rounds to zero
    // anyway; the cap bounds the margins' size.
    boxBlur<ch>(source, image, boxPasses(std::min(sigma, 16.0 * std::max(image.width(), image.height()))));
}

bool blurs(const QImage &image, double sigma)
{
    return !image.isNull() && std::isfinite(sigma) && sigma > 0;
}

bool takenAsItIs(const QImage &image)
{
    return image.format() == QImage::Format_Alpha8 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

void gaussianBlur(QImage &image, double sigma)
{
    if (!blurs(image, sigma))
        return;
    if (!takenAsItIs(image))
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.format() == QImage::Format_Alpha8)
        blur<1>(image, image, sigma);
    else
        blur<4>(image, image, sigma);
}

QImage gaussianBlurred(const QImage &image, double sigma)
{
    if (!blurs(image, sigma))
        return image;
    if (!takenAsItIs(image)) {
        QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        gaussianBlur(converted, sigma);
        return converted;
    }
    QImage out(image.size(), image.format());
    if (out.isNull() || out.bytesPerLine() != image.bytesPerLine())
        return {};
    if (image.format() == QImage::Format_Alpha8)
        blur<1>(image, out, sigma);
    else
        blur<4>(image, out, sigma);
    return out;
}

} // namespace image
