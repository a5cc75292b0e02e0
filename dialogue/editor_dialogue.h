#pragma once
// The editor's own flow: the numbered steps from the title screen to the
// end, owning the question set for the whole run.
//
// Every step reports its line number to the run state before it runs, and
// passes a statement boundary after each of its statements; failure and
// break reports name those numbers.

#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "dialogue/progress_line.h"
#include "dialogue/unsaved_question.h"
#include "runtime/run_state.h"
#include "store/dialogue_steps.h"
#include "store/editor_run.h"
#include "store/family.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace quorle {

class EditorDialogue {
 public:
  EditorDialogue(Console& console, RunState& run, QuestionFiles& files);

  // Runs from line 1 until the dialogue ends (endProgram) or a failure,
  // break or closed window unwinds out of it.
  void run();

  // One key fetch loop of a yes/no question under its five steps' line
  // numbers. True for the answers "Y", "y" and the half-width ﾝ.
  bool askYesNo(std::string_view question, const AskSteps& steps);

  const StringValue& baseName() const { return baseName_; }

  // The texts typed for the question being edited that no save has written
  // (the run stopped in its entry, at its confirmation or in its save), with
  // the line being typed; nothing when there are none.
  std::optional<UnsavedQuestion> unsavedQuestion() const {
    return typed_.unsaved(console_.lineCutShort());
  }

 private:
  // The steps are those of kDialogueSteps (store/dialogue_steps.h).
  // Tables, colours, title screen, name prompt, the names of the table files.
  void startUp();
  // The reload step (the count file's name first) and the load.
  void reload();
  // One question, from the count screen to the question whether to go on.
  // Returns to go to the reload step; the dialogue's own ends leave through
  // endProgram.
  void editQuestion();
  // Asks until a number in range (or 999, which ends).
  void chooseQuestion();
  // The question screen.
  void showQuestion();
  // The entry and its confirmation: true once the texts are confirmed,
  // false to go to the reload step (an empty question text).
  bool enterQuestion();

  void line(std::uint16_t number) { run_.setCurrentLine(number); }
  void boundary() { run_.statementBoundary(); }
  // One print statement of one item.
  void print(std::string_view text, PrintSeparator separator);
  // The entry of a table that questionNo selects.
  StringValue& entry(StringTable& table);
  // In the key fetch loop of askYesNo: when the boundary about to pass will
  // handle the window's messages and no key is there to take, wait for the
  // next message first instead of going round the loop again.
  void awaitKeyBeforeCheck();

  Console& console_;
  RunState& run_;
  QuestionFiles& files_;
  // The set, its names and the load's counter: the editor's run on the set,
  // whose load and save the tools, the benchmarks and the tests run too.
  EditorRun editor_;
  QuestionSet& set_ = editor_.set;
  StringValue baseName_;
  FamilyNames& names_ = editor_.names;
  ProgressLine progress_{console_};
  float& loadCounter_ = editor_.counter;
  float questionNo_ = 0;
  StringValue lastKey_;
  TypedTexts typed_;
};

}  // namespace quorle
