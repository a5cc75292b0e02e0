#pragma once
// A question set with its files, console and run state, for the tests of
// loading and saving.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/file_system.h"
#include "store/load_save.h"
#include "tests/store/store_test_util.h"
#include "tests/support/test_support.h"

namespace quorle::test {

inline constexpr const char* kExt[8] = {".Q", ".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"};
inline const std::string z = "\x1A";

// The eight files' bytes (nothing for a missing one), ".Q" first.
using Family = std::array<std::optional<std::string>, 8>;

// A question as its seven texts, ".Q" first.
using Question = std::array<std::string, 7>;

// The family files of a set of questions and its count, as a save writes them.
inline Family familyOf(const std::vector<Question>& questions) {
  Family family;
  for (int t = 0; t < 7; ++t) {
    std::string bytes;
    for (const Question& q : questions) bytes += q[t] + "\r\n";
    family[t] = bytes + z;
  }
  family[7] = " " + std::to_string(questions.size()) + "\r\n" + z;
  return family;
}

// One run's question set, files, console and run state, over a base name in
// a fresh directory. Everything a load or save touches can be made anew.
struct Store {
  explicit Store(const std::string& base, FileSystem& fs = realFileSystem()) : files(fs) {
    for (auto* table : set.tables()) createTable(*table, QuestionSet::kHighestIndex);
    for (int i = 0; i < 8; ++i) names[i] = StringValue(base + kExt[i]);
  }
  void load() { loadQuestionSet(context); }
  void save() { saveQuestionSet(context); }
  // The failing step's error number and line number (0, 0 when it passed).
  std::pair<int, int> attempt(const std::function<void(Store&)>& step) {
    try {
      step(*this);
    } catch (const Failure& failure) {
      return {failure.number, rig.run.currentLine()};
    }
    return {0, 0};
  }
  void put(int n, const Question& q) {
    auto tables = set.tables();
    for (int t = 0; t < 7; ++t) assignText(tableEntry(*tables[t], n), std::string_view(q[t]));
  }
  Question get(int n) {
    Question q;
    auto tables = set.tables();
    for (int t = 0; t < 7; ++t) q[t] = tableEntry(*tables[t], n).bytes();
    return q;
  }

  QuestionSet set;
  FamilyNames names;
  float counter = 0;
  QuestionFiles files;
  ConsoleRig rig;
  StorageContext context{set, names, counter, files, rig.console, rig.run};
};

class LoadSaveTest : public ::testing::Test {
 protected:
  std::string base() const { return dir.file("quiz"); }
  void writeFamily(const Family& family) {
    for (int i = 0; i < 8; ++i) {
      const std::string path = base() + kExt[i];
      if (family[i])
        writeBytes(path, *family[i]);
      else
        ::unlink(path.c_str());
    }
  }
  Family readFamily() const {
    Family family;
    for (int i = 0; i < 8; ++i) family[i] = readBytes(base() + kExt[i]);
    return family;
  }

  StringSpace::Scope space;
  TempDir dir;
};

inline const std::vector<Question> kThree = {
    {"ABC", sj("①a"), sj("②b"), sj("③c"), sj("④d"), sj("⑤e"), "1"},
    {sj("なぞなぞ、\"二\"問目 "), sj("①x"), sj("②y"), sj("③z"), "", sj("⑤w"), "5"},
    {"Q3", "1", "2", "3", "4", "5", "3"},
};

// The progress line of a save that came this far.
inline std::string progress(int dots, bool done = false) {
  std::string text = "保存中";
  for (int i = 0; i < dots; ++i) text += "･";
  return done ? text + "!" : text;
}

}  // namespace quorle::test
