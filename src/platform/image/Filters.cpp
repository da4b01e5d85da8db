/*
 * Computes pictures pixel by pixel on 32-bit premultiplied buffers. A bitmap enters through
 * fromImage, passes through one or more filters and leaves through renderFilterImage; the height
 * field made from a mask is the kind of input shadedMaterial takes, while checkerboard builds its
 * picture from nothing. A null input picture gives a null result. The loops are divided by
 * parallelFor into ranges whose workers write separate rows or columns, so they need no locking,
 * but each call has to finish before the next step reads its output.
 */
#include "platform/image/Filters.h"

#include "platform/image/Blur.h"
#include "platform/image/Parallel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace image {

namespace {

// The filters read scan lines as QRgb without checking the format, so a picture in another format
// has to be converted before it reaches them. One already in this format is returned as a shared
// copy, not duplicated.
QImage premultiplied(const QImage &image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied
               ? image
               : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The grey of a premultiplied pixel, 0..1.
inline float greyOf(QRgb p)
{
    // Alpha needs no separate factor, since the components already carry it: half-transparent
    // white (128, 128, 128, 128) gives 384 / 765, about 0.502.
    return float(qRed(p) + qGreen(p) + qBlue(p)) * (1.f / (3.f * 255.f));
}

// Nearest integer of a value known to be finite and at least -0.5, without
// the library call of std::lround (it dominates these per-pixel loops).
inline int roundUp(float v)
{
    return int(v + 0.5f); // NOLINT(bugprone-incorrect-roundings): v is never below -0.5
}

inline uint8_t toByte(float v)
{
    return uint8_t(std::clamp(roundUp(std::max(v, 0.f) * 255.f), 0, 255));
}

// Stands for "no outside pixel in reach" in the distance transform: far
// above any squared distance, yet finite so the envelope's arithmetic holds.
constexpr float kFar = 1e20f;

// One line of the squared Euclidean distance transform (the lower envelope
// of parabolas): d[i] = min over j of (i − j)² + f[j].
void distanceLine(const float *f, float *d, int n, std::vector<int> &v, std::vector<float> &z)
{
    // v holds the positions of the parabolas that form the envelope, left to right, and z[k] to
    // z[k + 1] is the stretch where parabola v[k] is the lowest. n parabolas have n + 1
    // boundaries, hence the size of z. Needs n of at least 1, and f and d must be different
    // buffers, because f is still read while d is written.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    v.resize(std::size_t(n));
    z.resize(std::size_t(n) + 1);
    // Where the parabolas of p and q cross, for q > p; left of that point p's is the lower. With f
    // zero at 0 and at 4 they meet at 16 / 8 = 2.
    const auto meet = [&](int q, int p) {
        return float(((double(f[q]) + double(q) * q) - (double(f[p]) + double(p) * p)) / (2.0 * (q - p)));
    };
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    for (int q = 1; q < n; ++q) {
        float s = meet(q, v[std::size_t(k)]);
        // If the new parabola takes over at or before the point where the last one begins, the
        // last one is lowest nowhere and is dropped. The crossing must then be worked out again
        // with the one before it.
        while (k > 0 && s <= z[std::size_t(k)]) {
            --k;
            s = meet(q, v[std::size_t(k)]);
        }
        ++k;
        v[std::size_t(k)] = q;
        z[std::size_t(k)] = s;
        z[std::size_t(k) + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        // Positions rise, so k moves forward without restarting and the pass stays linear. The
        // infinite last boundary stops the walk at the final parabola.
        while (z[std::size_t(k) + 1] < float(q))
            ++k;
        const int p = v[std::size_t(k)];
        d[q] = float(q - p) * float(q - p) + f[p];
    }
}

} // namespace

FilterImage FilterImage::fromImage(const QImage &image)
{
    if (image.isNull())
        return {};
    return {premultiplied(image), QRect(QPoint(0, 0), image.size())};
}

// The extent is not passed on, so a caller that needs its position must keep it.
Image renderFilterImage(const FilterImage &image)
{
    if (image.isNull())
        return {};
    return Image::fromBitmap(image.pixels);
}

// Marks inside pixels as far and outside ones as 0, then runs distanceLine over the columns and
// again over the rows of that result, which together give the exact squared distance in two
// dimensions. The row pass also turns distances into heights, so the final distances are not
// written back to the grid.
FilterImage heightFieldFromMask(const FilterImage &mask, double radius)
{
    if (mask.isNull())
        return {};
    const QImage &in = mask.pixels;
    const int w = in.width(), h = in.height();
    // The grid carries a ring of outside pixels, so the extent's edge is an edge.
    const int gw = w + 2, gh = h + 2;
    // The zero fill is what makes the ring count as outside. It puts a zero at both ends of each
    // column, so after the column pass no kFar is left, even for a mask that is inside everywhere.
    std::vector<float> grid(std::size_t(gw) * gh, 0.f);
    for (int y = 0; y < h; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(in.constScanLine(y));
        float *g = grid.data() + std::size_t(y + 1) * gw + 1;
        for (int x = 0; x < w; ++x)
            g[x] = greyOf(row[x]) >= 0.5f ? kFar : 0.f;
    }
    const qint64 work = qint64(gw) * gh;
    // Columns, then rows.
    parallelFor(gw, work, [&](int x0, int x1) {
        // Scratch buffers belong to one worker and are reused for its columns. The column is
        // copied out because distanceLine needs contiguous input, and copied back over the same
        // cells, which no other worker touches.
        std::vector<float> f(static_cast<std::size_t>(gh)), d(static_cast<std::size_t>(gh), 0.f), z;
        std::vector<int> v;
        for (int x = x0; x < x1; ++x) {
            for (int y = 0; y < gh; ++y)
                f[y] = grid[std::size_t(y) * gw + x];
            distanceLine(f.data(), d.data(), gh, v, z);
            for (int y = 0; y < gh; ++y)
                grid[std::size_t(y) * gw + x] = d[y];
        }
    });
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const bool ramp = std::isfinite(radius) && radius > 0;
    const float inv = ramp ? float(1.0 / radius) : 0.f;
    parallelFor(h, work, [&](int y0, int y1) {
        std::vector<float> f(static_cast<std::size_t>(gw)), d(static_cast<std::size_t>(gw), 0.f), z;
        std::vector<int> v;
        for (int y = y0; y < y1; ++y) {
            // Skips the ring's top row; its left column is skipped by reading d[x + 1] below.
            const float *src = grid.data() + std::size_t(y + 1) * gw;
            std::copy(src, src + gw, f.begin());
            distanceLine(f.data(), d.data(), gw, v, z);
            QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const float dist2 = d[x + 1];
                float hgt = 0.f;
                if (dist2 > 0.f) {
                    // With radius 4, a pixel right beside the outside has distance 1, so t = 0.25,
                    // the height is 0.0625 × 2.5 = 0.156 and the stored grey is 40. At distance 4
                    // or more it is 255.
                    const float t = ramp ? std::min(1.f, std::sqrt(dist2) * inv) : 1.f;
                    hgt = t * t * (3.f - 2.f * t);
                }
                const uint8_t g = toByte(hgt);
                o[x] = qRgba(g, g, g, 255);
            }
        }
    });
    return {out, mask.extent};
}

// Runs in two passes: the first decodes the heights of the whole field, the second takes slopes
// from them, turns each into a normal and looks that up in the shading image. The second reads
// rows above and below its own range, so the first must be complete by then.
FilterImage shadedMaterial(const FilterImage &heightField, const FilterImage &shading, double scale)
{
    if (heightField.isNull() || shading.isNull())
        return {};
    const QImage &hf = heightField.pixels;
    const QImage &sh = shading.pixels;
    const int w = hf.width(), h = hf.height();
    const int sw = sh.width(), shh = sh.height();
    // A scale that is not finite acts as 0: each normal points straight up and the result is the
    // shading image's centre colour throughout.
    const float s = std::isfinite(scale) ? float(scale) : 0.f;
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    // The heights once, as floats, for the four neighbours each pixel reads.
    std::vector<float> heights(std::size_t(w) * std::size_t(h));
    parallelFor(h, qint64(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const QRgb *row = reinterpret_cast<const QRgb *>(hf.constScanLine(y));
            float *to = heights.data() + std::size_t(y) * std::size_t(w);
            for (int x = 0; x < w; ++x)
                to[x] = greyOf(row[x]);
        }
    });
    // Bilinear lookup at (u, v) in 0..1 with v upward, on premultiplied values.
    const auto sample = [&](float u, float vUp) {
        // Coordinates run between the centres of the first and last pixels: u = 0.5 over 5 columns
        // gives column 2 exactly, over 4 columns 1.5, an even mix of columns 1 and 2. At u = 1 the
        // right neighbour is limited to the last column, where its weight is 0.
        const float fx = std::clamp(u, 0.f, 1.f) * float(sw - 1);
        const float fy = (1.f - std::clamp(vUp, 0.f, 1.f)) * float(shh - 1);
        const int x0 = int(fx), y0 = int(fy);
        const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, shh - 1);
        const float ax = fx - float(x0), ay = fy - float(y0);
        const QRgb *r0 = reinterpret_cast<const QRgb *>(sh.constScanLine(y0));
        const QRgb *r1 = reinterpret_cast<const QRgb *>(sh.constScanLine(y1));
        const QRgb p[4] = {r0[x0], r0[x1], r1[x0], r1[x1]};
        const float wgt[4] = {(1 - ax) * (1 - ay), ax * (1 - ay), (1 - ax) * ay, ax * ay};
        float c[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; ++i) {
            c[0] += wgt[i] * float(qRed(p[i]));
            c[1] += wgt[i] * float(qGreen(p[i]));
            c[2] += wgt[i] * float(qBlue(p[i]));
            c[3] += wgt[i] * float(qAlpha(p[i]));
        }
        const auto b = [](float v) { return std::min(roundUp(v), 255); };
        const int a = b(c[3]);
        // Premultiplied pixels must not have a component above their alpha, so each is capped by
        // it after rounding.
        return qRgba(std::min(b(c[0]), a), std::min(b(c[1]), a), std::min(b(c[2]), a), a);
    };
    parallelFor(h, qint64(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
            // Beyond the edges the edge's own heights.
            const auto rowOf = [&](int r) {
                return heights.data() + std::size_t(std::clamp(r, 0, h - 1)) * std::size_t(w);
            };
            const float *above = rowOf(y - 1), *here = rowOf(y), *below = rowOf(y + 1);
            for (int x = 0; x < w; ++x) {
                // On the first and last columns one neighbour is the pixel itself, so a step there
                // counts half: heights 0.2 and 0.6 at the left edge give 0.2.
                const float dx = (here[std::min(x + 1, w - 1)] - here[std::max(x - 1, 0)]) * 0.5f;
                // Rows run downward; the normal's y runs upward.
                const float dy = (above[x] - below[x]) * 0.5f;
                float nx = -s * dx, ny = -s * dy;
                // The normal's third component is 1 before scaling, so the length is at least 1
                // and the division cannot be by zero. With s = 2, dx = 0.5 and dy = 0, nx is -1 /
                // √2 = -0.707 and u is 0.146: ground rising to the right takes its colour from the
                // left of the shading image.
                const float len = std::sqrt(nx * nx + ny * ny + 1.f);
                nx /= len;
                ny /= len;
                o[x] = sample((nx + 1.f) * 0.5f, (ny + 1.f) * 0.5f);
            }
        }
    });
    return {out, heightField.extent};
}

FilterImage bloom(const FilterImage &image, double radius, double intensity)
{
    if (image.isNull())
        return {};
    // The blur is made in the result's own pixels, and the picture added to it.
    QImage out = gaussianBlurred(image.pixels, radius);
    if (out.isNull())
        return {};
    // Done before the workers start also because scanLine() detaches a shared image, which must
    // not happen from several threads.
    out.detach(); // with no blur it still shares the input, which the workers must not write
    const int w = out.width(), h = out.height();
    const float k = std::isfinite(intensity) ? std::clamp(float(intensity), 0.f, 64.f) : 0.f;
    // The intensity in 256ths, so 0.5 becomes 128. A blurred value of 100 then adds (12800 + 128)
    // >> 8 = 50, and the 128 rounds to nearest. An intensity that is not finite counts as 0 and
    // adds nothing.
    const int k256 = int(std::lround(k * 256.f));
    const auto add = [k256](int v, int extra) { return std::min(255, v + ((extra * k256 + 128) >> 8)); };
    parallelFor(h, qint64(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
            const QRgb *src = reinterpret_cast<const QRgb *>(image.pixels.constScanLine(y));
            int x = 0;
#ifdef __SSE2__
            // Four pixels at a time, the same sums: q * k256 stays within 16 bits
            // while the intensity is at most 1.
            if (k256 <= 256) {
                // The largest case is 255 × 256 + 128 = 65408, which still fits in an unsigned
                // 16-bit lane; the logical shift treats it as unsigned. A larger factor would
                // wrap, so it goes to the scalar loop.
                const __m128i zero = _mm_setzero_si128(), kv = _mm_set1_epi16(short(k256)), half = _mm_set1_epi16(128);
                const auto part = [&](__m128i p, __m128i q) {
                    return _mm_add_epi16(p, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(q, kv), half), 8));
                };
                for (; x + 4 <= w; x += 4) {
                    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
                    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i *>(o + x));
                    // Bytes are widened to 16 bits in two halves and packed again in the same
                    // order. Packing saturates at 255, as the minimum in add does.
                    const __m128i sum = _mm_packus_epi16(part(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(q, zero)),
                                                         part(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(q, zero)));
                    // Colour never above alpha: alpha copied into every byte of its pixel.
                    __m128i alpha = _mm_srli_epi32(sum, 24);
                    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
                    alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
                    _mm_storeu_si128(reinterpret_cast<__m128i *>(o + x), _mm_min_epu8(sum, alpha));
                }
            }
#endif
            // Takes the last pixels of a row whose width is not a multiple of 4, or the entire row
            // when the vector loop did not run. Both loops must give equal sums, or a seam would
            // show. o[x] still holds the blur when it is read.
            for (; x < w; ++x) {
                const QRgb p = src[x], q = o[x];
                const int a = add(qAlpha(p), qAlpha(q));
                o[x] = qRgba(std::min(a, add(qRed(p), qRed(q))), std::min(a, add(qGreen(p), qGreen(q))),
                             std::min(a, add(qBlue(p), qBlue(q))), a);
            }
        }
    });
    return {out, image.extent};
}

FilterImage hueAdjust(const FilterImage &image, double angle)
{
    if (image.isNull())
        return {};
    // An angle that is not finite becomes the identity rotation.
    const double c = std::isfinite(angle) ? std::cos(angle) : 1.0;
    const double s = std::isfinite(angle) ? std::sin(angle) : 0.0;
    // Rotation about the unit grey axis (1, 1, 1) / √3 (Rodrigues' formula).
    const double a = c + (1 - c) / 3, b = (1 - c) / 3 - s / std::sqrt(3.0), d = (1 - c) / 3 + s / std::sqrt(3.0);
    // Each row sums to a + b + d = 1, which is why equal components stay equal. At 120 degrees a
    // and b are 0 and d is 1, so red moves to green, green to blue and blue to red.
    const float m[3][3] = {
        {float(a), float(b), float(d)}, {float(d), float(a), float(b)}, {float(b), float(d), float(a)}};
    // Written row by row from the input by the workers, not copied first.
    const QImage &in = image.pixels;
    QImage out(in.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return {};
    const int w = out.width(), h = out.height();
    parallelFor(h, qint64(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
            const QRgb *src = reinterpret_cast<const QRgb *>(in.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = src[x];
                const int al = qAlpha(p);
                // Avoids dividing by a zero alpha below; such a pixel has no colour to turn.
                if (al == 0) {
                    o[x] = p;
                    continue;
                }
                // Unpremultiplied, 0..255.
                const float inv = al == 255 ? 1.f : 255.f / float(al);
                const float r = float(qRed(p)) * inv, g = float(qGreen(p)) * inv, bl = float(qBlue(p)) * inv;
                const float scaleOut = float(al) / 255.f;
                const auto ch = [&](const float *row) {
                    // Rotated colours can leave the range and are cut here, before alpha is
                    // applied again, so turning back by the opposite angle does not always restore
                    // the input.
                    const float v = std::clamp(row[0] * r + row[1] * g + row[2] * bl, 0.f, 255.f);
                    return std::min(roundUp(v * scaleOut), al);
                };
                o[x] = qRgba(ch(m[0]), ch(m[1]), ch(m[2]), al);
            }
        }
    });
    return {out, image.extent};
}

PointImage checkerboard(double square, double width, double height, const RGBColor &color0, const RGBColor &color1)
{
    const QSizeF size(width, height);
    const QSize px = PointImage::pixelSizeFor(size);
    if (px.isEmpty())
        return PointImage(size);
    // Rows are written by the workers straight into a bitmap left unfilled.
    QImage bits(px, QImage::Format_ARGB32_Premultiplied);
    if (bits.isNull())
        return PointImage(QImage(), size);
    // Premultiplied once here, since the bitmap's format expects it and the rows are copied as
    // they are.
    const QRgb c0 = qPremultiply(color0.toQColor().rgba());
    const QRgb c1 = qPremultiply(color1.toQColor().rgba());
    const double side = square > 0 && std::isfinite(square) ? square : 1.0;
    const int w = bits.width(), h = bits.height();
    // Two row patterns; each pixel takes the square its centre lies in.
    std::vector<QRgb> rowA(static_cast<std::size_t>(w)), rowB(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        // With side 2.5 the centres 0.5 and 1.5 fall in square 0 and 2.5, 3.5 and 4.5 in square 1,
        // so the squares are by turns 2 and 3 pixels wide.
        const bool odd = (qint64(std::floor((x + 0.5) / side)) & 1) != 0;
        rowA[std::size_t(x)] = odd ? c1 : c0;
        rowB[std::size_t(x)] = odd ? c0 : c1;
    }
    // The pointer is taken once, before the workers start, because bits() may detach; they then
    // reach their rows by stride, which is in bytes.
    uint8_t *data = bits.bits();
    const std::ptrdiff_t stride = bits.bytesPerLine();
    parallelFor(h, qint64(w) * h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const bool odd = (qint64(std::floor((y + 0.5) / side)) & 1) != 0;
            const auto &row = odd ? rowB : rowA;
            std::copy(row.begin(), row.end(), reinterpret_cast<QRgb *>(data + y * stride));
        }
    });
    PointImage img(std::move(bits), size);
    return img;
}

} // namespace image
