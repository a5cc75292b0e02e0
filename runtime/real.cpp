#include "runtime/real.h"

#include <cmath>
#include <limits>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {
namespace {

static_assert(std::numeric_limits<Extended>::digits == 64,
              "extended precision needs the 64-bit significand of the x87 long double");


// Rounds the magnitude to a significand of Target's bits by adding half a
// unit of the last kept place (ties away from zero), whatever the FPU's
// rounding mode: the significand is taken apart as an integer, every step
// is exact. A value below Target's smallest normal magnitude (before the
// rounding) becomes 0.
template <typename Target>
std::optional<Target> roundTo(Extended value) noexcept {
  constexpr int kBits = std::numeric_limits<Target>::digits;
  // frexp's exponent e puts a magnitude in [2^(e-1), 2^e): normal targets
  // have e from min_exponent to max_exponent.
  constexpr int kMinExponent = std::numeric_limits<Target>::min_exponent;
  constexpr int kMaxExponent = std::numeric_limits<Target>::max_exponent;

  if (std::isnan(value) || std::isinf(value)) return std::nullopt;
  const Extended magnitude = std::fabs(value);
  if (magnitude == 0) return Target(0);
  int exponent = 0;
  const Extended fraction = std::frexp(magnitude, &exponent);  // in [0.5, 1)
  if (exponent < kMinExponent) return Target(0);

  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  std::uint64_t kept = significand >> (64 - kBits);
  kept += (significand >> (63 - kBits)) & 1U;
  if (kept >> kBits) {  // carried into a new place: 2^kBits
    kept >>= 1;
    ++exponent;
  }
  if (exponent > kMaxExponent) return std::nullopt;
  // kept fits the target exactly and the result is normal: no rounding here.
  const Target result = std::ldexp(static_cast<Target>(kept), exponent - kBits);
  return value < 0 ? -result : result;
}

}  // namespace

std::optional<float> roundToSingle(Extended value) noexcept { return roundTo<float>(value); }

std::optional<double> roundToDouble(Extended value) noexcept { return roundTo<double>(value); }

float storeSingle(Extended value) {
  // A value that a float holds exactly (a counter, a whole number) needs no
  // rounding: it is stored as it is, as the rounding below would store it.
  if (std::fabs(value) <= std::numeric_limits<float>::max()) {
    const float near = static_cast<float>(value);
    if (static_cast<Extended>(near) == value && std::isnormal(near)) return near;
  }
  const std::optional<float> stored = roundTo<float>(value);
  if (!stored) raiseError(kErrorOverflow);
  return *stored;
}

double storeDouble(Extended value) {
  const std::optional<double> stored = roundTo<double>(value);
  if (!stored) raiseError(kErrorOverflow);
  return *stored;
}

}  // namespace quorle
