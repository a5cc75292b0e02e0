#include "store/editor_run.h"

#include <string>
#include <utility>

#include "runtime/string_table.h"
#include "runtime/string_value.h"

namespace quorle {
namespace {

struct NoProgress final : SaveProgress {
  void saveBegins() override {}
  void stepBegins() override {}
  void linesWritten() override {}
};

}  // namespace

EditorRun::EditorRun(FamilyNames given, FileSystem& fs, RunState* runState)
    : names(std::move(given)),
      ownFiles_(std::in_place, fs),
      ownRun_(runState ? std::nullopt : std::make_optional<RunState>()),
      files(*ownFiles_),
      run(runState ? *runState : *ownRun_) {}

EditorRun::EditorRun(QuestionFiles& givenFiles, RunState& givenRun)
    : files(givenFiles), run(givenRun) {}

void EditorRun::createTables() {
  for (StringTable* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
}

void EditorRun::save() {
  NoProgress progress;
  save(progress);
}

std::vector<QuestionTexts> EditorRun::questions(std::size_t count) {
  std::vector<QuestionTexts> out(count);
  const auto tables = familyTables(set);
  for (std::size_t n = 1; n <= count; ++n)
    for (std::size_t t = 0; t < kTableCount; ++t)
      out[n - 1][t] = std::string(tableEntry(*tables[t], static_cast<double>(n)).view());
  return out;
}

}  // namespace quorle
