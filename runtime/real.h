#pragma once
// Single-precision reals: stored as IEEE binary32, computed in extended
// precision (the 64-bit significand of long double on x86-64).

#include <cstdint>

namespace quorle {

using Extended = long double;

// Stores an extended result into a single: round to 24 bits with ties away
// from zero, below the smallest normal magnitude gives 0, too large gives
// error 6.
float storeSingle(Extended value);

// The same for a double target (53 bits, ties away from zero); too large
// gives error 6.
double storeDouble(Extended value);

}  // namespace quorle
