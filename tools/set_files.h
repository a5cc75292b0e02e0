#pragma once
// A question set as the tools see it: its name, and its files' bytes read
// without changing anything. What the editor's first load makes of bytes
// is the store's to say (store/first_load.h).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"
#include "store/family.h"
#include "store/family_bytes.h"
#include "store/first_load.h"
#include "store/interrupted_save.h"
#include "store/question_texts.h"

namespace quorle::tools {

// What a question is (its texts, kQuestionText to kAnswerText, and the
// marks): store/question_texts.h; the files' bytes in memory, written and
// read: store/family_bytes.h.
using QuestionTexts = quorle::QuestionTexts;

// The longest text the editor's line input takes.
inline constexpr std::size_t kLongestTyped = 255;

// How many bytes of a text as the author types it: a choice's own mark at
// its front is the editor's, not typed.
std::size_t typedLength(std::string_view stored, std::size_t text);

// A set's files in the order of the family; nothing for a missing file.
using FamilyBytes = quorle::FamilyBytes;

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
using EditorStop = quorle::LoadStop;

// What the editor's first load makes of a set's bytes (firstLoad).
using LoadedSet = quorle::FirstLoad;

// The files as they are, each opened for reading as the load's read pass
// opens it (the same checks of the name, regular files only, the shared
// lock), all of them held until the last is read, and read again when a save
// came between (store/set_identity.h). A missing file is no
// failure; one that cannot be opened is the stop of the editor's open pass
// at that file, and the files after it are not read.
// What saves cut short left beside the set is told, not touched: a save
// cut short while its files took their names leaves them part old, part new,
// until the editor's next load (or an import) finishes it.
struct FamilyOnDisk {
  FamilyBytes files;
  std::optional<EditorStop> stop;
  InterruptedSave::State interrupted = InterruptedSave::State::None;
  // Files of another user's under the names of the set's saves, left alone.
  std::size_t foreign = 0;
};
FamilyOnDisk readFamily(const SetName& name);

// The first step of the editor's open pass that would be refused for want
// of permission (a file that may not be written, a missing file whose
// directory may not be written), or nothing.
std::optional<EditorStop> openPassRefusal(const SetName& name, const FamilyBytes& files);

}  // namespace quorle::tools
