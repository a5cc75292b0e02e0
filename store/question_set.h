#pragma once
// The question set in memory: seven tables of entries 0 to 300 (entry n is
// question n) and the count text.

#include <array>

#include "runtime/string_table.h"
#include "runtime/string_value.h"

namespace quorle {

struct QuestionSet {
  static constexpr int kHighestIndex = 300;

  StringTable Q, S1, S2, S3, S4, S5, A;
  StringValue NO;

  // The seven tables in file-number order (".Q" 1 to ".A" 7).
  std::array<StringTable*, 7> tables() { return {&Q, &S1, &S2, &S3, &S4, &S5, &A}; }
};

// The family's extensions in file-number order: ".Q" is file 1, ".NO" file 8.
inline constexpr std::array<const char*, 8> kFamilyExtensions = {
    ".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"};

// The eight file names; index 0 holds file number 1.
using FamilyNames = std::array<StringValue, 8>;

}  // namespace quorle
