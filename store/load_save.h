#pragma once
// Moving a question set between its eight files and memory. Both are steps
// of the dialogue: they report their line numbers and pass statement
// boundaries on the run state, and print the save's progress on the console.

#include "console/console.h"
#include "runtime/run_state.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace quorle {

struct StorageContext {
  QuestionSet& set;
  const FamilyNames& names;
  float& loadCounter;
  QuestionFiles& files;
  Console& console;
  RunState& run;
};

// Lines 27 to 54.
void loadQuestionSet(StorageContext& context);
// Lines 98 to 127.
void saveQuestionSet(StorageContext& context);

}  // namespace quorle
