#pragma once

#include "platform/image/Gradient.h"

#include <QList>
#include <QMap>
#include <QString>

namespace gradients {

// One stop of a gradient: five texts, "red", "green" and "blue" (0 to 255),
// "alpha" (a percentage, 0 to 100) and "position" (0 to 1). The values stay
// texts; only the conversion to a gradient reads them as numbers.
using gradientStop = QMap<QString, QString>;

// Stops in the order they were appended: never sorted, the first position
// need not be 0 and the positions need not ascend.
using colorArray = QList<gradientStop>;

// The names under which a stop holds its five values.
struct StopKeys {
    QString red, green, blue, alpha, position;
    static const StopKeys &standard(); // "red", "green", "blue", "alpha", "position"
};

// Builds a stop under the given names: channels and alpha as plain
// decimals, the position with six decimals.
gradientStop makeStop(const StopKeys &keys, int red, int green, int blue, int alpha, double position);

// Each stop in list order becomes an sRGB colour (channels divided by 255,
// alpha by 100, in single precision) at its position (read as a decimal
// number, narrowed to single precision); together, unsorted, one gradient.
// A missing or non-numeric text reads 0.
image::Gradient gradientFromStops(const colorArray &stops, const StopKeys &keys = StopKeys::standard());

} // namespace gradients
