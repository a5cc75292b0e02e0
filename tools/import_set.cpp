#include "tools/import_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/file_name.h"
#include "store/file_system.h"
#include "store/editor_run.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

constexpr std::size_t kMostQuestions = QuestionSet::kHighestIndex;

// Failures of a load that are about the texts, not about reaching the
// files: a set that fails so is still replaced whole.
bool failsOnTexts(int error) {
  return error == kErrorSubscript || error == kErrorStringTooLong || error == kErrorPastEnd ||
         error == kErrorStringSpaceFull;
}

// The editor's run on the set, with no window and a string space of its
// own (the set is all it holds).
struct WindowlessEditor {
  WindowlessEditor(const SetName& name, FileSystem& fs) : editor(familyNames(name.typed), fs) {}
  StringSpace::Scope space;  // first: outlives every value of the run
  EditorRun editor;
};

// A failure of the editor's load or save in the author's terms where it
// has them: the set open in quorle, or the editor's own report.
std::string loadFailure(const char* report, const Failure& f, const SetName& name, RunState& run) {
  if (f.cause == FailureCause::SetOpenElsewhere)
    return fill(tr("the set {1} is open in quorle: close it there, then import again"),
                {Display::localeText(name.given)});
  return fill(report, {stopDescription(EditorStop{f.number, run.currentLine(), 0, 0, f.cause})});
}

// What would keep the import from writing the set, as a dry run tells it
// and before a real one: the set open in quorle (the editor's hold taken
// and released at once), a folder or file of the set that may not be
// written, by its name and the system's reason. Nothing is created.
std::optional<std::string> writeRefusal(const SetName& name, FileSystem& fs) {
  WindowlessEditor run(name, fs);
  EditorRun& editor = run.editor;
  try {
    editor.files.holdSet(editor.names);
  } catch (const Failure& f) {
    if (f.cause == FailureCause::SetOpenElsewhere) return loadFailure("", f, name, editor.run);
  }
  editor.files.closeAll();
  const std::string question = systemFileName(editor.names[familyIndex(kQuestionFile)].view());
  const std::size_t slash = question.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : question.substr(0, slash + 1);
  // Its save makes new files in the folder, its load opens each file for
  // writing.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT)
    return fill(tr("cannot write in the folder {1}: {2}"),
                {Display::localeText(folder), std::strerror(errno)});
  for (const FamilyFile& file : kFamily) {
    const std::string onDisk = systemFileName(editor.names[familyIndex(file)].view());
    struct stat info;
    if (fs.lstat(onDisk, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::faccessat(AT_FDCWD, onDisk.c_str(), W_OK, AT_EACCESS) != 0)
      return fill(tr("cannot write {1}: {2}"),
                  {shownFileName(name, file), std::strerror(errno)});
  }
  return std::nullopt;
}

// The files of the set that do not exist (lstat finds nothing by the name).
std::vector<std::string> missingFiles(FileSystem& fs, const FamilyNames& names) {
  std::vector<std::string> missing;
  for (const StringValue& n : names) {
    std::string onDisk = systemFileName(n.view());
    struct stat info;
    if (fs.lstat(onDisk, &info) != 0 && errno == ENOENT) missing.push_back(std::move(onDisk));
  }
  return missing;
}

// Takes away what the editor's load made of the names that were missing
// before it: a file of our own that holds its end marker alone, as the
// load's open pass creates it, or nothing at all (the marker could not be
// written: the disk is full). Anything else under such a name (another's
// file, one that holds more) is left as it is. The question file goes last.
void removeCreatedFiles(FileSystem& fs, const std::vector<std::string>& created) {
  for (auto name = created.rbegin(); name != created.rend(); ++name) {
    struct stat info;
    if (fs.lstat(*name, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 1 ||
        info.st_nlink != 1 || info.st_uid != fs.effectiveUid())
      continue;
    bool asCreated = info.st_size == 0;
    if (!asCreated) {
      const int fd = fs.open(*name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
      if (fd < 0) continue;
      char byte = 0;
      asCreated = fs.pread(fd, &byte, 1, 0) == 1 && byte == kEndMarker;
      fs.close(fd);
    }
    if (asCreated) fs.unlink(*name);
  }
}

// The set loaded and saved with the questions, as the editor loads and
// saves: first its own load of the files as they are now, which must find
// them as they were when they were checked (seen; a set being replaced may
// be anything that is no refusal of its files), then its save. A refusal,
// or nothing.
std::optional<std::string> writeFiles(EditorRun& editor, const SetName& name,
                                      const LoadedSet& seen,
                                      const std::vector<QuestionTexts>& questions,
                                      ImportMode mode) {
  RunState& run = editor.run;
  QuestionFiles& files = editor.files;
  QuestionSet& set = editor.set;
  float& counter = editor.counter;
  try {
    editor.createTables();
    try {
      editor.load();
      if (mode != ImportMode::Replace) {
        const std::size_t count = static_cast<std::size_t>(counter);
        if (seen.stop || editor.questions(count) != seen.questions || set.NO.view() != seen.count)
          return tr("the set changed while it was being imported");
      }
    } catch (const Failure& f) {
      files.closeAll();
      if (mode != ImportMode::Replace || !failsOnTexts(f.number))
        return loadFailure(tr("the editor's load of the set fails ({1})"), f, name, run);
    }

    // The entries the load filled (and those it was filling when it
    // stopped) go, but for the questions kept; the new ones follow.
    const auto tables = familyTables(set);
    const std::size_t keep = mode == ImportMode::Append ? seen.questions.size() : 0;
    const std::size_t filled = std::min<std::size_t>(static_cast<std::size_t>(counter), kMostQuestions);
    for (std::size_t n = keep + 1; n <= filled; ++n)
      for (StringTable* table : tables) tableEntry(*table, static_cast<double>(n)) = StringValue();
    set.NO = StringValue();
    for (std::size_t n = keep + 1; n <= questions.size(); ++n)
      for (std::size_t t = 0; t < kTableCount; ++t)
        assignText(tableEntry(*tables[t], static_cast<double>(n)), questions[n - 1][t]);

    editor.save();
  } catch (const Failure& f) {
    return loadFailure(tr("the save failed ({1}); the set is as it was"), f, name, run);
  }
  return std::nullopt;
}

std::optional<std::string> writeThroughEditor(const SetName& name, const LoadedSet& seen,
                                              const std::vector<QuestionTexts>& questions,
                                              ImportMode mode, FileSystem& fs) {
  WindowlessEditor run(name, fs);
  // A set that did not exist before the import does not after a refusal:
  // what its load created goes again (the set still held meanwhile).
  const std::vector<std::string> missing = missingFiles(fs, run.editor.names);
  std::optional<std::string> refused = writeFiles(run.editor, name, seen, questions, mode);
  if (refused) removeCreatedFiles(fs, missing);
  return refused;
}

// A save of the set cut short while its files took their names, finished as
// the editor's load finishes it (that load's first step does): what follows
// sees the set whole. A refusal, or nothing.
std::optional<std::string> finishInterruptedSave(const SetName& name, FileSystem& fs) {
  WindowlessEditor run(name, fs);
  EditorRun& editor = run.editor;
  try {
    editor.createTables();
    editor.load();
  } catch (const Failure& f) {
    editor.files.closeAll();
    // Past its first step the save is finished; what the texts hold is for
    // the checks that follow.
    const std::uint16_t step = editor.run.currentLine();
    if (step == kFamily[0].load.openAppend || !failsOnTexts(f.number))
      return loadFailure(tr("the editor's load of the set fails ({1})"), f, name, editor.run);
  }
  return std::nullopt;
}

}  // namespace

ImportOutcome importSet(const SetName& name, std::string_view input, Format format,
                        Encoding encoding, ImportMode mode, bool dryRun, FileSystem& fs,
                        const ReadSettings& settings) {
  ImportOutcome out;
  ImportedTexts imported = importTexts(input, format, encoding, settings);
  out.problems = std::move(imported.problems);
  out.warnings = std::move(imported.warnings);
  out.imported = imported.questions.size();
  // An input without a question (an empty file, a header alone, what a
  // failed export leaves) is no set: it never empties one.
  if (out.problems.empty() && imported.questions.empty()) {
    out.refusals.push_back(tr("the input holds no question"));
    return out;
  }

  FamilyOnDisk disk = readFamily(name);
  // An input with problems writes nothing, and leaves such a save as it is.
  if (!disk.stop && disk.interrupted == InterruptedSave::State::Interrupted &&
      out.problems.empty()) {
    if (dryRun) {
      out.refusals.push_back(tr("a save of the set was cut short while its files took their "
                                "names; an import without --dry-run, or the editor, finishes it"));
      return out;
    }
    if (auto refused = finishInterruptedSave(name, fs)) {
      out.refusals.push_back(std::move(*refused));
      return out;
    }
    disk = readFamily(name);
  }
  if (disk.stop) {
    out.refusals.push_back(fill(tr("{1} cannot be read: {2}"),
                                {shownFileName(name, kFamily[disk.stop->file]),
                                 stopDescription(*disk.stop)}));
    return out;
  }
  // What the set holds matters unless it is replaced whatever it holds.
  const LoadedSet existing =
      mode == ImportMode::Replace ? LoadedSet() : firstLoad(name.typed, disk.files);
  const bool holdsQuestions = existing.stop || !existing.questions.empty();
  const std::string shownName = Display::localeText(name.given);

  if (mode == ImportMode::New && holdsQuestions) {
    out.refusals.push_back(
        existing.stop
            ? fill(tr("the set {1} exists (it does not load: {2}); --replace replaces it"),
                   {shownName, stopDescription(*existing.stop)})
            : fill(tr("the set {1} holds {2} questions; --replace replaces them, --append adds "
                      "after them"),
                   {shownName, std::to_string(existing.questions.size())}));
  }
  std::size_t kept = 0;
  if (mode == ImportMode::Append) {
    if (existing.stop) {
      out.refusals.push_back(fill(tr("the set {1} does not load ({2}): nothing can be added to it"),
                                  {shownName, stopDescription(*existing.stop)}));
    } else {
      const auto empty = std::find_if(existing.questions.begin(), existing.questions.end(),
                                      [](const QuestionTexts& q) { return q[kQuestionText].empty(); });
      if (empty != existing.questions.end()) {
        out.refusals.push_back(fill(
            tr("question {1} of the set {2} has an empty question text: the editor's save drops "
               "it and everything after it, the new questions too (quorle check tells more)"),
            {std::to_string(empty - existing.questions.begin() + 1), shownName}));
      }
      kept = existing.questions.size();
    }
  }

  // The set as it would be.
  if (kept > 0) out.questions = existing.questions;
  out.questions.insert(out.questions.end(), imported.questions.begin(), imported.questions.end());
  if (out.questions.size() > kMostQuestions) {
    const std::size_t first = kMostQuestions - std::min(kept, kMostQuestions);
    const std::size_t line = first < imported.lines.size() ? imported.lines[first] : 0;
    out.problems.push_back(
        {line, 0,
         kept > 0 ? fill(tr("question {1} of the set: a set holds at most 300 questions (it has "
                            "{2} already)"),
                         {std::to_string(kMostQuestions + 1), std::to_string(kept)})
                  : fill(tr("question {1}: a set holds at most 300 questions"),
                         {std::to_string(kMostQuestions + 1)})});
  }

  // What the editor's first load makes of the files as they would be.
  if (out.problems.empty() && out.refusals.empty()) {
    const FamilyBytes bytes = savedFamily(out.questions);
    const LoadedSet after = firstLoad(name.typed, bytes);
    out.space = after.space;
    if (after.stop) {
      const std::size_t need = after.space;
      const std::size_t n = after.stop->line;  // the question it stops at
      const std::size_t line =
          n > kept && n - kept - 1 < imported.lines.size() ? imported.lines[n - kept - 1] : 0;
      const std::size_t capacity = StringSpace::kCapacity;
      if (after.stop->error == kErrorStringSpaceFull && need > capacity) {
        out.problems.push_back(
            {line, 0,
             fill(tr("the set would not fit in the editor's string space: its first load needs {1} "
                     "of {2} bytes, {3} too many ({4} at question {5})"),
                  {grouped(need), grouped(capacity), grouped(need - capacity),
                   editorStops(*after.stop), std::to_string(n)})});
      } else {
        out.problems.push_back(
            {line, 0,
             fill(tr("the editor could not load the set: {1}"), {stopDescription(*after.stop)})});
      }
    }
  }
  sortByPlace(out.problems);
  if (!out.problems.empty() || !out.refusals.empty()) return out;
  if (auto refused = writeRefusal(name, fs)) {
    out.refusals.push_back(std::move(*refused));
    return out;
  }
  if (dryRun) return out;

  if (auto refused = writeThroughEditor(name, existing, out.questions, mode, fs)) {
    out.refusals.push_back(std::move(*refused));
    return out;
  }
  out.written = true;
  return out;
}

}  // namespace quorle::tools
