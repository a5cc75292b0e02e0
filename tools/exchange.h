#pragma once
// Export and import: between the set's texts (CP932, the choices marked) and
// a document of an exchange format.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formats.h"
#include "tools/set_files.h"

namespace quorle::tools {

enum class Encoding { Utf8, Cp932 };

// "utf-8" (or "utf8") and "cp932" (or "shift_jis", "sjis", "windows-31j"),
// in any case.
std::optional<Encoding> encodingNamed(std::string_view name);

// --- Export ---

struct ExportSettings {
  Format format = Format::Csv;
  Encoding encoding = Encoding::Utf8;
  bool byteOrderMark = false;  // UTF-8 only
  bool keepMarks = false;
  // A text the format holds only in part (its edge blanks, which GIFT,
  // Aiken and Moodle XML drop) refuses the export, as any other problem;
  // else it goes as the format holds it, with a warning.
  bool strict = false;
};

// A choice's text as exported: its own mark taken off, unless what is left
// would begin with that mark itself (a choice typed with its own mark).
std::string_view choiceWithoutMark(std::string_view stored, std::size_t choice);

// The document, or every reason the format cannot hold the set (one line
// each, in the user's language, by question); with the document, what of
// the set it holds only in part (warnings, one line each).
struct ExportResult {
  std::string document;
  std::vector<std::string> problems;
  std::vector<std::string> warnings;
};
ExportResult exportQuestions(const std::vector<QuestionTexts>& questions,
                             const ExportSettings& settings);

// --- Import ---

// A problem of the input, where it is: line from 1, column from 1 (0 when
// the line is enough).
struct Located {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;  // the user's language
};
// In the order of their places (a problem of the line as a whole first),
// problems at one place in the order they came.
void sortByPlace(std::vector<Located>& problems);

// The input read as the format and every text made what the set holds:
// CP932, a choice given its mark unless it begins with it. A problem of a
// text (a character CP932 lacks, a control character or line break, an
// empty question text, more than 255 bytes as typed) is reported with its
// place; the questions come only when there is none. The first
// kProblemsTold problems by place are told, and after them one line at the
// place of the next says how many more there are (at least how many, when
// reading stopped after kMostProblems of the reader's).
inline constexpr std::size_t kProblemsTold = 50;
struct ImportedTexts {
  std::vector<QuestionTexts> questions;
  std::vector<std::size_t> lines;  // the line each question starts on
  std::vector<Located> problems;
  // What the reader changed or left out (a text made plain, a question
  // of another kind passed over); the questions come all the same.
  std::vector<Located> warnings;
  bool stopped = false;  // reading stopped past the most a set can be
};

// The most of an input an import reads. The document of the largest set is
// a few hundred KiB at the most in any format (300 questions in the
// editor's string space of 65,530 bytes, every character written as a
// \u escape of JSON); an input longer than this is no set's document.
inline constexpr std::size_t kLongestInput = std::size_t{1} << 20;
// A text input that begins with a UTF-16 byte-order mark (a spreadsheet's
// "Unicode text") is read as UTF-16 whatever the encoding.
ImportedTexts importTexts(std::string_view input, Format format, Encoding encoding,
                          const ReadSettings& settings = {});

// The choice with its mark, as the editor's save gives it, unless it begins
// with its own mark already.
std::string markedChoice(std::string_view choice, std::size_t index);

}  // namespace quorle::tools
