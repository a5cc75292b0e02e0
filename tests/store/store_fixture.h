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
#include "tests/store/store_test_util.h"
#include "tests/support/test_support.h"

namespace quorle::test {

inline const std::string z = "\x1A";

// Where the count file stands in a Family.
inline constexpr std::size_t kCount = familyIndex(kCountFile);

// The extension of the file with this index (".Q" first).
inline std::string ext(std::size_t index) { return std::string(kFamily[index].extension); }

// The files' bytes (nothing for a missing one), in the family's order.
using Family = std::array<std::optional<std::string>, kFamilySize>;

// A question as its texts, one per table file in the family's order.
using Question = std::array<std::string, kTableCount>;

// The family files of a set of questions and its count, as a save writes them.
inline Family familyOf(const std::vector<Question>& questions) {
  Family family;
  for (std::size_t t = 0; t < kTableCount; ++t) {
    std::string bytes;
    for (const Question& q : questions) bytes += q[t] + "\r\n";
    family[familyIndex(*kTableFiles[t])] = bytes + z;
  }
  family[kCount] = " " + std::to_string(questions.size()) + "\r\n" + z;
  return family;
}

// The save's progress as it was told: "S" when the save began, "." for each
// step begun, "!" once every line was written; with the line of each.
struct RecordedProgress final : SaveProgress {
  explicit RecordedProgress(const RunState& r) : run(r) {}
  void saveBegins() override { note('S'); }
  void stepBegins() override { note('.'); }
  void linesWritten() override { note('!'); }
  void note(char mark) {
    marks += mark;
    lines.push_back(run.currentLine());
  }

  const RunState& run;
  std::string marks;
  std::vector<int> lines;
};

// The progress of a save that came this far.
inline std::string progress(int dots, bool done = false) {
  return "S" + std::string(static_cast<std::size_t>(dots), '.') + (done ? "!" : "");
}

// One run's question set, files and run state, over a base name in a fresh
// directory. Everything a load or save touches can be made anew. The run
// state is a bare one unless another is given.
struct Store {
  explicit Store(const std::string& base, FileSystem& fs = realFileSystem(),
                 RunState* runState = nullptr)
      : names(familyNames(base)), files(fs), run(runState ? *runState : bareRun) {
    for (auto* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
  }
  void load() { loadQuestionSet(context); }
  void save() { saveQuestionSet(context, progress); }
  void save(SaveProgress& shown) { saveQuestionSet(context, shown); }
  // The failing step's error number and line number (0, 0 when it passed);
  // the failure itself (its cause and subject) is kept in `failure`.
  std::pair<int, int> attempt(const std::function<void(Store&)>& step) {
    failure.reset();
    try {
      step(*this);
    } catch (const Failure& f) {
      failure = f;
      return {f.number, run.currentLine()};
    }
    return {0, 0};
  }
  void put(int n, const Question& q) {
    auto tables = familyTables(set);
    for (std::size_t t = 0; t < kTableCount; ++t)
      assignText(tableEntry(*tables[t], n), std::string_view(q[t]));
  }
  Question get(int n) {
    Question q;
    auto tables = familyTables(set);
    for (std::size_t t = 0; t < kTableCount; ++t) q[t] = tableEntry(*tables[t], n).bytes();
    return q;
  }

  QuestionSet set;
  FamilyNames names;
  std::optional<Failure> failure;
  float counter = 0;
  QuestionFiles files;
  RunState bareRun;
  RunState& run;
  RecordedProgress progress{run};
  StorageContext context{set, names, counter, files, run};
};

class LoadSaveTest : public ::testing::Test {
 protected:
  std::string base() const { return dir.file("quiz"); }
  std::string path(std::size_t index) const { return base() + ext(index); }
  void writeFamily(const Family& family) {
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      if (family[i])
        writeBytes(path(i), *family[i]);
      else
        ::unlink(path(i).c_str());
    }
  }
  Family readFamily() const {
    Family family;
    for (std::size_t i = 0; i < kFamilySize; ++i) family[i] = readBytes(path(i));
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
