#pragma once
// The editor's own flow: the numbered steps from the title screen to the
// end, owning the question set for the whole run.

#include <string_view>

#include "console/console.h"
#include "runtime/run_state.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace quorle {

class EditorDialogue {
 public:
  EditorDialogue(Console& console, RunState& run, QuestionFiles& files);

  // Runs from line 1 until the dialogue ends (endProgram) or a failure,
  // break or closed window unwinds out of it.
  void run();

  // One key fetch loop of a yes/no question, with the line numbers of its
  // drain, print, fetch, empty test and answer test.
  bool askYesNo(std::string_view question, int drainLine);

  const QuestionSet& questionSet() const { return set_; }
  const StringValue& baseName() const { return baseName_; }

 private:
  void startUp();
  void reload();
  // True: go on to the reload step; false never (the dialogue ends through
  // endProgram).
  void questionLoop();

  Console& console_;
  RunState& run_;
  QuestionFiles& files_;
  QuestionSet set_;
  StringValue baseName_;
  FamilyNames names_;
  float loadCounter_ = 0;
  float questionNo_ = 0;
  StringValue lastKey_;
};

}  // namespace quorle
