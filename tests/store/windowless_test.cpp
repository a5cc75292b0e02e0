// A set loaded, edited and saved with nothing but the store and a bare run
// state, as a command-line tool does it: no window and no console. This
// program links the store and the runtime alone, so it would not build if
// loading or saving reached for either.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "store/save_progress.h"
#include "tests/store/store_test_util.h"

namespace quorle {
namespace {

using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Counts what a save tells, and shows nothing.
struct CountedProgress final : SaveProgress {
  void saveBegins() override { ++begun; }
  void stepBegins() override { ++steps; }
  void linesWritten() override { ++written; }
  int begun = 0, steps = 0, written = 0;
};

// One question per entry: its texts in the family's table order.
using Texts = std::vector<std::string>;

class WindowlessTest : public ::testing::Test {
 protected:
  WindowlessTest() : names(familyNames(dir.file("quiz"))) {
    for (StringTable* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
  }

  std::string path(const FamilyFile& file) const {
    return dir.file("quiz") + std::string(file.extension);
  }
  // The files as a save writes them: a line per question, the count line.
  void writeSet(const std::vector<Texts>& questions) {
    for (std::size_t t = 0; t < kTableCount; ++t) {
      std::string bytes;
      for (const Texts& q : questions) bytes += q[t] + "\r\n";
      writeBytes(path(*kTableFiles[t]), bytes + "\x1A");
    }
    writeBytes(path(kCountFile), " " + std::to_string(questions.size()) + "\r\n\x1A");
  }
  // A load or save in a run of its own; its exit status.
  int runStep(RunState& run, void (*step)(StorageContext&, SaveProgress&)) {
    run.setFileCloser(&files);
    StorageContext context{set, names, counter, files, run};
    return run.run([&] { step(context, progress); });
  }
  static void load(StorageContext& c, SaveProgress&) { loadQuestionSet(c); }
  static void save(StorageContext& c, SaveProgress& p) { saveQuestionSet(c, p); }

  StringSpace::Scope space;
  TempDir dir;
  QuestionSet set;
  FamilyNames names;
  float counter = 0;
  QuestionFiles files;
  CountedProgress progress;
};

TEST_F(WindowlessTest, LoadsEditsAndSavesASet) {
  const std::vector<Texts> two = {
      {"Q1", utf8ToCp932("①a"), utf8ToCp932("②b"), utf8ToCp932("③c"), utf8ToCp932("④d"),
       utf8ToCp932("⑤e"), "1"},
      {utf8ToCp932("なぞ"), "1", "2", "3", "4", "5", "2"},
  };
  writeSet(two);

  RunState loading;
  EXPECT_EQ(runStep(loading, load), 0);
  EXPECT_EQ(loading.endKind(), EndKind::Dialogue);
  EXPECT_EQ(set.NO.bytes(), " 2");
  EXPECT_EQ(tableEntry(set.Q, 2).bytes(), utf8ToCp932("なぞ"));
  EXPECT_EQ(tableEntry(set.S3, 1).bytes(), utf8ToCp932("③c"));

  // A third question, then the save.
  std::vector<Texts> three = two;
  three.push_back({"Q3", "a", "b", "c", "d", "e", "5"});
  auto tables = familyTables(set);
  for (std::size_t t = 0; t < kTableCount; ++t) assignText(tableEntry(*tables[t], 3), three[2][t]);
  RunState saving;
  EXPECT_EQ(runStep(saving, save), 0);
  EXPECT_EQ(saving.currentLine(), 127);
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.steps, 17);
  EXPECT_EQ(progress.written, 1);

  // On disk exactly what a save of the three writes.
  for (std::size_t t = 0; t < kTableCount; ++t) {
    std::string bytes;
    for (const Texts& q : three) bytes += q[t] + "\r\n";
    EXPECT_EQ(readBytes(path(*kTableFiles[t])), bytes + "\x1A") << kTableFiles[t]->extension;
  }
  EXPECT_EQ(readBytes(path(kCountFile)), " 3\r\n\x1A");
  EXPECT_EQ(test::snapshot(dir.path()).size(), kFamilySize);
}

// A failing load ends the run as in the editor, with its error number, line
// and exit status, and every file closed; only there is no one to show it.
TEST_F(WindowlessTest, AFailingLoadEndsWithItsErrorAndLine) {
  writeSet({{"Q1", "1", "2", "3", "4", "5", "1"}, {"Q2", "1", "2", "3", "4", "5", "2"}});
  writeBytes(path(*kTableFiles[1]), "only one\r\n\x1A");  // two lines short of three
  writeBytes(path(kQuestionFile), "Q1\r\nQ2\r\nQ3\r\n\x1A");

  RunState loading;
  EXPECT_EQ(runStep(loading, load), RunState::kExitFailure);
  EXPECT_EQ(loading.endKind(), EndKind::Failure);
  EXPECT_EQ(loading.errorNumber(), 54);
  EXPECT_EQ(loading.errorLine(), 48);
  // Closed: the files can be opened under the same numbers again.
  for (const FamilyFile& file : kFamily)
    EXPECT_NO_THROW(files.openRead(path(file), file.number)) << file.extension;
  files.closeAll();
}

}  // namespace
}  // namespace quorle
