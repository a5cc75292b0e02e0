#include "tools/set_reading.h"

#include <algorithm>

#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"

namespace quorle::tools {

std::optional<LoadedSet> readSetForShowing(const SetName& name) {
  const FamilyOnDisk disk = readFamily(name);
  const auto where = [&](const EditorStop& stop) {
    return shownFileName(name, kFamily[stop.file]) + ":" + std::to_string(stop.line) + ": ";
  };
  if (disk.stop) {
    put(stderr, where(*disk.stop) + "error: " +
                    fill(tr("cannot be read: {1}"), {stopDescription(*disk.stop)}) + "\n");
    return std::nullopt;
  }
  if (disk.interrupted == InterruptedSave::State::Interrupted) {
    put(stderr, shownFileName(name, kQuestionFile) + ":0: error: " +
                    tr("a save was cut short while its files took their names, so they are part "
                       "old, part new; opening the set in the editor (or an import) finishes it") +
                    "\n");
    return std::nullopt;
  }
  if (std::none_of(disk.files.begin(), disk.files.end(), [](const auto& f) { return f.has_value(); })) {
    complain(fill(tr("no question set {1} (none of its eight files exists)"),
                  {Display::localeText(name.given)}));
    return std::nullopt;
  }
  LoadedSet loaded = replayFirstLoad(name.typed, disk.files);
  if (loaded.stop) {
    put(stderr, where(*loaded.stop) + "error: " + stopDescription(*loaded.stop) + "\n");
    complain(fill(tr("\"quorle check {1}\" tells every problem of the set"),
                  {Display::localeText(name.given)}));
    return std::nullopt;
  }
  return loaded;
}

}  // namespace quorle::tools
