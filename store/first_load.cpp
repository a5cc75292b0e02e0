#include "store/first_load.h"

#include <limits>

#include "runtime/error_numbers.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/file_name.h"
#include "store/editor_run.h"
#include "store/memory_file_system.h"

namespace quorle {
namespace {

// The file of the family whose load steps include the line, and which line
// of that file the step was reading (the question number for a table file).
LoadStop stopOfLoad(const Failure& failure, std::uint16_t step, float counter) {
  LoadStop stop{failure.number, step, familyIndex(kQuestionFile), 0, failure.cause};
  for (const FamilyFile& file : kFamily) {
    const auto& lines = file.load;
    if (step == lines.openAppend || step == lines.openRead) {
      stop.file = familyIndex(file);
      return stop;
    }
    if (step == lines.fill || (lines.endTest != 0 && step == lines.endTest)) {
      stop.file = familyIndex(file);
      stop.line = &file == &kCountFile ? 1 : static_cast<std::size_t>(counter);
      return stop;
    }
  }
  // A step of the question loop itself: the question file, at the question.
  stop.line = static_cast<std::size_t>(counter);
  return stop;
}

// The first load in a string space of the capacity given.
FirstLoad loadIn(std::size_t capacity, std::string_view typedBase, const FamilyBytes& files) {
  FirstLoad out;
  StringSpace::Scope space(capacity);
  {
    MemoryFileSystem fs;
    EditorRun editor(FamilyNames{}, fs);
    try {
      // The dialogue's steps before the load: the tables, the name as
      // typed, the eight names formed from it, each stored as a copy.
      editor.createTables();
      StringValue base(typedBase);
      for (const FamilyFile& file : kFamily)
        assignText(editor.names[familyIndex(file)], familyName(base, file));
      for (const FamilyFile& file : kFamily) {
        const std::size_t i = familyIndex(file);
        if (files[i]) fs.put(systemFileName(editor.names[i].view()), *files[i]);
      }
      try {
        editor.load();
      } catch (const Failure& f) {
        editor.files.closeAll();
        out.stop = stopOfLoad(f, editor.run.currentLine(), editor.counter);
      }
    } catch (const Failure& f) {
      // The name itself (longer than a value may be).
      out.stop = LoadStop{f.number, kFamily[0].load.openAppend, 0, 0, f.cause};
    }
    out.count = std::string(editor.set.NO.view());
    if (!out.stop) out.questions = editor.questions(static_cast<std::size_t>(editor.counter));
  }
  out.space = space.space().peak();
  return out;
}

}  // namespace

FirstLoad firstLoad(std::string_view typedBase, const FamilyBytes& files) {
  FirstLoad out = loadIn(StringSpace::kCapacity, typedBase, files);
  if (out.stop && out.stop->error == kErrorStringSpaceFull) {
    // How much it needs: the same run in a space it cannot fill. Its texts
    // are those of the files, already in memory.
    out.space = loadIn(std::numeric_limits<std::size_t>::max(), typedBase, files).space;
  }
  return out;
}

}  // namespace quorle
