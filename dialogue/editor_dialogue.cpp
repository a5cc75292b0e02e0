#include "dialogue/editor_dialogue.h"

#include <optional>

#include "dialogue/texts.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "runtime/real.h"
#include "runtime/string_table.h"
#include "store/load_save.h"

// How the steps count their statements: each statement passes one boundary.
// An IF passes its boundary once its test is made, whether or not it jumps;
// the statements after its THEN pass one each. A loop passes the boundaries
// of its statements each time round.

namespace quorle {

namespace {

constexpr PromptMode kPrompt = PromptMode::PromptAndQuestionMark;

// The first of the lines that form the names of the table files, one line
// each in the family's order; the count file's name has a line of its own.
constexpr std::uint16_t kFirstNameLine = 16;
constexpr std::uint16_t kCountNameLine = 23;

// Drain lines of the three yes/no questions.
constexpr int kAskEditLine = 73;
constexpr int kAskConfirmLine = 88;
constexpr int kAskContinueLine = 129;

// The question number that ends the program, and the most questions a set
// holds.
constexpr Extended kEndNumber = 999;
constexpr Extended kMaxQuestions = QuestionSet::kHighestIndex;

}  // namespace

EditorDialogue::EditorDialogue(Console& console, RunState& run, QuestionFiles& files)
    : console_(console), run_(run), files_(files) {}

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

  std::uint16_t number = 1;
  for (StringTable* table : familyTables(set_)) {  // [1] to [7]
    line(number++);
    createTable(*table, QuestionSet::kHighestIndex);
    boundary();
  }

  line(8);
  console_.setColor(0, 15);
  boundary();

  line(9);  // 3 statements
  console_.clearScreen();
  boundary();
  console_.locate(32, 11);
  boundary();
  print(t.bexl, PrintSeparator::EndOfLine);
  boundary();

  line(10);  // 2 statements
  console_.locate(34, 12);
  boundary();
  print(t.presents, PrintSeparator::EndOfLine);
  boundary();

  line(11);
  console_.pause(200);
  boundary();

  line(12);
  console_.clearScreen();
  boundary();
  line(13);
  print(t.title, PrintSeparator::EndOfLine);
  boundary();

  for (;;) {
    line(14);  // 3 statements
    console_.locate(0, 10);
    boundary();
    console_.setColor(0);
    boundary();
    console_.input(kPrompt, t.namePrompt, InputTarget{&baseName_});
    boundary();

    line(15);
    const bool empty = textEquals(baseName_, std::string_view{});
    boundary();
    if (!empty) break;
  }

  number = kFirstNameLine;
  for (const FamilyFile& file : kFamily) {  // [16] to [22]
    if (&file == &kCountFile) continue;      // formed by the reload step
    line(number++);
    assignText(names_[familyIndex(file)], familyName(baseName_, file));
    boundary();
  }
}

void EditorDialogue::reload() {
  const DialogueTexts& t = dialogueTexts();

  line(kCountNameLine);
  assignText(names_[familyIndex(kCountFile)], familyName(baseName_, kCountFile));
  boundary();

  line(24);  // 2 statements
  print({}, PrintSeparator::EndOfLine);
  boundary();
  loadCounter_ = 0;
  boundary();

  line(25);
  console_.clearScreen();
  boundary();

  line(26);  // 2 statements
  console_.setColor(0);
  boundary();
  print(t.title, PrintSeparator::EndOfLine);
  boundary();

  StorageContext context{set_, names_, loadCounter_, files_, run_};
  loadQuestionSet(context);
}

void EditorDialogue::editQuestion() {
  const DialogueTexts& t = dialogueTexts();

  line(55);  // 3 statements
  console_.locate(0, 2);
  boundary();
  console_.setColor(0);
  boundary();
  console_.beginPrint();
  console_.printText(t.countBefore, PrintSeparator::Adjacent);
  boundary();

  line(56);
  print(set_.NO.view(), PrintSeparator::Adjacent);
  boundary();

  line(57);
  print(t.countAfter, PrintSeparator::EndOfLine);
  boundary();

  chooseQuestion();
  showQuestion();

  if (!askYesNo(t.askEdit, kAskEditLine)) return;  // nothing changed: read the set again

  if (!enterQuestion()) return;  // empty question text: dropped

  std::uint16_t number = 93;
  const std::array<StringTable*, 5> choices = {&set_.S1, &set_.S2, &set_.S3, &set_.S4,
                                               &set_.S5};
  for (std::size_t i = 0; i < choices.size(); ++i) {  // [93] to [97]
    line(number++);
    StringValue& choice = entry(*choices[i]);
    assignText(choice, concatText(t.choiceMarks[i], choice));
    boundary();
  }

  StorageContext context{set_, names_, loadCounter_, files_, run_};
  saveQuestionSet(context, progress_);

  line(128);
  console_.clearScreen();
  boundary();

  if (askYesNo(t.askContinue, kAskContinueLine)) return;
  endProgram(0);
}

void EditorDialogue::chooseQuestion() {
  const DialogueTexts& t = dialogueTexts();
  for (;;) {
    line(58);
    console_.locate(0, 10);
    boundary();

    line(59);
    console_.input(kPrompt, t.questionPrompt, InputTarget{&questionNo_});
    boundary();

    // The number is compared as a real, in extended precision.
    const Extended number = questionNo_;

    line(60);
    const bool end = number == kEndNumber;
    boundary();
    if (end) endProgram(0);

    line(61);
    const Extended count = textToNumber(set_.NO.view());
    const bool outside = number > count + 1 || number > kMaxQuestions || number < 1;
    boundary();
    if (!outside) return;
  }
}

void EditorDialogue::showQuestion() {
  const DialogueTexts& t = dialogueTexts();

  line(62);
  console_.clearScreen();
  boundary();

  std::uint16_t number = 63;
  const std::array<StringTable*, 6> texts = {&set_.Q,  &set_.S1, &set_.S2,
                                             &set_.S3, &set_.S4, &set_.S5};
  for (StringTable* table : texts) {  // [63] to [68]
    line(number++);
    print(entry(*table).view(), PrintSeparator::EndOfLine);
    boundary();
  }

  line(69);  // one print of two items
  console_.beginPrint();
  console_.printText(t.answerLabel, PrintSeparator::Adjacent);
  console_.printText(entry(set_.A), PrintSeparator::EndOfLine);
  boundary();

  line(70);  // one print of two items
  console_.beginPrint();
  console_.printText(t.numberLabel, PrintSeparator::Adjacent);
  console_.printNumber(questionNo_, PrintSeparator::EndOfLine);
  boundary();

  line(71);  // the test, then clear and print when it holds
  const bool isNew = entry(set_.Q).empty();
  boundary();
  if (isNew) {
    console_.clearScreen();
    boundary();
    print(t.newQuestion, PrintSeparator::EndOfLine);
    boundary();
  }

  line(72);
  print({}, PrintSeparator::EndOfLine);
  boundary();
}

bool EditorDialogue::enterQuestion() {
  const DialogueTexts& t = dialogueTexts();
  for (;;) {
    line(78);
    console_.clearScreen();
    boundary();

    std::uint16_t number = 79;
    std::size_t i = 0;
    for (StringTable* table : familyTables(set_)) {  // [79] to [85]
      line(number++);
      console_.input(kPrompt, t.entryPrompts[i++], InputTarget{&entry(*table)});
      boundary();
    }

    line(86);
    const bool dropped = entry(set_.Q).empty();
    boundary();
    if (dropped) return false;

    line(87);
    bool incomplete = false;
    for (StringTable* table : {&set_.S1, &set_.S2, &set_.S3, &set_.S4, &set_.S5, &set_.A}) {
      incomplete = incomplete || entry(*table).empty();
    }
    boundary();
    if (incomplete) continue;

    if (askYesNo(t.askConfirm, kAskConfirmLine)) return true;
  }
}

bool EditorDialogue::askYesNo(std::string_view question, int drainLine) {
  const auto lineOf = [drainLine](int step) { return static_cast<std::uint16_t>(drainLine + step); };

  // Drain: every key already queued is thrown away (a fetch and a test each
  // time round).
  line(lineOf(0));
  for (;;) {
    assignText(lastKey_, console_.inkey());
    boundary();
    const bool more = !lastKey_.empty();
    boundary();
    if (!more) break;
  }

  line(lineOf(1));
  print(question, PrintSeparator::EndOfLine);
  boundary();

  // Fetch until a key comes. inkey never waits and handles no messages; keys
  // reach the queue through the boundaries' message handling.
  for (;;) {
    line(lineOf(2));
    assignText(lastKey_, console_.inkey());
    awaitKeyBeforeCheck();
    boundary();

    line(lineOf(3));
    const bool empty = lastKey_.empty();
    awaitKeyBeforeCheck();
    boundary();
    if (!empty) break;
  }

  line(lineOf(4));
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
