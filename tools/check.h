#pragma once
// quorle check: every problem of a set, without changing or creating
// anything.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tools/set_files.h"

namespace quorle::tools {

// One problem: the file of the family (index in kFamily), its line (from 1;
// 0 for the file as a whole), an error (the editor's load fails, or the
// count is no number) or a warning (it loads, but will hurt), and the text.
struct Finding {
  std::size_t file = 0;
  std::size_t line = 0;
  bool error = false;
  std::string text;  // in the locale's character set
};

// How much room a set has left: the questions its question file holds (of
// 300), and the bytes of the string space (of StringSpace::kCapacity) that
// the editor's first load of the set needs, once any errors of its files
// are mended.
struct SetRoom {
  std::size_t questions = 0;
  std::size_t space = 0;
};

struct CheckReport {
  std::vector<Finding> findings;  // in the order of the files and of their lines
  // Nothing when the files cannot be read, or a load of them would stop
  // before it reads them all for another reason than the string space.
  std::optional<SetRoom> room;
};
CheckReport checkReport(const SetName& name);

// The problems of the set, in the order of the files and of their lines.
std::vector<Finding> checkSet(const SetName& name);

// The share of the string space that `space` bytes take, in whole percent:
// to the nearest, but 100 only for exactly the whole space.
unsigned roomPercent(std::size_t space);
// What a set that needs `space` bytes is told from 90 % on, as long as it
// fits; nothing otherwise.
std::optional<std::string> roomWarning(std::size_t space);
// "quiz: 120 of 300 questions; 31,204 of 65,530 bytes of the editor's text
// space (48 %)", with a bar of the share after it when `bar`, and a line end.
std::string roomLine(const SetName& name, const SetRoom& room, bool bar);

// "NAME.EXT:LINE: error: text" (or warning).
std::string findingLine(const SetName& name, const Finding& finding);

}  // namespace quorle::tools
