#pragma once
// quorle import: a document of an exchange format into a set, through the
// editor's own load and save.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_system.h"
#include "tools/exchange.h"
#include "tools/set_files.h"

namespace quorle::tools {

enum class ImportMode {
  New,      // only into a set that holds no question yet (or does not exist)
  Replace,  // the set's questions replaced
  Append,   // added after the set's last question
};

struct ImportOutcome {
  // Problems of the input, by their place (line 0: of the set as a whole).
  std::vector<Located> problems;
  // What the reader changed or left out of the input (ImportedTexts).
  std::vector<Located> warnings;
  // Refusals that concern the set rather than the input (it holds
  // questions, it does not load, it changed meanwhile, the save failed).
  std::vector<std::string> refusals;
  // The whole set as it is (or, with a dry run, would be) written.
  std::vector<QuestionTexts> questions;
  std::size_t imported = 0;  // the questions the input gave
  // The bytes of the string space that the editor's first load of the set
  // as written needs (once the input has no problem and the set no refusal).
  std::size_t space = 0;
  bool written = false;
};

// Every text checked and the set as it would be checked against the
// editor's load before anything is written; on any problem nothing is
// written and no file created. Otherwise the set is loaded and saved as the
// editor loads and saves it (its locks, its crash-safe replacement), unless
// dryRun. A set that did not exist before an import that fails or is
// refused does not exist after it. The files go through fs (a test's faults).
ImportOutcome importSet(const SetName& name, std::string_view input, Format format,
                        Encoding encoding, ImportMode mode, bool dryRun,
                        FileSystem& fs = realFileSystem(), const ReadSettings& settings = {});

}  // namespace quorle::tools
