#pragma once
// Moving a question set between its files and memory. Both are steps of the
// dialogue: they report their line numbers (store/family.h) and pass
// statement boundaries on the run state. Neither needs a window: the save
// tells its progress through SaveProgress, and a bare RunState will do.

#include "runtime/run_state.h"
#include "store/family.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "store/save_progress.h"

namespace quorle {

struct StorageContext {
  QuestionSet& set;
  const FamilyNames& names;
  float& loadCounter;
  QuestionFiles& files;
  RunState& run;
};

// Lines 27 to 54.
void loadQuestionSet(StorageContext& context);
// Lines 98 to 127.
void saveQuestionSet(StorageContext& context, SaveProgress& progress);

}  // namespace quorle
