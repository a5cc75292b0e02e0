#include "tools/set_reading.h"

#include <algorithm>

#include "tools/check.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"

namespace quorle::tools {

std::optional<LoadedSet> readSetForShowing(const SetName& name) {
  const FamilyOnDisk disk = readFamily(name);
  const auto error = [&](std::size_t file, std::size_t line, std::string text) {
    put(stderr, findingLine(name, Finding{file, line, true, std::move(text)}));
  };
  if (disk.stop) {
    error(disk.stop->file, disk.stop->line,
          fill(tr("cannot be read: {1}"), {stopDescription(*disk.stop)}));
    return std::nullopt;
  }
  if (disk.interrupted == InterruptedSave::State::Interrupted) {
    error(familyIndex(kQuestionFile), 0,
          tr("a save was cut short while its files took their names, so they are part old, part "
             "new; opening the set in the editor (or an import) finishes it"));
    return std::nullopt;
  }
  if (std::none_of(disk.files.begin(), disk.files.end(), [](const auto& f) { return f.has_value(); })) {
    complain(fill(tr("no question set {1} (none of its eight files exists)"),
                  {Display::localeText(name.given)}));
    return std::nullopt;
  }
  LoadedSet loaded = firstLoad(name.typed, disk.files);
  if (loaded.stop) {
    error(loaded.stop->file, loaded.stop->line, stopDescription(*loaded.stop));
    complain(fill(tr("\"quorle check {1}\" tells every problem of the set"),
                  {Display::localeText(name.given)}));
    return std::nullopt;
  }
  return loaded;
}

}  // namespace quorle::tools
