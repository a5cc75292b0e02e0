#pragma once
// Tables of string values with the entries 0 to h, created once.

#include <cstdint>
#include <vector>

#include "runtime/string_value.h"

namespace quorle {

class StringTable {
 public:
  bool exists() const { return created_; }
  std::int32_t highestIndex() const { return static_cast<std::int32_t>(entries_.size()) - 1; }

 private:
  friend void createTable(StringTable& table, std::int32_t highestIndex);
  friend StringValue& tableEntry(StringTable& table, long double index);
  bool created_ = false;
  std::vector<StringValue> entries_;
};

// Checks in this order: the table exists (10); h outside 0..32766 (5);
// h above 9361 (9); no memory for the entries (7).
void createTable(StringTable& table, std::int32_t highestIndex);

// The whole number of a real: halves away from zero; error 6 outside the
// 32-bit signed range.
std::int32_t indexFromNumber(long double value);

// The entry indexFromNumber(index) selects: error 9 outside 0 to h.
StringValue& tableEntry(StringTable& table, long double index);

}  // namespace quorle
