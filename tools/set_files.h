#pragma once
// A question set as the tools see it: its name, its files' bytes read
// without changing anything, and what the editor's load makes of bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"
#include "store/family.h"
#include "store/interrupted_save.h"

namespace quorle::tools {

// One question's texts in the order of the table files (question, the five
// choices, the answer), CP932.
using QuestionTexts = std::array<std::string, kTableCount>;

// Where a text stands among a question's texts.
inline constexpr std::size_t kQuestionText = 0;
inline constexpr std::size_t kFirstChoice = 1;
inline constexpr std::size_t kChoices = 5;
inline constexpr std::size_t kAnswerText = 6;
static_assert(kTableCount == 7, "a question, five choices and an answer");

// The text is one of the five choices.
constexpr bool isChoice(std::size_t text) {
  return text >= kFirstChoice && text < kFirstChoice + kChoices;
}

// The longest text the editor's line input takes.
inline constexpr std::size_t kLongestTyped = 255;

// How many bytes of a text as the author types it: a choice's own mark at
// its front is the editor's, not typed.
std::size_t typedLength(std::string_view stored, std::size_t text);

// What the editor's save ends each line of a file with, and the byte it
// ends the file with.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr char kEndMarker = 0x1A;

// A set's files in the order of the family; nothing for a missing file.
using FamilyBytes = std::array<std::optional<std::string>, kFamilySize>;

// A set's base name: as given on the command line (the locale's character
// set) and as the editor holds it once it is typed (CP932).
struct SetName {
  std::string given;
  std::string typed;
};
// Nothing when the name has a character that CP932 lacks (the editor could
// not be given it).
std::optional<SetName> setNameFromArgument(std::string_view argument);

// The name of one file of the set, as given (for messages).
std::string shownFileName(const SetName& name, const FamilyFile& file);

// Where a run of the editor stops: the error number, the line of the step,
// the file of the family it concerns and the line in that file (1 for the
// first; 0 when it concerns the file as a whole).
struct EditorStop {
  int error = 0;
  std::uint16_t step = 0;
  std::size_t file = 0;  // index in kFamily
  std::size_t line = 0;
  FailureCause cause = FailureCause::None;
};

// The files as they are, each opened for reading as the load's read pass
// opens it (the same checks of the name, regular files only, the shared
// lock), all of them held until the last is read. A missing file is no
// failure; one that cannot be opened is the stop of the editor's open pass
// at that file, and the files after it are not read.
// What saves cut short left beside the set is told, not touched: a save
// cut short while its files took their names leaves them part old, part new,
// until the editor's next load (or an import) finishes it.
struct FamilyOnDisk {
  FamilyBytes files;
  std::optional<EditorStop> stop;
  InterruptedSave::State interrupted = InterruptedSave::State::None;
};
FamilyOnDisk readFamily(const SetName& name);

// The first step of the editor's open pass that would be refused for want
// of permission (a file that may not be written, a missing file whose
// directory may not be written), or nothing.
std::optional<EditorStop> openPassRefusal(const SetName& name, const FamilyBytes& files);

// Questions 1 to count as the set's tables hold them.
std::vector<QuestionTexts> questionsOf(QuestionSet& set, std::size_t count);

// What the editor's first load makes of the bytes: the run just after the
// base name was typed (the string space holding the base name and the
// eight names formed from it, nothing else), with the real load over the
// bytes in memory. A file missing is created by the load as the editor
// creates it.
struct LoadedSet {
  std::optional<EditorStop> stop;
  std::string count;                     // NO after the load
  std::vector<QuestionTexts> questions;  // 1 to the last the load read
};
LoadedSet replayFirstLoad(std::string_view typedBase, const FamilyBytes& files);

// The string space that first load needs: the most it holds at one moment
// (the charges of every value it makes, each n + 8 bytes, with the value
// being assigned counted twice, as the copy is made before the line read
// is let go). The load fails with error 82 exactly when this exceeds
// StringSpace::kCapacity. countLine is nothing when the count file holds no
// line (the load then sets "0").
std::size_t firstLoadSpace(std::size_t typedBaseLength, std::optional<std::string_view> countLine,
                           const std::vector<QuestionTexts>& questions);

// The eight files exactly as the editor's save writes the questions: a line
// each in every table file, the count (a blank and the number) in the
// count file, each file ending in the end marker.
FamilyBytes savedFamily(const std::vector<QuestionTexts>& questions);

}  // namespace quorle::tools
