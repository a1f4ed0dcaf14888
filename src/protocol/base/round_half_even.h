// Rounding to the nearest whole number as the chart's geometry does it.
#pragma once

#include <cmath>

namespace qtx {

// Nearest whole number, ties to even (the default floating-point rounding mode).
inline double RoundHalfEven(double x) { return std::nearbyint(x); }

}  // namespace qtx
