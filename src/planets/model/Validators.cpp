/*
 * Decides whether a text is acceptable as a name or a number. The numeric rules share numberValue,
 * which yields a finite float or nothing, and differ just in their bounds.
 */
#include "planets/model/Validators.h"

#include "core/helpers/SharedHelpers.h"
#include "platform/text/NumberText.h"

#include <cmath>
#include <optional>

namespace planets {
namespace {

// The single-precision value of a number text; nothing for any other text
// and for a value that is not finite in single precision.
std::optional<float> numberValue(const QString &text)
{
    if (!core::isNumber(text))
        return std::nullopt;
    const float v = text::floatValue(text);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// An empty result fails before any comparison. Both ends count: for 30 to 90, "90" passes and "91"
// fails.
bool inClosedRange(const QString &text, float low, float high)
{
    const auto v = numberValue(text);
    return v && *v >= low && *v <= high;
}

} // namespace

bool validateCreatePlanet(const QString &text)
{
    return !text.isEmpty() && !core::RemoveSpace(text).isEmpty();
}

bool validateAddText(const QString &text)
{
    return validateCreatePlanet(text);
}

bool validatePosNegFloat(const QString &text)
{
    return numberValue(text).has_value();
}

// The lower bound is strict and the upper one is not: "0" is refused, "1000000" accepted.
bool validatePosOnlyFloat(const QString &text)
{
    const auto v = numberValue(text);
    return v && *v > 0.f && *v <= kMaxCameraZ;
}

bool validatePosRadius(const QString &text)
{
    const auto v = numberValue(text);
    return v && *v >= 0.1f;
}

bool validateFov(const QString &text)
{
    return inClosedRange(text, 30.f, 90.f);
}

bool validateOneZeroFloat(const QString &text)
{
    return inClosedRange(text, 0.f, 1.f);
}

bool validatePosNegFloat2(const QString &text)
{
    return inClosedRange(text, -360.f, 360.f);
}

} // namespace planets
