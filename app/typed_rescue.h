#pragma once
// After the run, in both windows' programs: the texts typed for a question
// that no save wrote, into a rescue file (dialogue/rescue_file.h), with the
// places and the locale of this process.

#include <optional>

#include "dialogue/editor_dialogue.h"
#include "dialogue/rescue_file.h"

// Nothing when there are none. Never throws: the end goes on whatever
// happens here.
std::optional<quorle::Rescue> rescueTypedTexts(const quorle::EditorDialogue& dialogue) noexcept;
