#pragma once
// Single-precision reals: stored as IEEE binary32, computed in extended
// precision (the 64-bit significand of long double on x86-64).

#include <cstdint>
#include <optional>

namespace quorle {

using Extended = long double;

// Stores an extended result into a single: round to 24 bits with ties away
// from zero, below the smallest normal magnitude gives 0, too large gives
// error 6.
float storeSingle(Extended value);

// The same for a double target (53 bits, ties away from zero); too large
// gives error 6.
double storeDouble(Extended value);

// The roundings of the two stores without the failure: nothing when the
// magnitude after rounding is too large (or the value is not a number).
// Zero and every result below the smallest normal magnitude come out as +0.
std::optional<float> roundToSingle(Extended value) noexcept;
std::optional<double> roundToDouble(Extended value) noexcept;

}  // namespace quorle
