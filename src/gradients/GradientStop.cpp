/*
 * Writes numbers into stops as texts and reads such texts back as numbers for painting. Both
 * directions take a StopKeys, and the names must match: a value stored under one name and looked
 * up under another is read as 0.
 */
#include "gradients/GradientStop.h"

#include "platform/text/NumberText.h"

namespace gradients {

const StopKeys &StopKeys::standard()
{
    // Built on first use and shared from then on, so the returned reference stays valid for the
    // callers that hold it.
    static const StopKeys keys{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue"),
                               QStringLiteral("alpha"), QStringLiteral("position")};
    return keys;
}

gradientStop makeStop(const StopKeys &k, int red, int green, int blue, int alpha, double position)
{
    gradientStop stop;
    stop.insert(k.red, QString::number(red));
    stop.insert(k.green, QString::number(green));
    stop.insert(k.blue, QString::number(blue));
    stop.insert(k.alpha, QString::number(alpha));
    // Precision ends here: a position of 1/3 is kept as "0.333333", and the gradient is later
    // built from that text.
    stop.insert(k.position, text::formatF(position));
    return stop;
}

image::Gradient gradientFromStops(const colorArray &stops, const StopKeys &keys)
{
    // Single-precision quotients, widened: 158 / 255 differs from the
    // double quotient in the seventh decimal, 255 / 255 is exactly 1.
    auto channel = [](const QString &text, float divisor) { return double(float(text::intValue(text)) / divisor); };
    std::vector<image::Gradient::Stop> out;
    out.reserve(size_t(stops.size()));
    for (const gradientStop &stop : stops) {
        image::Gradient::Stop s;
        s.red = channel(stop.value(keys.red), 255.f);
        s.green = channel(stop.value(keys.green), 255.f);
        s.blue = channel(stop.value(keys.blue), 255.f);
        // Alpha is a percentage, so "50" gives 0.5, while a colour channel needs "255" to reach 1.
        s.alpha = channel(stop.value(keys.alpha), 100.f);
        s.location = double(float(text::doubleValue(stop.value(keys.position))));
        out.push_back(s);
    }
    return image::Gradient(std::move(out));
}

} // namespace gradients
