// Rounding of millimetre values to whole numbers of a signed integer type: halves away from
// zero, values beyond the type's range saturate, NaN becomes 0.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace minro::printing {

template <std::signed_integral T>
T round_saturating(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  // The bounds as doubles: min is exact; max + 1 is a power of two, also exact.
  constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
  constexpr double above_highest = -lowest;
  if (rounded < lowest) return std::numeric_limits<T>::min();
  if (rounded >= above_highest) return std::numeric_limits<T>::max();
  return static_cast<T>(rounded);
}

}  // namespace minro::printing
