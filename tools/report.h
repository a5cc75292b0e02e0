#pragma once
// The texts the tools say about the editor's errors and stops.

#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/failure.h"
#include "tools/set_files.h"

namespace quorle::tools {

// What the error number means, briefly ("file not found").
std::string errorMeaning(int error);
// Why, where the failure says it; empty for none.
std::string causeMeaning(FailureCause cause);
// "the editor stops with error 54 at step [50]".
std::string editorStops(const EditorStop& stop);
// The whole of an editor's stop that has no text of its own: the meaning,
// the cause and where the editor stops.
std::string stopDescription(const EditorStop& stop);

// The name of a text of a question: "the question", "choice 3", "the answer".
std::string textName(std::size_t text);

// Writes the bytes to the stream (standard output or error).
void put(std::FILE* stream, std::string_view text);

// "quorle: " and the message, a line on the standard error.
void complain(std::string_view message);

}  // namespace quorle::tools
