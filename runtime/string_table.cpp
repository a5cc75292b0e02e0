#include "runtime/string_table.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {
namespace {


constexpr std::int32_t kMaxHighestIndex = 32766;
// Above this the entries would need more than 64 kilobytes.
constexpr std::int32_t kMaxEntriesIndex = 9361;

}  // namespace

void createTable(StringTable& table, std::int32_t highestIndex) {
  if (table.created_) raiseError(kErrorAlreadyExists);
  if (highestIndex < 0 || highestIndex > kMaxHighestIndex) raiseError(kErrorIllegalCall);
  if (highestIndex > kMaxEntriesIndex) raiseError(kErrorSubscript);
  try {
    table.entries_.resize(static_cast<std::size_t>(highestIndex) + 1);
  } catch (const std::bad_alloc&) {
    table.entries_.clear();
    raiseError(kErrorOutOfMemory);
  }
  table.created_ = true;
}

std::int32_t indexFromNumber(long double value) {
  // A whole number that a double holds exactly (every counter and every
  // index a program computes) in the range: converted directly, without
  // the extended arithmetic below, with the same result.
  const double near = static_cast<double>(value);
  if (near >= INT32_MIN && near <= INT32_MAX && static_cast<long double>(near) == value) {
    const auto whole = static_cast<std::int32_t>(near);
    if (static_cast<double>(whole) == near) return whole;
  }
  if (std::isnan(value)) raiseError(kErrorOverflow);
  const long double magnitude = std::fabs(value);
  if (magnitude < 0.5L) return 0;
  // Past this every rounding is outside the 32-bit range.
  if (magnitude >= 4294967296.0L) raiseError(kErrorOverflow);
  // The whole part plus the first binary digit after the point: the whole
  // part of a magnitude below 2^32 converts exactly, and so does the
  // difference, so no rounding of m + 0.5 can creep in.
  const auto whole = static_cast<std::int64_t>(magnitude);
  const long double fraction = magnitude - static_cast<long double>(whole);
  const std::int64_t rounded = whole + (fraction >= 0.5L ? 1 : 0);
  const std::int64_t result = value < 0 ? -rounded : rounded;
  if (result < INT32_MIN || result > INT32_MAX) raiseError(kErrorOverflow);
  return static_cast<std::int32_t>(result);
}

StringValue& tableEntry(StringTable& table, long double index) {
  const std::int32_t i = indexFromNumber(index);
  if (i < 0 || i > table.highestIndex()) raiseError(kErrorSubscript);
  return table.entries_[static_cast<std::size_t>(i)];
}

}  // namespace quorle
