// The dialogue's side of a load or a save, for the benchmarks: the set in
// memory, its names and counter, the run state, and the save's progress line
// on a console over the headless window, as the editor shows it.
#pragma once

#include <string>

#include "console/console.h"
#include "dialogue/progress_line.h"
#include "platform/scripted_window.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace quorle::bench {

struct EditorSide {
  StringSpace::Scope space;  // first: outlives every value below
  platform::ScriptedWindow window;
  RunState run;
  Console console{window, run};
  ProgressLine progress{console};
  QuestionSet set;
  FamilyNames names;
  float loadCounter = 0;
  QuestionFiles files;
  StorageContext context{set, names, loadCounter, files, run};

  // The set named base (in the current directory), its tables created.
  explicit EditorSide(const std::string& base, FileSystem& fs = realFileSystem())
      : names(familyNames(base)), files(fs) {
    run.setEventPump(&console);
    run.setConsole(&console);
    for (StringTable* t : familyTables(set)) createTable(*t, QuestionSet::kHighestIndex);
  }

  void load() {
    loadCounter = 0;  // as the reload step sets it
    loadQuestionSet(context);
  }
  void save() { saveQuestionSet(context, progress); }
};

}  // namespace quorle::bench
