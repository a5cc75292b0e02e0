#pragma once
// A set read for showing or exporting it: read as the editor's first load
// reads it, or a message why it cannot be.

#include <optional>
#include <string>

#include "tools/set_files.h"

namespace quorle::tools {

// The set as the load reads it; nothing (and the reason on the standard
// error) when the files cannot be read, the load would stop, or none of the
// eight files exists.
std::optional<LoadedSet> readSetForShowing(const SetName& name);

}  // namespace quorle::tools
