// Turning a computed figure into an int. The figures come from values in a
// file (sizes, counts, rates), so a hostile file can make them huge, infinite
// or not a number; a plain cast of those is undefined behaviour.
#pragma once

#include <cmath>
#include <limits>

namespace sondrel::formats {

// The nearest int, held to the int range; 0 for a value that is not a number.
inline int roundedInt(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLeast = std::numeric_limits<int>::min(), kMost = std::numeric_limits<int>::max();
  if (value <= kLeast) return std::numeric_limits<int>::min();
  if (value >= kMost) return std::numeric_limits<int>::max();
  return static_cast<int>(std::nearbyint(value));
}

}  // namespace sondrel::formats
