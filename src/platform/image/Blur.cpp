#include "platform/image/Blur.h"

#include "platform/image/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace image {
namespace {

// One box pass along a line of n pixels of `ch` channels, `stride` bytes
// apart: out[i] = mean of in[i - left .. i + right], zero outside.
template <int ch> void boxLine(const uint8_t *in, uint8_t *out, int n, int left, int right)
{
    constexpr std::ptrdiff_t stride = ch;
    const int size = left + right + 1;
    const uint64_t recip = (uint64_t(1) << 32) / uint64_t(size);
    uint32_t sum[4] = {0, 0, 0, 0};
    const auto at = [&](int i) { return in + std::ptrdiff_t(i) * stride; };
    for (int i = 0; i < std::min(right, n); ++i)
        for (int c = 0; c < ch; ++c)
            sum[c] += at(i)[c];
    for (int i = 0; i < n; ++i) {
        const int add = i + right;
        if (add < n)
            for (int c = 0; c < ch; ++c)
                sum[c] += at(add)[c];
        uint8_t *o = out + std::ptrdiff_t(i) * stride;
        for (int c = 0; c < ch; ++c)
            o[c] = uint8_t((sum[c] * recip + (uint64_t(1) << 31)) >> 32);
        const int drop = i - left;
        if (drop >= 0)
            for (int c = 0; c < ch; ++c)
                sum[c] -= at(drop)[c];
    }
}

// Box sizes for three passes that approximate the Gaussian (the usual
// d = floor(sigma * 3 * sqrt(2 pi) / 4 + 0.5); an even d is split into two
// off-centre boxes and one of d + 1).
struct Pass {
    int left, right;
};
std::vector<Pass> boxPasses(double sigma)
{
    const int d = int(std::floor(sigma * 3.0 * std::sqrt(2.0 * M_PI) / 4.0 + 0.5));
    if (d % 2 == 1)
        return {{d / 2, d / 2}, {d / 2, d / 2}, {d / 2, d / 2}};
    return {{d / 2, d / 2 - 1}, {d / 2 - 1, d / 2}, {d / 2, d / 2}};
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

template <int ch> void blur(QImage &image, double sigma)
{
    if (sigma < 2.0) {
        int radius = 0;
        const std::vector<float> k = kernel(sigma, radius);
        separable<ch>(image, [&](const uint8_t *in, uint8_t *out, int n, std::vector<uint8_t> &) {
            kernelLine<ch>(in, out, n, k, radius);
        });
        return;
    }
    const std::vector<Pass> passes = boxPasses(sigma);
    separable<ch>(image, [&](const uint8_t *in, uint8_t *out, int n, std::vector<uint8_t> &scratch) {
        // Three passes: in to out, out to scratch, scratch to out.
        scratch.resize(std::size_t(n) * std::size_t(ch));
        boxLine<ch>(in, out, n, passes[0].left, passes[0].right);
        boxLine<ch>(out, scratch.data(), n, passes[1].left, passes[1].right);
        boxLine<ch>(scratch.data(), out, n, passes[2].left, passes[2].right);
    });
}

} // namespace

void gaussianBlur(QImage &image, double sigma)
{
    if (image.isNull() || !std::isfinite(sigma) || sigma <= 0)
        return;
    if (image.format() != QImage::Format_Alpha8 && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.format() == QImage::Format_Alpha8)
        blur<1>(image, sigma);
    else
        blur<4>(image, sigma);
}

} // namespace image
