#pragma once
// quorle check: every problem of a set, without changing or creating
// anything.

#include <cstddef>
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

// The problems of the set, in the order of the files and of their lines.
std::vector<Finding> checkSet(const SetName& name);

// "NAME.EXT:LINE: error: text" (or warning).
std::string findingLine(const SetName& name, const Finding& finding);

}  // namespace quorle::tools
