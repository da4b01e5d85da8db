#pragma once

#include <QString>

// The value rules of the editor, the planet table and the project reader.
// Numeric rules first require a whole number text, then read its value in
// single precision and compare it with single-precision bounds. A text whose
// single-precision value is not finite ("1" followed by forty zeros) is
// refused by every numeric rule: no such value can reach the scene.
namespace planets {

// A planet name: at least one character is left once tabs and space
// separators are trimmed at both ends (a line break counts).
bool validateCreatePlanet(const QString &text);
bool validateAddText(const QString &text);

bool validatePosNegFloat(const QString &text); // any number: coordinates, camera x, y
// The camera's farthest distance: beyond it a drag in the scene would give
// planet positions that single precision cannot tell apart.
inline constexpr float kMaxCameraZ = 1e6f;
bool validatePosOnlyFloat(const QString &text); // above 0, at most kMaxCameraZ: camera z
bool validatePosRadius(const QString &text);    // at least 0.1f: radius
bool validateFov(const QString &text);          // 30 to 90 inclusive: fields of view
bool validateOneZeroFloat(const QString &text); // 0 to 1 inclusive
bool validatePosNegFloat2(const QString &text); // -360 to 360 inclusive

} // namespace planets
