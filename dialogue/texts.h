#pragma once
// The editor's fixed texts, as CP932 bytes (the console's and the files'
// encoding). They stand once, readable, in texts.cpp and are converted on
// first use.

#include <array>
#include <string>

#include "store/family.h"

namespace quorle {

struct DialogueTexts {
  // Title screen and title line.
  std::string bexl;      // "ＢＥＸＬproject"
  std::string presents;  // "-presents-"
  std::string title;     // "ミルテカ 問題エデッタ for windows ver1.0"

  // Name prompt.
  std::string namePrompt;  // "ファイル名="

  // Count screen and question number.
  std::string countBefore;     // "現在問題は"
  std::string countAfter;      // "問目まで作られています｡"
  std::string questionPrompt;  // "何問目をエデットしますか"

  // Question screen.
  std::string answerLabel;  // "解答････"
  std::string numberLabel;  // "Ｎｏ."
  std::string newQuestion;  // "新規問題"

  // The three yes/no questions.
  std::string askEdit;      // "この問題をエデットしますか(Y/N)"
  std::string askConfirm;   // "これでいいですか(Y/N)"
  std::string askContinue;  // "エデットを続けますか(Y/N)"

  // The prompts of the entry, one per table file in the family's order
  // (Q, S1..S5, A).
  std::array<std::string, kTableCount> entryPrompts;

  // (The marks put in front of the choices are the store's: kChoiceMarks,
  // store/question_texts.h.)

  // The save's progress line: its start, the mark of each step, its end.
  std::string saving;      // "保存中"
  std::string savingStep;  // "･" (half-width)
  std::string saved;       // "!"

  // The one-byte yes answer besides "Y" and "y": the half-width ﾝ.
  std::string yesKana;
};

// Converted once, on first use.
const DialogueTexts& dialogueTexts();

}  // namespace quorle
