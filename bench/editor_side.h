// The dialogue's side of a load or a save, for the benchmarks: the editor's
// run on the set (store/editor_run.h) with the save's progress line on a
// console over the headless window, as the editor shows it.
#pragma once

#include <string>

#include "console/console.h"
#include "dialogue/progress_line.h"
#include "platform/scripted_window.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"
#include "store/editor_run.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/question_set.h"

namespace quorle::bench {

struct EditorSide {
  StringSpace::Scope space;  // first: outlives every value below
  platform::ScriptedWindow window;
  RunState run;
  Console console{window, run};
  ProgressLine progress{console};
  EditorRun editor;
  QuestionSet& set = editor.set;

  // The set named base (in the current directory), its tables created.
  explicit EditorSide(const std::string& base, FileSystem& fs = realFileSystem())
      : editor(familyNames(base), fs, &run) {
    run.setEventPump(&console);
    run.setConsole(&console);
    editor.createTables();
  }

  void load() {
    editor.counter = 0;  // as the reload step sets it
    editor.load();
  }
  void save() { editor.save(progress); }
};

}  // namespace quorle::bench
