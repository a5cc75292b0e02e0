#pragma once
// What the editor's first load of a set makes of the bytes of its files,
// asked without a window and without touching a disk: the questions, the
// count, where it stops, and how much of the string space it needs.
//
// The run is the editor's own (EditorRun): the seven tables created, the
// base name as typed and the eight names formed from it as the dialogue
// forms them, then its load over the bytes held in memory. Nothing here counts the
// space by hand: the values charge a space of their own as they charge the
// editor's, so the figure is the editor's to the byte.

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
#include "store/question_set.h"
#include "store/question_texts.h"

namespace quorle {

// Where a run of the editor stops: the error number, the line of the step,
// the file of the family it concerns (index in kFamily) and the line in
// that file (1 for the first; 0 when it concerns the file as a whole).
struct LoadStop {
  int error = 0;
  std::uint16_t step = 0;
  std::size_t file = 0;
  std::size_t line = 0;
  FailureCause cause = FailureCause::None;
};

struct FirstLoad {
  std::optional<LoadStop> stop;
  std::string count;                     // NO after the load
  std::vector<QuestionTexts> questions;  // 1 to the last the load read; none when it stops
  // The bytes of the string space the load needs: the most its values
  // (the base name, the eight names, the count, every text, 8 bytes each
  // besides) and the value being made came to at one moment. The editor's
  // load stops with error 82 exactly when this passes StringSpace::kCapacity.
  // When it stops so, the figure is that of the whole load, counted on past
  // the stop as if the space were larger (up to where the load stops for
  // another reason, if it does); when it stops otherwise, that of the load
  // up to its stop.
  std::size_t space = 0;
};

// The editor's first load of a set whose files hold these bytes: the run
// just after the base name was typed. A file missing is created by the load
// as the editor creates it. A name that cannot be formed (longer than a
// value may be) stops the run at the load's first step.
FirstLoad firstLoad(std::string_view typedBase, const FamilyBytes& files);

}  // namespace quorle
