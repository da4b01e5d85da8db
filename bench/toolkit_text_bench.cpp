/*
 * Times the date and timecode helpers, then styled text with its layout and drawing. The text
 * benchmarks build their styled text once before the loop, while each pass lays it out anew, so
 * the layout-only figure can be set against the full drawing.
 */
#include "platform/text/StyledText.h"
#include "toolkit/Dates.h"
#include "toolkit/Fonts.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

// Built once, so looking up the zone by name is not part of the timing.
const toolkit::Clock kBerlin{QTimeZone("Europe/Berlin"), {}};

void BM_MakeDate(benchmark::State &state)
{
    // The day runs from 2 to 28 and then back to 1, so it exists in every month.
    qint64 day = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::makeDate(2014, 11, day++ % 28 + 1, 3));
}
BENCHMARK(BM_MakeDate);

void BM_GetDateLocalTime(benchmark::State &state)
{
    const QString secs = QStringLiteral("1394183103");
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getDate(secs, 5));
}
BENCHMARK(BM_GetDateLocalTime);

void BM_GetDateInAZone(benchmark::State &state)
{
    const QString secs = QStringLiteral("1394183103");
    // Same arguments as the benchmark above plus a clock, so the two times can be compared.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getDate(secs, 5, kBerlin));
}
BENCHMARK(BM_GetDateInAZone);

void BM_GetCurrentTime(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getCurrentTime());
}
BENCHMARK(BM_GetCurrentTime);

void BM_Timecode2(benchmark::State &state)
{
    double t = 3725.25;
    // The step comes before the call, so the first value is 3725.75 and successive passes get
    // different input.
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getTimecode2(t += 0.5));
}
BENCHMARK(BM_Timecode2);

void BM_Timecode4(benchmark::State &state)
{
    double t = 3725.25;
    for (auto _ : state)
        benchmark::DoNotOptimize(toolkit::getTimecode4(t += 0.5));
}
BENCHMARK(BM_Timecode4);

// 200 characters laid out in a width of 1000 and drawn into 1024 x 256.
const QString kText =
    QStringLiteral("Orrery draws styled text: underlines, strikethroughs, outlines and soft shadows. ")
        .repeated(3)
        .left(200);

text::StyledText styledText(bool shadow, bool stroke)
{
    // Switching the shadow off only makes its colour fully transparent; its offset and blur are
    // still passed.
    const image::RGBColor blue{0.1f, 0.2f, 0.8f, 1}, grey{0, 0, 0, shadow ? 0.6f : 0.f}, red{0.9f, 0.1f, 0.1f, 1},
        green{0, 0.6f, 0, 1};
    return toolkit::setText(kText, "Helvetica", 22, blue, 3, grey, QSizeF(3, -3), 4, 2, red, 1, green, 1, 4,
                            stroke ? -2 : 0, red, true, true);
}

void drawInto(QImage &image, const text::StyledText &text)
{
    // The image is reused, so without clearing it the soft edges would build up from pass to pass.
    image.fill(Qt::transparent);
    QPainter p(&image);
    // The offset of 12 and the width of 1000 end at 1012, leaving 12 pixels free on the right of a
    // 1024 image.
    text::Layout(text, 1000).draw(p, QPointF(12, 12));
}

// Every attribute: font with traits, colour, justified paragraph with line
// spacing, double underline, strikethrough, kern, fill and outline, blurred shadow.
void BM_StyledTextEveryAttribute(benchmark::State &state)
{
    const text::StyledText text = styledText(true, true);
    QImage image(1024, 256, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        drawInto(image, text);
}
BENCHMARK(BM_StyledTextEveryAttribute)->Unit(benchmark::kMillisecond);

// What the shadow (first argument) and the outline (second) cost on their own.
void BM_StyledTextParts(benchmark::State &state)
{
    const text::StyledText text = styledText(state.range(0) != 0, state.range(1) != 0);
    QImage image(1024, 256, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        drawInto(image, text);
}
// The plain case comes first as the baseline; underlines, strikethrough and the rest stay on in
// all three.
BENCHMARK(BM_StyledTextParts)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_StyledTextLayoutOnly(benchmark::State &state)
{
    const text::StyledText text = styledText(true, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(text::Layout(text, 1000).size());
}
BENCHMARK(BM_StyledTextLayoutOnly)->Unit(benchmark::kMillisecond);

} // namespace
