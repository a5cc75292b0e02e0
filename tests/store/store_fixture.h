#pragma once
// A question set with its files and a bare run state (no window, no
// console), for the tests of loading and saving.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/load_save.h"
#include "store/save_progress.h"
#include "store/family_bytes.h"
#include "store/question_texts.h"
#include "tests/store/store_test_util.h"
#include "tests/support/family_files.h"
#include "tests/support/test_support.h"
#include "tests/support/windowless_editor.h"

namespace quorle::test {

inline const std::string z = "\x1A";

// Where the count file stands in a Family.
inline constexpr std::size_t kCount = familyIndex(kCountFile);

// The extension of the file with this index (".Q" first).
inline std::string ext(std::size_t index) { return std::string(kFamily[index].extension); }

// The files' bytes (nothing for a missing one), in the family's order.
using Family = FamilyBytes;

// A question as its texts, one per table file in the family's order.
using Question = QuestionTexts;

// The family files of a set of questions and its count, as a save writes
// them (every question, however many, and their number as the count).
inline Family familyOf(const std::vector<Question>& questions) {
  return familyBytes(questions, " " + std::to_string(questions.size()));
}

class LoadSaveTest : public ::testing::Test {
 protected:
  std::string base() const { return dir.file("quiz"); }
  std::string path(std::size_t index) const { return base() + ext(index); }
  void writeFamily(const Family& family) { test::writeFamily(base(), family); }
  Family readFamily() const { return test::readFamily(base()); }

  StringSpace::Scope space;
  TempDir dir;
};

inline const std::vector<Question> kThree = {
    {"ABC", sj("①a"), sj("②b"), sj("③c"), sj("④d"), sj("⑤e"), "1"},
    {sj("なぞなぞ、\"二\"問目 "), sj("①x"), sj("②y"), sj("③z"), "", sj("⑤w"), "5"},
    {"Q3", "1", "2", "3", "4", "5", "3"},
};

// Saves that fail after the load, each with the failure (error, line) and
// the "･" shown before it; the set's old files stay as they were.
struct FailedSave {
  const char* what;
  std::function<void()> afterLoad;  // what is done to the files in between
  std::pair<int, int> failure;
  int dots;
};
inline std::vector<FailedSave> failedSaves(const std::string& base) {
  return {
      {"a file removed by hand", [=] { ::unlink((base + ".S3").c_str()); }, {63, 102}, 4},
      {"the count file removed", [=] { ::unlink((base + ".NO").c_str()); }, {63, 105}, 8},
      {"a directory in place of .A",
       [=] {
         ::unlink((base + ".A").c_str());
         ::mkdir((base + ".A").c_str(), 0777);
       },
       {75, 105}, 7},
  };
}

}  // namespace quorle::test
