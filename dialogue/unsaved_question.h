#pragma once
// What the author has typed for the question being edited that no save has
// written yet: from the first text typed after yes at "この問題をエデットしますか"
// to the save that gives the set's names the new files, or the edit's drop
// (an empty question text). The dialogue tells it each step; whoever ends
// the program asks it what is left, to keep it for the author.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/family.h"

namespace quorle {

struct UnsavedQuestion {
  std::size_t number = 0;    // the table entry the texts are for, 1 to 300
  bool added = false;        // a new question: the entry held no question text
  bool confirmed = false;    // yes at "これでいいですか(Y/N)"
  // In the order of the tables (question, five choices, answer), CP932 as
  // typed: the choices without the marks the save puts in front of them.
  std::array<std::string, kTableCount> texts;
  // Which of them were typed, or being typed when the program stopped.
  std::array<bool, kTableCount> typed{};
};

class TypedTexts {
 public:
  // Yes at "この問題をエデットしますか": the entry starts.
  void begin(std::size_t number, bool added);
  // The line input of text i (in the order of the tables) starts, and ends.
  void typing(std::size_t text) { typing_ = text; }
  void typed(std::size_t text, std::string_view bytes);
  void confirmed();
  // Saved, or dropped.
  void clear();

  // What is left when the program stops, with what the line editor held if
  // a text was being typed; nothing when no text typed holds anything.
  std::optional<UnsavedQuestion> unsaved(std::string_view lineCutShort) const;

 private:
  std::optional<UnsavedQuestion> question_;
  std::optional<std::size_t> typing_;
};

}  // namespace quorle
