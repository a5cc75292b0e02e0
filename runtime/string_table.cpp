#include "runtime/string_table.h"

#include <cmath>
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
  if (std::isnan(value)) raiseError(kErrorOverflow);
  const long double magnitude = std::fabs(value);
  if (magnitude < 0.5L) return 0;
  // The whole part plus the first binary digit after the point: both steps
  // are exact, so no rounding of m + 0.5 can creep in.
  const long double whole = std::trunc(magnitude);
  const long double rounded = whole + (magnitude - whole >= 0.5L ? 1.0L : 0.0L);
  if (value < 0) {
    if (rounded > 2147483648.0L) raiseError(kErrorOverflow);
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(rounded));
  }
  if (rounded > 2147483647.0L) raiseError(kErrorOverflow);
  return static_cast<std::int32_t>(rounded);
}

StringValue& tableEntry(StringTable& table, long double index) {
  const std::int32_t i = indexFromNumber(index);
  if (i < 0 || i > table.highestIndex()) raiseError(kErrorSubscript);
  return table.entries_[static_cast<std::size_t>(i)];
}

}  // namespace quorle
