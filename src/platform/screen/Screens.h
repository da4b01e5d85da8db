#pragma once

// The attached screens as the program asks about them.
namespace screen {

// The largest device pixel ratio among the attached screens, compared in
// single precision; 1 when there is no primary screen.
float largestBackingScaleFactor();

} // namespace screen
