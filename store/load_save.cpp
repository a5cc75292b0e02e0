#include "store/load_save.h"

#include <string>

#include "runtime/encoding.h"
#include "runtime/number_text.h"
#include "runtime/real.h"
#include "runtime/string_table.h"

namespace quorle {
namespace {

constexpr int kFamilySize = 8;
constexpr int kCountFile = 8;
constexpr int kQuestionFile = 1;
constexpr long double kLastQuestion = QuestionSet::kHighestIndex;

// The save's progress texts.
const std::string& savingText() {
  static const std::string text = utf8ToCp932("保存中");
  return text;
}
const std::string& dotText() {
  static const std::string text = utf8ToCp932("･");
  return text;
}
constexpr std::string_view kDoneText = "!";

void print(Console& console, std::string_view text, PrintSeparator separator) {
  console.beginPrint();
  console.printText(text, separator);
  console.endPrint();
}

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
  auto tables = c.set.tables();

  // Open pass: creates the missing files; every file ends in one end marker.
  for (int i = 0; i < kFamilySize; ++i) {
    run.setCurrentLine(static_cast<std::uint16_t>(27 + i));
    files.openAppend(c.names[i].view(), i + 1);
    run.statementBoundary();
  }
  files.closeAll();
  run.statementBoundary();

  // Read pass.
  for (int i = 0; i < kFamilySize; ++i) {
    run.setCurrentLine(static_cast<std::uint16_t>(35 + i));
    files.openRead(c.names[i].view(), i + 1);
    run.statementBoundary();
  }

  // The count: the first line of its file, or "0".
  run.setCurrentLine(43);
  if (files.isAtEnd(kCountFile)) {
    assignText(c.set.NO, std::string_view("0"));
    run.statementBoundary();
  } else {
    run.statementBoundary();
    run.setCurrentLine(44);
    assignText(c.set.NO, files.readLine(kCountFile));
    run.statementBoundary();
  }

  // The questions, as many as the ".Q" file holds.
  for (;;) {
    run.setCurrentLine(45);
    if (files.isAtEnd(kQuestionFile)) {
      files.closeAll();
      run.statementBoundary();
      return;
    }
    run.statementBoundary();
    run.setCurrentLine(46);
    c.loadCounter = storeSingle(static_cast<Extended>(c.loadCounter) + 1.0L);
    run.statementBoundary();
    for (int t = 0; t < 7; ++t) {
      run.setCurrentLine(static_cast<std::uint16_t>(47 + t));
      // The file first, then the entry, then the line.
      files.checkReadable(t + 1);
      StringValue& entry = tableEntry(*tables[t], c.loadCounter);
      assignText(entry, files.readLine(t + 1));
      run.statementBoundary();
    }
    run.setCurrentLine(54);
    run.statementBoundary();
  }
}

void saveQuestionSet(StorageContext& c) {
  RunState& run = c.run;
  QuestionFiles& files = c.files;
  Console& console = c.console;
  auto tables = c.set.tables();
  ReplacementGuard guard(files);

  run.setCurrentLine(98);
  print(console, savingText(), PrintSeparator::Adjacent);
  run.statementBoundary();

  // Delete pass: each old file is checked as a deletion would check it, and
  // kept until the new one is complete.
  for (int i = 0; i < kFamilySize; ++i) {
    // ".A" and ".NO" share the last line.
    run.setCurrentLine(static_cast<std::uint16_t>(99 + (i < 6 ? i : 6)));
    print(console, dotText(), PrintSeparator::Adjacent);
    run.statementBoundary();
    files.checkReplaceable(c.names[i].view());
    run.statementBoundary();
  }

  // Create pass: a new, empty file for each, beside the old one.
  for (int i = 0; i < kFamilySize; ++i) {
    run.setCurrentLine(static_cast<std::uint16_t>(106 + i));
    print(console, dotText(), PrintSeparator::Adjacent);
    run.statementBoundary();
    files.openReplacement(c.names[i].view(), i + 1);
    run.statementBoundary();
  }

  run.setCurrentLine(114);
  c.loadCounter = 0;
  run.statementBoundary();
  print(console, dotText(), PrintSeparator::Adjacent);
  run.statementBoundary();

  // Questions 1 up to the first empty question text, at most 300.
  for (;;) {
    run.setCurrentLine(115);
    c.loadCounter = storeSingle(static_cast<Extended>(c.loadCounter) + 1.0L);
    run.statementBoundary();
    run.setCurrentLine(116);
    const bool past = c.loadCounter > kLastQuestion || tableEntry(c.set.Q, c.loadCounter).empty();
    run.statementBoundary();
    if (past) break;
    for (int t = 0; t < 7; ++t) {
      run.setCurrentLine(static_cast<std::uint16_t>(117 + t));
      files.writeLine(t + 1, tableEntry(*tables[t], c.loadCounter).view());
      run.statementBoundary();
    }
    run.setCurrentLine(124);
    run.statementBoundary();
  }

  run.setCurrentLine(125);
  assignText(c.set.NO, numberToText(static_cast<double>(c.loadCounter) - 1.0));
  run.statementBoundary();

  run.setCurrentLine(126);
  files.writeLine(kCountFile, c.set.NO.view());
  run.statementBoundary();
  print(console, kDoneText, PrintSeparator::EndOfLine);
  run.statementBoundary();

  // The new files take the old names only now, all eight complete.
  run.setCurrentLine(127);
  files.closeAndReplace();
  run.statementBoundary();
}

}  // namespace quorle
