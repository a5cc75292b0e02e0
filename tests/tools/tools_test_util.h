#pragma once
// What the tools' tests share: sets written as the editor saves them, the
// family's files read back, a readable question.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/family.h"
#include "tests/store/store_test_util.h"
#include "tests/support/test_support.h"
#include "tools/set_files.h"

namespace quorle::tools::test {

using quorle::test::readBytes;
using quorle::test::TempDir;
using quorle::test::writeBytes;

// A question from UTF-8 texts: the question, five choices as typed (the
// editor's marks are added), the answer.
inline QuestionTexts typed(std::string_view question, std::array<std::string_view, 5> choices,
                           std::string_view answer) {
  static const std::array<std::string_view, 5> marks = {"①", "②", "③", "④", "⑤"};
  QuestionTexts q;
  q[0] = sj(question);
  for (std::size_t c = 0; c < 5; ++c) q[1 + c] = sj(std::string(marks[c]) + std::string(choices[c]));
  q[6] = sj(answer);
  return q;
}

// The set's files as the editor's save leaves them.
inline void writeSaved(const std::string& base, const std::vector<QuestionTexts>& questions) {
  const FamilyBytes bytes = savedFamily(questions);
  for (const FamilyFile& file : kFamily)
    writeBytes(base + std::string(file.extension), *bytes[familyIndex(file)]);
}

// Each file of the set by its extension; missing files are absent.
inline std::map<std::string, std::string> familyFiles(const std::string& base) {
  std::map<std::string, std::string> out;
  for (const FamilyFile& file : kFamily)
    if (auto b = readBytes(base + std::string(file.extension))) out[std::string(file.extension)] = *b;
  return out;
}

inline SetName nameOf(const std::string& base) { return SetName{base, base}; }

}  // namespace quorle::tools::test
