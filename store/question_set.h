#pragma once
// The question set in memory: a table of entries 0 to 300 for each table
// file of the family (entry n is question n) and the count text. Which
// member each file fills: store/family.h.

#include "runtime/string_table.h"
#include "runtime/string_value.h"

namespace quorle {

struct QuestionSet {
  static constexpr int kHighestIndex = 300;

  StringTable Q, S1, S2, S3, S4, S5, A;
  StringValue NO;
};

}  // namespace quorle
