#include "dialogue/editor_dialogue.h"

#include <optional>

#include "dialogue/texts.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "runtime/real.h"
#include "runtime/string_table.h"
#include "store/dialogue_steps.h"
#include "store/editor_run.h"
#include "store/question_texts.h"

// How the steps count their statements: each statement passes one boundary.
// An IF passes its boundary once its test is made, whether or not it jumps;
// the statements after its THEN pass one each. A loop passes the boundaries
// of its statements each time round.

namespace quorle {

namespace {

constexpr PromptMode kPrompt = PromptMode::PromptAndQuestionMark;

constexpr const DialogueSteps& kSteps = kDialogueSteps;
constexpr const DialoguePlaces& kPlaces = kDialoguePlaces;

// The question number that ends the program, and the most questions a set
// holds.
constexpr Extended kEndNumber = 999;
constexpr Extended kMaxQuestions = QuestionSet::kHighestIndex;

// The save's progress line, and the typed texts forgotten once the save has
// given the set's names the new files.
class ProgressUntilSaved final : public SaveProgress {
 public:
  ProgressUntilSaved(SaveProgress& shown, TypedTexts& typed) : shown_(shown), typed_(typed) {}
  void saveBegins() override { shown_.saveBegins(); }
  void stepBegins() override { shown_.stepBegins(); }
  void linesWritten() override { shown_.linesWritten(); }
  void filesReplaced() override {
    shown_.filesReplaced();
    typed_.clear();
  }

 private:
  SaveProgress& shown_;
  TypedTexts& typed_;
};

}  // namespace

EditorDialogue::EditorDialogue(Console& console, RunState& run, QuestionFiles& files)
    : console_(console), run_(run), files_(files), editor_(files, run) {}

void EditorDialogue::print(std::string_view text, PrintSeparator separator) {
  console_.beginPrint();
  console_.printText(text, separator);
}

StringValue& EditorDialogue::entry(StringTable& table) {
  return tableEntry(table, static_cast<Extended>(questionNo_));
}

void EditorDialogue::run() {
  startUp();
  for (;;) {
    reload();
    editQuestion();
  }
}

void EditorDialogue::startUp() {
  const DialogueTexts& t = dialogueTexts();

  std::uint16_t number = kSteps.startUp.tables;
  for (StringTable* table : familyTables(set_)) {  // one line each
    line(number++);
    createTable(*table, QuestionSet::kHighestIndex);
    boundary();
  }

  line(kSteps.startUp.colours);
  console_.setColor(0, 15);
  boundary();

  line(kSteps.startUp.bexl);  // 3 statements
  console_.clearScreen();
  boundary();
  console_.locate(kPlaces.bexl.column, kPlaces.bexl.row);
  boundary();
  print(t.bexl, PrintSeparator::EndOfLine);
  boundary();

  line(kSteps.startUp.presents);  // 2 statements
  console_.locate(kPlaces.presents.column, kPlaces.presents.row);
  boundary();
  print(t.presents, PrintSeparator::EndOfLine);
  boundary();

  line(kSteps.startUp.pause);
  console_.pause(200);
  boundary();

  line(kSteps.startUp.clear);
  console_.clearScreen();
  boundary();
  line(kSteps.startUp.title);
  print(t.title, PrintSeparator::EndOfLine);
  boundary();

  for (;;) {
    line(kSteps.startUp.namePrompt);  // 3 statements
    console_.locate(kPlaces.namePrompt.column, kPlaces.namePrompt.row);
    boundary();
    console_.setColor(0);
    boundary();
    console_.input(kPrompt, t.namePrompt, InputTarget{&baseName_});
    boundary();

    line(kSteps.startUp.nameTest);
    const bool empty = textEquals(baseName_, std::string_view{});
    boundary();
    if (!empty) break;
  }

  number = kSteps.startUp.names;
  for (const FamilyFile& file : kFamily) {  // one line each table file
    if (&file == &kCountFile) continue;      // formed by the reload step
    line(number++);
    assignText(names_[familyIndex(file)], familyName(baseName_, file));
    boundary();
  }
}

void EditorDialogue::reload() {
  const DialogueTexts& t = dialogueTexts();

  line(kSteps.reload.countName);
  assignText(names_[familyIndex(kCountFile)], familyName(baseName_, kCountFile));
  boundary();

  line(kSteps.reload.counter);  // 2 statements
  print({}, PrintSeparator::EndOfLine);
  boundary();
  loadCounter_ = 0;
  boundary();

  line(kSteps.reload.clear);
  console_.clearScreen();
  boundary();

  line(kSteps.reload.title);  // 2 statements
  console_.setColor(0);
  boundary();
  print(t.title, PrintSeparator::EndOfLine);
  boundary();

  editor_.load();
}

void EditorDialogue::editQuestion() {
  const DialogueTexts& t = dialogueTexts();

  line(kSteps.count.countBefore);  // 3 statements
  console_.locate(kPlaces.count.column, kPlaces.count.row);
  boundary();
  console_.setColor(0);
  boundary();
  console_.beginPrint();
  console_.printText(t.countBefore, PrintSeparator::Adjacent);
  boundary();

  line(kSteps.count.countText);
  print(set_.NO.view(), PrintSeparator::Adjacent);
  boundary();

  line(kSteps.count.countAfter);
  print(t.countAfter, PrintSeparator::EndOfLine);
  boundary();

  chooseQuestion();
  showQuestion();

  if (!askYesNo(t.askEdit, kSteps.askEdit)) return;  // nothing changed: read the set again

  typed_.begin(static_cast<std::size_t>(indexFromNumber(questionNo_)), entry(set_.Q).empty());
  if (!enterQuestion()) {  // empty question text: dropped
    typed_.clear();
    return;
  }
  typed_.confirmed();

  std::uint16_t number = kSteps.marks;
  for (std::size_t i = 0; i < kChoices; ++i) {  // one line each choice
    line(number++);
    StringValue& choice = entry(set_.*(kTableFiles[kFirstChoice + i]->table));
    assignText(choice, concatText(kChoiceMarks[i], choice));
    boundary();
  }

  ProgressUntilSaved progress(progress_, typed_);
  editor_.save(progress);

  line(kSteps.saved.clear);
  console_.clearScreen();
  boundary();

  if (askYesNo(t.askContinue, kSteps.askContinue)) return;
  endProgram(0);
}

void EditorDialogue::chooseQuestion() {
  const DialogueTexts& t = dialogueTexts();
  for (;;) {
    line(kSteps.count.numberPlace);
    console_.locate(kPlaces.numberPrompt.column, kPlaces.numberPrompt.row);
    boundary();

    line(kSteps.count.numberPrompt);
    console_.input(kPrompt, t.questionPrompt, InputTarget{&questionNo_});
    boundary();

    // The number is compared as a real, in extended precision.
    const Extended number = questionNo_;

    line(kSteps.count.endTest);
    const bool end = number == kEndNumber;
    boundary();
    if (end) endProgram(0);

    line(kSteps.count.rangeTest);
    const Extended count = textToNumber(set_.NO.view());
    const bool outside = number > count + 1 || number > kMaxQuestions || number < 1;
    boundary();
    if (!outside) return;
  }
}

void EditorDialogue::showQuestion() {
  const DialogueTexts& t = dialogueTexts();

  line(kSteps.question.clear);
  console_.clearScreen();
  boundary();

  std::uint16_t number = kSteps.question.texts;
  for (std::size_t i = kQuestionText; i < kAnswerText; ++i) {  // one line each
    line(number++);
    print(entry(set_.*(kTableFiles[i]->table)).view(), PrintSeparator::EndOfLine);
    boundary();
  }

  line(kSteps.question.answer);  // one print of two items
  console_.beginPrint();
  console_.printText(t.answerLabel, PrintSeparator::Adjacent);
  console_.printText(entry(set_.*(kTableFiles[kAnswerText]->table)), PrintSeparator::EndOfLine);
  boundary();

  line(kSteps.question.number);  // one print of two items
  console_.beginPrint();
  console_.printText(t.numberLabel, PrintSeparator::Adjacent);
  console_.printNumber(questionNo_, PrintSeparator::EndOfLine);
  boundary();

  line(kSteps.question.newTest);  // the test, then clear and print when it holds
  const bool isNew = entry(set_.Q).empty();
  boundary();
  if (isNew) {
    console_.clearScreen();
    boundary();
    print(t.newQuestion, PrintSeparator::EndOfLine);
    boundary();
  }

  line(kSteps.question.emptyRow);
  print({}, PrintSeparator::EndOfLine);
  boundary();
}

bool EditorDialogue::enterQuestion() {
  const DialogueTexts& t = dialogueTexts();
  for (;;) {
    line(kSteps.entry.clear);
    console_.clearScreen();
    boundary();

    std::uint16_t number = kSteps.entry.prompts;
    std::size_t i = 0;
    for (StringTable* table : familyTables(set_)) {  // one line each
      line(number++);
      typed_.typing(i);
      console_.input(kPrompt, t.entryPrompts[i], InputTarget{&entry(*table)});
      typed_.typed(i++, entry(*table).view());
      boundary();
    }

    line(kSteps.entry.droppedTest);
    const bool dropped = entry(set_.Q).empty();
    boundary();
    if (dropped) return false;

    line(kSteps.entry.incompleteTest);
    bool incomplete = false;
    for (std::size_t i = kFirstChoice; i <= kAnswerText; ++i)
      incomplete = incomplete || entry(set_.*(kTableFiles[i]->table)).empty();
    boundary();
    if (incomplete) continue;

    if (askYesNo(t.askConfirm, kSteps.askConfirm)) return true;
  }
}

bool EditorDialogue::askYesNo(std::string_view question, const AskSteps& steps) {
  // Drain: every key already queued is thrown away (a fetch and a test each
  // time round).
  line(steps.drain);
  for (;;) {
    assignText(lastKey_, console_.inkey());
    boundary();
    const bool more = !lastKey_.empty();
    boundary();
    if (!more) break;
  }

  line(steps.print);
  print(question, PrintSeparator::EndOfLine);
  boundary();

  // Fetch until a key comes. inkey never waits and handles no messages; keys
  // reach the queue through the boundaries' message handling.
  for (;;) {
    line(steps.fetch);
    assignText(lastKey_, console_.inkey());
    awaitKeyBeforeCheck();
    boundary();

    line(steps.emptyTest);
    const bool empty = lastKey_.empty();
    awaitKeyBeforeCheck();
    boundary();
    if (!empty) break;
  }

  line(steps.answerTest);
  const bool yes = textEquals(lastKey_, "Y") || textEquals(lastKey_, "y") ||
                   textEquals(lastKey_, dialogueTexts().yesKana);
  boundary();
  return yes;
}

void EditorDialogue::awaitKeyBeforeCheck() {
  // Between two boundaries that handle messages the loop would only find the
  // queue empty again, so the wait for the next message gives the same
  // result without going round. The boundary then handles whatever else is
  // waiting and takes a break the message asked for, under the line of the
  // statement just finished. A closed window ends the program here, as that
  // boundary would.
  if (!lastKey_.empty() || run_.countdown() != 0 || !console_.keys().empty()) return;
  if (!console_.waitAndHandleEvent(std::nullopt)) endProgram();
}

}  // namespace quorle
