#pragma once
// The import of one exchange format over arbitrary documents, into a set on
// disk (a directory of its own, on tmpfs where there is one): the first byte
// of an input picks how (replacing the three questions of a set, adding
// after them, or making a set that does not exist yet), the rest is the
// document, read as UTF-8.
//
// Whatever the document, the import must not crash or hang, and:
//   - a refusal changes nothing: the directory holds exactly the files it
//     held, byte for byte (a set that did not exist is not created);
//   - what it accepts is in the files exactly as the editor's save writes
//     those questions, and the editor's first load reads them back;
//   - exported again in the same format, the set imports to the same texts.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_dir.h"
#include "store/family.h"
#include "tools/exchange.h"
#include "tools/import_set.h"
#include "tools/set_files.h"

namespace quorle::fuzz {

inline std::map<std::string, std::string> directoryFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(fuzzDir()))
    files[entry.path().filename().string()] = readFile(entry.path().string());
  return files;
}

inline const std::vector<tools::QuestionTexts>& existingQuestions() {
  static const std::vector<tools::QuestionTexts> three = [] {
    std::vector<tools::QuestionTexts> q(3);
    for (std::size_t n = 0; n < 3; ++n) {
      q[n][0] = "Q" + std::to_string(n + 1);
      for (std::size_t c = 0; c < 5; ++c) q[n][1 + c] = tools::markedChoice("x", c);
      q[n][6] = std::to_string(n + 1);
    }
    return q;
  }();
  return three;
}

inline void initializeImportFuzz() {
  // A save flushes its files: on tmpfs that costs nothing.
  if (std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 0);
  enterFuzzDir();
}

inline int importOne(tools::Format format, const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int how = data[0] % 3;
  const std::string_view document(reinterpret_cast<const char*>(data) + 1, size - 1);
  const tools::ImportMode mode = how == 0   ? tools::ImportMode::Replace
                                 : how == 1 ? tools::ImportMode::Append
                                            : tools::ImportMode::New;

  const std::string base = inFuzzDir("FZ");
  for (const auto& entry : std::filesystem::directory_iterator(fuzzDir()))
    std::filesystem::remove(entry.path());
  if (mode != tools::ImportMode::New) {
    const tools::FamilyBytes bytes = savedFamily(existingQuestions());
    for (const FamilyFile& f : kFamily)
      writeFile(base + std::string(f.extension), *bytes[familyIndex(f)]);
  }
  const auto before = directoryFiles();

  const tools::SetName name{base, base};
  const tools::ImportOutcome outcome =
      tools::importSet(name, document, format, tools::Encoding::Utf8, mode, false);
  const auto after = directoryFiles();
  if (!outcome.written) {
    FUZZ_CHECK(!outcome.problems.empty() || !outcome.refusals.empty(),
               "nothing written, and nothing said why");
    FUZZ_CHECK(after == before, "a refused import changed the directory");
    return 0;
  }

  // Written as the save writes it, and read back by the load.
  const std::vector<tools::QuestionTexts> kept =
      mode == tools::ImportMode::Append ? existingQuestions() : std::vector<tools::QuestionTexts>();
  std::vector<tools::QuestionTexts> want = kept;
  const tools::ImportedTexts read = tools::importTexts(document, format, tools::Encoding::Utf8);
  FUZZ_CHECK(read.problems.empty(), "accepted with a problem of its texts");
  want.insert(want.end(), read.questions.begin(), read.questions.end());
  FUZZ_CHECK(outcome.questions == want, "the set written is not the set read");
  const tools::FamilyBytes saved = savedFamily(want);
  FUZZ_CHECK(after.size() == kFamilySize, "files beside the set after an import");
  tools::FamilyBytes onDisk;
  for (const FamilyFile& f : kFamily) {
    const std::string file = "FZ" + std::string(f.extension);
    const auto it = after.find(file);
    FUZZ_CHECK(it != after.end() && it->second == *saved[familyIndex(f)],
               file + " is not as the editor's save writes it: " + hexBytes(it == after.end() ? "" : it->second));
    onDisk[familyIndex(f)] = it->second;
  }
  const tools::LoadedSet loaded = quorle::firstLoad(base, onDisk);
  FUZZ_CHECK(!loaded.stop, "the editor cannot load what was imported: error " +
                               std::to_string(loaded.stop ? loaded.stop->error : 0));
  FUZZ_CHECK(loaded.questions == want, "the editor loads other texts than were imported");

  // Exported again, the same texts.
  tools::ExportSettings settings;
  settings.format = format;
  const std::vector<tools::QuestionTexts> added(want.begin() + static_cast<std::ptrdiff_t>(kept.size()),
                                                want.end());
  const tools::ExportResult exported = tools::exportQuestions(added, settings);
  FUZZ_CHECK(exported.problems.empty(),
             "an imported set cannot be exported in its format: " +
                 (exported.problems.empty() ? std::string() : exported.problems.front()));
  const tools::ImportedTexts again = tools::importTexts(exported.document, format, tools::Encoding::Utf8);
  FUZZ_CHECK(again.problems.empty() && again.questions == added,
             "exported and read again, the texts differ: " + hexBytes(exported.document));
  return 0;
}

}  // namespace quorle::fuzz
