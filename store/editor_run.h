#pragma once
// The editor's run on a set without a window: what the dialogue holds of a
// set (the tables, the eight names, the load's counter), the files it opens
// and the run state its steps report to, and its load and save over them.
// The tools (import, the first load over bytes in memory), the benchmarks
// and the tests run the editor's load and save through this; the string
// space is the caller's (a StringSpace::Scope made before it).

#include <cstddef>
#include <optional>
#include <vector>

#include "runtime/run_state.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "store/question_texts.h"
#include "store/save_progress.h"

namespace quorle {

class EditorRun {
 public:
  // Over these names and file system; the run state is the one given (a
  // console's, say) or a bare one of its own.
  explicit EditorRun(FamilyNames names, FileSystem& fs = realFileSystem(),
                     RunState* runState = nullptr);
  // The dialogue's: the files and the run state are the program's, the
  // names formed by its own steps.
  EditorRun(QuestionFiles& files, RunState& run);
  EditorRun(const EditorRun&) = delete;
  EditorRun& operator=(const EditorRun&) = delete;

  // The dialogue's first steps: each table created with room for the
  // questions (raises what createTable raises).
  void createTables();
  // The load (lines 27 to 54) and the save (lines 98 to 127), as the
  // dialogue runs them.
  void load() { loadQuestionSet(context); }
  void save(SaveProgress& progress) { saveQuestionSet(context, progress); }
  // A save that shows nothing.
  void save();

  // Questions 1 to count as the tables hold them.
  std::vector<QuestionTexts> questions(std::size_t count);

  QuestionSet set;
  FamilyNames names;
  float counter = 0;

 private:
  std::optional<QuestionFiles> ownFiles_;
  std::optional<RunState> ownRun_;

 public:
  QuestionFiles& files;
  RunState& run;
  StorageContext context{set, names, counter, files, run};
};

}  // namespace quorle
