#pragma once
// The tests' one windowless editor run: the store's EditorRun (the set, its
// names, the counter, the files, a bare run state unless another is given)
// over a base name, its tables made, with the save's progress recorded and
// the failing step of a call told.
//
//   StringSpace::Scope space;
//   test::Store s(dir.file("quiz"));
//   s.load();
//   s.put(1, question);
//   EXPECT_EQ(s.attempt([](Store& s) { s.save(); }), (std::pair{0, 0}));

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/editor_run.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/question_texts.h"
#include "store/save_progress.h"

namespace quorle::test {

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

// One run's question set, files and run state, over a base name. Everything
// a load or save touches can be made anew. The string space is the test's.
struct Store : EditorRun {
  explicit Store(const std::string& base, FileSystem& fs = realFileSystem(),
                 RunState* runState = nullptr)
      : EditorRun(familyNames(base), fs, runState) {
    createTables();
  }
  void save() { EditorRun::save(progress); }
  void save(SaveProgress& shown) { EditorRun::save(shown); }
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
  void put(int n, const QuestionTexts& q) {
    auto tables = familyTables(set);
    for (std::size_t t = 0; t < kTableCount; ++t)
      assignText(tableEntry(*tables[t], n), std::string_view(q[t]));
  }
  QuestionTexts get(int n) {
    QuestionTexts q;
    auto tables = familyTables(set);
    for (std::size_t t = 0; t < kTableCount; ++t) q[t] = tableEntry(*tables[t], n).bytes();
    return q;
  }

  std::optional<Failure> failure;
  RecordedProgress progress{run};
};

}  // namespace quorle::test
