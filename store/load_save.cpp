#include "store/load_save.h"

#include "runtime/number_text.h"
#include "runtime/real.h"
#include "runtime/string_table.h"

namespace quorle {
namespace {

constexpr long double kLastQuestion = QuestionSet::kHighestIndex;

// Removes the new files of a save that stops before its last step (a
// failure, a break, the window closed): the old files stay as they were.
class ReplacementGuard {
 public:
  explicit ReplacementGuard(QuestionFiles& files) : files_(files) {}
  ~ReplacementGuard() { files_.abandonReplacements(); }
  ReplacementGuard(const ReplacementGuard&) = delete;
  ReplacementGuard& operator=(const ReplacementGuard&) = delete;

 private:
  QuestionFiles& files_;
};

}  // namespace

void loadQuestionSet(StorageContext& c) {
  RunState& run = c.run;
  QuestionFiles& files = c.files;
  const auto tables = familyTables(c.set);
  const auto& steps = kSetSteps.load;

  // Open pass: creates the missing files; every file ends in one end marker.
  // Its first step holds the set (and finishes a save that was cut short).
  for (const FamilyFile& file : kFamily) {
    run.setCurrentLine(file.load.openAppend);
    if (&file == &kFamily.front()) files.openSet(c.names);
    files.openAppend(c.names[familyIndex(file)].view(), file.number);
    run.statementBoundary();
  }
  files.closeAll();
  run.statementBoundary();

  // Read pass.
  for (const FamilyFile& file : kFamily) {
    run.setCurrentLine(file.load.openRead);
    files.openRead(c.names[familyIndex(file)].view(), file.number);
    run.statementBoundary();
  }

  // The count: the first line of its file, or "0".
  run.setCurrentLine(kCountFile.load.endTest);
  if (files.isAtEnd(kCountFile.number)) {
    assignText(c.set.NO, std::string_view("0"));
    run.statementBoundary();
  } else {
    run.statementBoundary();
    run.setCurrentLine(kCountFile.load.fill);
    files.readLineInto(kCountFile.number, c.set.NO);
    run.statementBoundary();
  }

  // The questions, as many as the question file holds.
  for (;;) {
    run.setCurrentLine(steps.questionEnd);
    if (files.isAtEnd(kQuestionFile.number)) {
      files.closeAll();
      run.statementBoundary();
      return;
    }
    run.statementBoundary();
    run.setCurrentLine(steps.counter);
    c.loadCounter = storeSingle(static_cast<Extended>(c.loadCounter) + 1.0L);
    run.statementBoundary();
    for (std::size_t t = 0; t < kTableCount; ++t) {
      const FamilyFile& file = *kTableFiles[t];
      run.setCurrentLine(file.load.fill);
      // The file first, then the entry, then the line.
      files.checkReadable(file.number);
      StringValue& entry = tableEntry(*tables[t], c.loadCounter);
      files.readLineInto(file.number, entry);
      run.statementBoundary();
    }
    run.setCurrentLine(steps.nextQuestion);
    run.statementBoundary();
  }
}

void saveQuestionSet(StorageContext& c, SaveProgress& progress) {
  RunState& run = c.run;
  QuestionFiles& files = c.files;
  const auto tables = familyTables(c.set);
  const auto& steps = kSetSteps.save;
  ReplacementGuard guard(files);

  run.setCurrentLine(steps.begin);
  progress.saveBegins();
  run.statementBoundary();

  // Check pass: each old file is checked as a deletion would check it, and
  // as the next load will open it. Its first step makes sure the set is
  // still held.
  for (const FamilyFile& file : kFamily) {
    run.setCurrentLine(file.save.check);
    progress.stepBegins();
    run.statementBoundary();
    if (&file == &kFamily.front()) files.holdSet(c.names);
    files.checkReplaceable(c.names[familyIndex(file)].view());
    run.statementBoundary();
  }

  // Create pass: a new, empty file for each, beside the old one.
  for (const FamilyFile& file : kFamily) {
    run.setCurrentLine(file.save.create);
    progress.stepBegins();
    run.statementBoundary();
    files.openReplacement(c.names[familyIndex(file)].view(), file.number);
    run.statementBoundary();
  }

  run.setCurrentLine(steps.counterReset);
  c.loadCounter = 0;
  run.statementBoundary();
  progress.stepBegins();
  run.statementBoundary();

  // Questions 1 up to the first empty question text, at most 300.
  for (;;) {
    run.setCurrentLine(steps.counter);
    c.loadCounter = storeSingle(static_cast<Extended>(c.loadCounter) + 1.0L);
    run.statementBoundary();
    run.setCurrentLine(steps.questionEnd);
    const bool past = c.loadCounter > kLastQuestion ||
                      tableEntry(c.set.*(kQuestionFile.table), c.loadCounter).empty();
    run.statementBoundary();
    if (past) break;
    for (std::size_t t = 0; t < kTableCount; ++t) {
      const FamilyFile& file = *kTableFiles[t];
      run.setCurrentLine(file.save.write);
      files.writeLine(file.number, tableEntry(*tables[t], c.loadCounter).view());
      run.statementBoundary();
    }
    run.setCurrentLine(steps.nextQuestion);
    run.statementBoundary();
  }

  run.setCurrentLine(steps.countText);
  assignText(c.set.NO, numberToText(static_cast<double>(c.loadCounter) - 1.0));
  run.statementBoundary();

  run.setCurrentLine(kCountFile.save.write);
  files.writeLine(kCountFile.number, c.set.NO.view());
  run.statementBoundary();
  // The new set safe on disk before "!" tells that the save is done: all
  // that can still fail, fails here, the old set whole.
  files.prepareReplacement();
  progress.linesWritten();
  run.statementBoundary();

  // The new files take the old names only now, all complete; nothing of
  // this is reported (what cannot be done now, the next load does).
  run.setCurrentLine(steps.replace);
  files.closeAndReplace();
  progress.filesReplaced();
  run.statementBoundary();
}

}  // namespace quorle
