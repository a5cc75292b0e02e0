#pragma once
// The editor dialogue's own steps, named once: the line number of each (the
// number a failure or break report names) and the screen place of each
// prompt and fixed text it puts somewhere with locate. The load's and the
// save's steps are those of the family's table (store/family.h: kFamily and
// kSetSteps); the numbering runs on from one table to the other, as the
// checks at the end hold.
//
// Here, beside the family's table, because the dialogue, the tools (check
// names the count screen's range test) and the tests all go by these
// numbers, and the store is the lowest layer the dialogue and the tools
// both see. Moving a prompt is one place below, and its golden screen in
// the tests.

#include <cstdint>

#include "store/family.h"
#include "store/question_texts.h"

namespace quorle {

// The five steps of one yes/no question: the drain of the keys already
// there, the print of the question, the fetch of a key, the test whether it
// is empty (back to the fetch) and the test of the answer.
struct AskSteps {
  std::uint16_t drain, print, fetch, emptyTest, answerTest;
};

// A yes/no question's steps, one line each from its drain on.
constexpr AskSteps askStepsFrom(std::uint16_t drain) {
  return {drain, static_cast<std::uint16_t>(drain + 1), static_cast<std::uint16_t>(drain + 2),
          static_cast<std::uint16_t>(drain + 3), static_cast<std::uint16_t>(drain + 4)};
}

struct DialogueSteps {
  struct {
    std::uint16_t tables;      // the first of the tables created, one line each (kTableFiles)
    std::uint16_t colours;     // text 0 on background 15
    std::uint16_t bexl;        // the clear, and "ＢＥＸＬproject" put at its place
    std::uint16_t presents;    // "-presents-" put at its place
    std::uint16_t pause;       // the title's two seconds
    std::uint16_t clear;       // the title screen cleared
    std::uint16_t title;       // the title line
    std::uint16_t namePrompt;  // the name asked at its place
    std::uint16_t nameTest;    // back to the prompt for an empty name
    std::uint16_t names;       // the first of the table files' names, one line each
  } startUp;
  // The reload step, which the load follows.
  struct {
    std::uint16_t countName;  // the count file's name
    std::uint16_t counter;    // an empty line printed, the counter set to 0
    std::uint16_t clear;
    std::uint16_t title;  // the title line again
  } reload;
  // The count screen and the question number.
  struct {
    std::uint16_t countBefore;   // at the count's place: "現在問題は"
    std::uint16_t countText;     // the count text
    std::uint16_t countAfter;    // "問目まで作られています｡"
    std::uint16_t numberPlace;   // the cursor to the number prompt's place
    std::uint16_t numberPrompt;  // the number read
    std::uint16_t endTest;       // 999 ends
    std::uint16_t rangeTest;     // outside 1 to the count + 1 (the count text read as a number)
  } count;
  struct {
    std::uint16_t clear;
    std::uint16_t texts;  // the first of the question's and its choices' texts, one line each
    std::uint16_t answer;
    std::uint16_t number;
    std::uint16_t newTest;  // "新規問題" for an empty question text
    std::uint16_t emptyRow;
  } question;
  AskSteps askEdit;  // "この問題をエデットしますか(Y/N)"
  struct {
    std::uint16_t clear;
    std::uint16_t prompts;         // the first of the seven prompts, one line each (kTableFiles)
    std::uint16_t droppedTest;     // an empty question text: the entry dropped
    std::uint16_t incompleteTest;  // another empty text: all seven again
  } entry;
  AskSteps askConfirm;  // "これでいいですか(Y/N)"
  std::uint16_t marks;  // the first choice's mark, one line each choice
  // After the save.
  struct {
    std::uint16_t clear;
  } saved;
  AskSteps askContinue;  // "エデットを続けますか(Y/N)"
};

inline constexpr DialogueSteps kDialogueSteps = {
    .startUp = {.tables = 1,
                .colours = 8,
                .bexl = 9,
                .presents = 10,
                .pause = 11,
                .clear = 12,
                .title = 13,
                .namePrompt = 14,
                .nameTest = 15,
                .names = 16},
    .reload = {.countName = 23, .counter = 24, .clear = 25, .title = 26},
    .count = {.countBefore = 55,
              .countText = 56,
              .countAfter = 57,
              .numberPlace = 58,
              .numberPrompt = 59,
              .endTest = 60,
              .rangeTest = 61},
    .question = {.clear = 62, .texts = 63, .answer = 69, .number = 70, .newTest = 71, .emptyRow = 72},
    .askEdit = askStepsFrom(73),
    .entry = {.clear = 78, .prompts = 79, .droppedTest = 86, .incompleteTest = 87},
    .askConfirm = askStepsFrom(88),
    .marks = 93,
    .saved = {.clear = 128},
    .askContinue = askStepsFrom(129),
};

// A place on the console: column and row, both from 0.
struct ScreenPlace {
  int column, row;
};

// Where the dialogue puts its prompts and fixed texts.
struct DialoguePlaces {
  ScreenPlace bexl;          // "ＢＥＸＬproject" on the title screen
  ScreenPlace presents;      // "-presents-" below it
  ScreenPlace namePrompt;    // "ファイル名=?"
  ScreenPlace count;         // "現在問題は", the count, "問目まで作られています｡"
  ScreenPlace numberPrompt;  // "何問目をエデットしますか?"
};

inline constexpr DialoguePlaces kDialoguePlaces = {
    .bexl = {32, 11},
    .presents = {34, 12},
    .namePrompt = {0, 10},
    .count = {0, 2},
    .numberPrompt = {0, 10},
};

// The numbering runs on without a gap or an overlap from one table to the
// next: the dialogue's start, the load (kFamily, kSetSteps), the question,
// the save and the end.
static_assert(kDialogueSteps.startUp.tables + kTableCount == kDialogueSteps.startUp.colours);
static_assert(kDialogueSteps.startUp.names + kTableCount == kDialogueSteps.reload.countName);
static_assert(kDialogueSteps.reload.title + 1 == kFamily.front().load.openAppend,
              "the load follows the reload step");
static_assert(kSetSteps.load.nextQuestion + 1 == kDialogueSteps.count.countBefore,
              "the count screen follows the load");
// The question's texts before its answer: the question and its five choices.
static_assert(kDialogueSteps.question.texts + kAnswerText == kDialogueSteps.question.answer);
static_assert(kDialogueSteps.question.emptyRow + 1 == kDialogueSteps.askEdit.drain);
static_assert(kDialogueSteps.askEdit.answerTest + 1 == kDialogueSteps.entry.clear);
static_assert(kDialogueSteps.entry.prompts + kTableCount == kDialogueSteps.entry.droppedTest);
static_assert(kDialogueSteps.entry.incompleteTest + 1 == kDialogueSteps.askConfirm.drain);
static_assert(kDialogueSteps.askConfirm.answerTest + 1 == kDialogueSteps.marks);
static_assert(kDialogueSteps.marks + kChoices == kSetSteps.save.begin,
              "the save follows the marks");
static_assert(kSetSteps.save.replace + 1 == kDialogueSteps.saved.clear);
static_assert(kDialogueSteps.saved.clear + 1 == kDialogueSteps.askContinue.drain);

}  // namespace quorle
