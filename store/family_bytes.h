#pragma once
// A set's files as bytes in memory: the one writer of them (the files as the
// editor's save writes the questions) and the one reader of their lines (the
// load's reading rules, run by QuestionFiles itself over the bytes).

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/family.h"
#include "store/question_texts.h"

namespace quorle {

// A set's files in the order of the family; nothing for a missing file.
using FamilyBytes = std::array<std::optional<std::string>, kFamilySize>;

// The eight files holding these questions a line each in every table file
// and the count line in the count file (none: the count file holds its end
// marker alone), each line ended by kLineEnd, each file by kEndMarker.
FamilyBytes familyBytes(const std::vector<QuestionTexts>& questions,
                        std::optional<std::string_view> countLine);

// The files exactly as the editor's save writes the questions: those up to
// the 300th, or up to the first with an empty question text, and their
// number as the count text (a blank and the number).
FamilyBytes savedFamily(const std::vector<QuestionTexts>& questions);

// One line of a file as the load reads it.
struct FileLine {
  std::size_t begin = 0;  // the line's bytes in the file, without what ends it
  std::size_t end = 0;
  std::string text;       // what the load reads (a 00 byte is left out), however long
  bool tooLong = false;   // the load fails on it (15): 32768 text bytes or more
};

// A file's lines as the load reads them, after its open pass (which gives
// a file without an end marker one, never read as text).
struct FileLines {
  bool present = false;
  // The lines a load reads before the file is at its end (fewer than two
  // bytes left): for the question file, one per question.
  std::vector<FileLine> lines;
  bool endMarker = false;  // the file's last byte is the end marker
  // Lines (indexes) that begin with an end marker which is not the file's
  // last byte: bytes after an end marker, read as text.
  std::vector<std::size_t> afterMarker;
};
FileLines fileLines(const std::optional<std::string>& bytes);

}  // namespace quorle
