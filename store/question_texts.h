#pragma once
// What a question is: its texts in the order of the table files (the
// question, the five choices, the answer), and the marks ① to ⑤ the editor
// puts in front of the choices. The dialogue, the tools, the benchmarks and
// the tests go by these names rather than by positions of their own.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "store/family.h"
#include "store/question_set.h"

namespace quorle {

// Where a text stands among a question's texts (and its file among
// kTableFiles).
inline constexpr std::size_t kQuestionText = 0;
inline constexpr std::size_t kFirstChoice = 1;
inline constexpr std::size_t kChoices = 5;
inline constexpr std::size_t kAnswerText = kFirstChoice + kChoices;

static_assert(kTableCount == kAnswerText + 1, "a question, five choices and an answer");
static_assert(kTableFiles[kQuestionText] == &kQuestionFile, "the question text comes first");
static_assert(kTableFiles[kAnswerText]->table == &QuestionSet::A, "the answer comes last");

// The text is one of the five choices.
constexpr bool isChoice(std::size_t text) {
  return text >= kFirstChoice && text < kFirstChoice + kChoices;
}

// One question's texts in the order of the table files, CP932.
using QuestionTexts = std::array<std::string, kTableCount>;

// The marks the editor puts in front of the five choices as they are
// stored: ① ② ③ ④ ⑤ in CP932 (its NEC row 13).
inline constexpr std::array<std::string_view, kChoices> kChoiceMarks = {
    "\x87\x40", "\x87\x41", "\x87\x42", "\x87\x43", "\x87\x44"};

// The text begins with the mark of choice `choice` (0 to 4).
constexpr bool beginsWithMark(std::string_view text, std::size_t choice) {
  return text.starts_with(kChoiceMarks[choice]);
}

}  // namespace quorle
