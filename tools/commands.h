#pragma once
// The four tools, each given its parsed arguments; each returns its exit
// status (tools/tools.h).

#include <optional>
#include <string>
#include <vector>

#include "tools/exchange.h"
#include "tools/import_set.h"
#include "tools/set_files.h"

namespace quorle::tools {

int runCheck(const std::vector<SetName>& names, bool quiet);

int runList(const SetName& name, const std::vector<std::size_t>& numbers, bool brief);

// Standard output when output is nothing.
int runExport(const SetName& name, const ExportSettings& settings,
              const std::optional<std::string>& output);

// inputName "-" reads the standard input.
int runImport(const SetName& name, const std::string& inputName, Format format, Encoding encoding,
              ImportMode mode, bool dryRun, const ReadSettings& settings = {});

}  // namespace quorle::tools
