// Export and import over a set's real files: the round trip in every format,
// what an import writes, and every refusal leaving the files as they were.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "tests/store/faulty_file_system.h"
#include "tests/tools/tools_test_util.h"
#include "tools/exchange.h"
#include "tools/import_set.h"
#include "tools/set_reading.h"

namespace quorle::tools {
namespace {

using quorle::test::snapshot;
using test::familyFiles;
using test::nameOf;
using test::TempDir;
using test::typed;
using test::writeSaved;

// Exactly n bytes of CP932 when typed (UTF-8 in, Japanese and ASCII mixed).
std::string bytesLong(std::size_t n) {
  // Each pass adds one two-byte character and, while room is left, a one-byte comma, so 255 comes
  // out as 85 groups of three bytes. The count follows the CP932 length and not the size of the
  // UTF-8 string, which is larger.
  std::string utf8;
  std::size_t cp932 = 0;
  while (cp932 + 2 <= n) {
    utf8 += cp932 % 3 == 0 ? "な" : "ぞ";
    cp932 += 2;
    if (cp932 < n) {
      utf8 += ',';
      ++cp932;
    }
  }
  // One byte is still owed when n is one more than a multiple of three: for 4, the loop stops at 3
  // because two more bytes would overshoot, and the colon fills the gap.
  if (cp932 < n) utf8 += ':';
  return utf8;
}

// Texts every format can hold.
std::vector<QuestionTexts> sharedSet() {
  // typed puts the editor's mark before each choice, so the first one is stored as ①①x. An import
  // that took off or added one mark too many would change these bytes.
  QuestionTexts ownMark = typed("自分の印", {"①x", "②y", "z", "w", "⑤⑤v"}, "3");
  // The 255 bytes are counted before typed adds its mark, which takes two more in CP932, so each
  // choice is stored with 257 while the question has exactly 255.
  const std::string l = bytesLong(255);
  return {
      typed("なぞなぞ、\"一\"問目: 上は大水、下は大火事", {"風呂", "火山,噴火", "\"雨\"", "雷:かみなり", "台風"},
            "1"),
      typed(l, {l, l, l, l, l}, "5"),
      ownMark,
      typed("~=#{}\\: ソ表能", {"a\\b", "{c}", "=d", "~e", "#f"}, "2"),
  };
}

// And what only the table formats and JSON can hold: an answer that is a
// text, full-width digits, blanks at the ends.
std::vector<QuestionTexts> textAnswerSet() {
  // Built on the shared set, so the formats that hold more are also tested with everything the
  // others are.
  std::vector<QuestionTexts> set = sharedSet();
  set.push_back(typed(" 空白 ", {" a", "b ", "c", "d", "e"}, "２"));
  set.push_back(typed("longest answer", {"a", "b", "c", "d", "e"}, bytesLong(255)));
  return set;
}

struct RoundTripCase {
  Format format;
  Encoding encoding;
  bool byteOrderMark;
  // Chooses textAnswerSet over sharedSet; it must stay false for a format that does not give such
  // answers back byte for byte.
  bool textAnswers;

  // "CsvUtf8Bom": the test's name, and what GoogleTest prints of the case.
  std::string name() const {
    return std::string(formatName(format)) + (encoding == Encoding::Cp932 ? "Cp932" : "Utf8") +
           (byteOrderMark ? "Bom" : "");
  }
  friend void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name(); }
};

class SetRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  TempDir dir;
  std::string base = dir.file("quiz");
};

// The import replaces the very files the export was read from, so any text lost or altered on the
// way shows as a byte difference in one of them.
TEST_P(SetRoundTrip, ExportThenImportReplaceLeavesEveryFileAsItWas) {
  const RoundTripCase& c = GetParam();
  const SetName name = nameOf(base);
  writeSaved(base, c.textAnswers ? textAnswerSet() : sharedSet());
  const auto before = familyFiles(base);

  // Read through the tools' own reader and not taken from the list above, so the reading is part
  // of the round trip too.
  const std::optional<LoadedSet> loaded = readSetForShowing(name);
  ASSERT_TRUE(loaded);
  ExportSettings settings;
  settings.format = c.format;
  settings.encoding = c.encoding;
  settings.byteOrderMark = c.byteOrderMark;
  const ExportResult exported = exportQuestions(loaded->questions, settings);
  // front() is evaluated only when the assertion fails, and then the list has an entry.
  ASSERT_TRUE(exported.problems.empty()) << exported.problems.front();

  const ImportOutcome imported =
      importSet(name, exported.document, c.format, c.encoding, ImportMode::Replace, false);
  ASSERT_TRUE(imported.problems.empty()) << imported.problems.front().message;
  ASSERT_TRUE(imported.refusals.empty()) << imported.refusals.front();
  EXPECT_TRUE(imported.written);
  EXPECT_EQ(familyFiles(base), before);
  // Seven files of texts and the count file make eight.
  EXPECT_EQ(snapshot(dir.path()).size(), 8u);  // no file left beside them
}

// Every format of the table both ways, in UTF-8 with and without a
// byte-order mark and in CP932 where it has an encoding to choose; the
// texts of answers where it keeps them.
std::vector<RoundTripCase> roundTripCases() {
  std::vector<RoundTripCase> out;
  for (const FormatRow& row : formatTable()) {
    if (!row.read || !row.write) continue;
    const bool textAnswers = !row.choiceAnswer;
    out.push_back({row.format, Encoding::Utf8, false, textAnswers});
    if (row.bytes == FormatRow::Bytes::Binary) continue;
    out.push_back({row.format, Encoding::Utf8, true, textAnswers});
    if (row.bytes == FormatRow::Bytes::Text) out.push_back({row.format, Encoding::Cp932, false, textAnswers});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Formats, SetRoundTrip, ::testing::ValuesIn(roundTripCases()),
    [](const auto& info) { return info.param.name(); });

// CP932 gives some characters two or three codes (NEC's row 13, the
// NEC-selected IBM and the IBM extensions); a document in CP932 gives each
// text back with its own codes.
TEST(RoundTripLimits, ADocumentInCp932KeepsEachCharactersOwnCode) {
  // ∵ as 81E6, 879A and FA5B; 纊 as ED40 and FA5C; ￢ as 81CA, EEF9, FA54;
  // Ⅰ as 8754 and FA4A.
  const std::string codes = "\x81\xE6\x87\x9A\xFA\x5B\xED\x40\xFA\x5C\x81\xCA\xEE\xF9\xFA\x54\x87\x54\xFA\x4A";
  QuestionTexts q = typed("", {"", "b", "c", "d", "e"}, "1");
  q[0] = codes;
  q[1] = sj("①") + codes;
  for (Format format : {Format::Csv, Format::Tsv, Format::Aiken, Format::Gift}) {
    SCOPED_TRACE(std::string(formatName(format)));
    TempDir dir;
    const std::string base = dir.file("quiz");
    writeSaved(base, {q});
    const auto before = familyFiles(base);
    ExportSettings settings;
    settings.format = format;
    settings.encoding = Encoding::Cp932;
    const ExportResult exported = exportQuestions({q}, settings);
    ASSERT_TRUE(exported.problems.empty()) << exported.problems.front();
    EXPECT_NE(exported.document.find(codes), std::string::npos);
    const ImportOutcome imported = importSet(nameOf(base), exported.document, format,
                                             Encoding::Cp932, ImportMode::Replace, false);
    ASSERT_TRUE(imported.written);
    EXPECT_EQ(familyFiles(base), before);
  }
}

TEST(RoundTripLimits, AikenAndGiftGiveAFullWidthAnswerBackHalfWidth) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  writeSaved(base, {typed("q", {"a", "b", "c", "d", "e"}, "２")});
  ExportSettings settings;
  settings.format = Format::Gift;
  const ExportResult exported = exportQuestions(readSetForShowing(nameOf(base))->questions, settings);
  ASSERT_TRUE(exported.problems.empty());
  ASSERT_TRUE(importSet(nameOf(base), exported.document, Format::Gift, Encoding::Utf8,
                        ImportMode::Replace, false)
                  .written);
  // The answer went in as a full-width digit of two CP932 bytes and is now one ASCII byte,
  // followed by the line end and the end mark that close a saved file.
  EXPECT_EQ(familyFiles(base)[".A"], "2\r\n\x1A");
}

// --- What an import writes ---

class Import : public ::testing::Test {
 protected:
  ImportOutcome run(std::string_view csv, ImportMode mode, bool dryRun = false) {
    return importSet(nameOf(base), csv, Format::Csv, Encoding::Utf8, mode, dryRun);
  }
  // Gives the bytes a save of these questions leaves, by writing them in a directory of their own
  // and reading them back. The map is keyed by extension, so it compares equal to the set under
  // test although the paths differ.
  std::map<std::string, std::string> saved(const std::vector<QuestionTexts>& questions) {
    TempDir other;
    writeSaved(other.file("s"), questions);
    return familyFiles(other.file("s"));
  }

  TempDir dir;
  std::string base = dir.file("quiz");
  const std::vector<QuestionTexts> three = {
      typed("Q1", {"a", "b", "c", "d", "e"}, "1"),
      typed("Q2", {"a", "b", "c", "d", "e"}, "2"),
      typed("Q3", {"a", "b", "c", "d", "e"}, "3"),
  };
  // Each row is a question, five choices without marks, and the answer. It must say the same as
  // the list below, where typed adds the marks the import has to add itself.
  const std::string twoCsv = "N1,x,y,z,w,v,4\nN2,x,y,z,w,v,5\n";
  const std::vector<QuestionTexts> two = {
      typed("N1", {"x", "y", "z", "w", "v"}, "4"),
      typed("N2", {"x", "y", "z", "w", "v"}, "5"),
  };
};

// A save cut short while its files took their names is finished first, as
// the editor's next load would finish it: the import goes on from the set
// that save wrote, and nothing of the save is left.
TEST_F(Import, FinishesASaveCutShortFirst) {
  // Only the second question changes, because the interrupted save needs as many questions as the
  // set already holds.
  std::vector<QuestionTexts> edited = three;
  edited[1] = typed("Q2 new", {"a", "b", "c", "d", "e"}, "5");
  for (ImportMode mode : {ImportMode::Append, ImportMode::Replace}) {
    SCOPED_TRACE(mode == ImportMode::Append ? "append" : "replace");
    // Run anew for each mode: after the append pass the files hold five questions, and the next
    // interrupted save must start from three again.
    writeSaved(base, three);
    test::interruptedSave(base, edited);
    const ImportOutcome got = run(twoCsv, mode);
    ASSERT_TRUE(got.written) << (got.refusals.empty() ? "" : got.refusals.front());
    // Append keeps the three questions of the finished save and ends with five, the new Q2 among
    // them. Replace keeps none and ends with two.
    std::vector<QuestionTexts> expected = mode == ImportMode::Append ? edited
                                                                     : std::vector<QuestionTexts>{};
    expected.insert(expected.end(), two.begin(), two.end());
    EXPECT_EQ(familyFiles(base), saved(expected));
    EXPECT_EQ(quorle::test::snapshot(dir.path()).size(), kFamilySize);
  }
}

// A dry run writes nothing, so it cannot finish such a save: it says so.
TEST_F(Import, ADryRunLeavesASaveCutShortAndSaysSo) {
  writeSaved(base, three);
  test::interruptedSave(base, three);
  // Taken after the interruption, so it covers whatever the cut save left in the directory as well
  // as the set's files.
  const auto left = quorle::test::snapshot(dir.path());
  const ImportOutcome got = run(twoCsv, ImportMode::Append, true);
  ASSERT_EQ(got.refusals.size(), 1u);
  EXPECT_NE(got.refusals[0].find("cut short"), std::string::npos) << got.refusals[0];
  EXPECT_EQ(quorle::test::snapshot(dir.path()), left);
}

TEST_F(Import, MakesASetThatDoesNotExist) {
  const ImportOutcome got = run(twoCsv, ImportMode::New);
  ASSERT_TRUE(got.written) << (got.refusals.empty() ? got.problems.front().message : got.refusals.front());
  EXPECT_EQ(familyFiles(base), saved(two));
  EXPECT_EQ(snapshot(dir.path()).size(), 8u);
}

TEST_F(Import, FillsASetThatHoldsNoQuestion) {
  // Every file exists but holds the end mark alone, even the count file. New is therefore judged
  // by whether the set holds questions, not by whether its files are there.
  for (const FamilyFile& f : kFamily) test::writeBytes(base + std::string(f.extension), "\x1A");
  EXPECT_TRUE(run(twoCsv, ImportMode::New).written);
  EXPECT_EQ(familyFiles(base), saved(two));
}

TEST_F(Import, AppendsAfterTheLastQuestion) {
  writeSaved(base, three);
  ASSERT_TRUE(run(twoCsv, ImportMode::Append).written);
  // The expected files are those of one save of all five questions, so an append must leave no
  // trace of having been done in two steps.
  std::vector<QuestionTexts> five = three;
  five.insert(five.end(), two.begin(), two.end());
  EXPECT_EQ(familyFiles(base), saved(five));
}

TEST_F(Import, ReplacesEveryQuestion) {
  writeSaved(base, three);
  ASSERT_TRUE(run(twoCsv, ImportMode::Replace).written);
  EXPECT_EQ(familyFiles(base), saved(two));
}

TEST_F(Import, ReplacesASetThatDoesNotLoad) {
  writeSaved(base, three);
  // The other files still have three lines each, so a load runs past the end of this one. Replace
  // goes through because it needs none of the old questions; Append in the same state is refused.
  test::writeBytes(base + ".S3", "\x1A");
  const ImportOutcome got = run(twoCsv, ImportMode::Replace);
  ASSERT_TRUE(got.written) << (got.refusals.empty() ? "" : got.refusals.front());
  EXPECT_EQ(familyFiles(base), saved(two));
}

// --- Refusals: nothing written, nothing created ---

struct Refusal {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(const std::string& base)> prepare;
  std::string input;
  ImportMode mode;
  bool dryRun;
  std::string says;  // in a problem or a refusal
};

class ImportRefusals : public ::testing::TestWithParam<Refusal> {
 protected:
  TempDir dir;
  std::string base = dir.file("quiz");
};

TEST_P(ImportRefusals, LeaveEveryFileAsItWas) {
  const Refusal& c = GetParam();
  c.prepare(base);
  // Covers the whole directory and not just the set, so a temporary file left behind by a refused
  // import fails the test as well.
  const auto before = snapshot(dir.path());
  const ImportOutcome got = importSet(nameOf(base), c.input, Format::Csv, Encoding::Utf8, c.mode, c.dryRun);
  EXPECT_FALSE(got.written);
  std::string said;
  for (const Located& p : got.problems) said += p.message + "\n";
  for (const std::string& r : got.refusals) said += r + "\n";
  // An import that writes nothing must give a reason, while a dry run that would succeed has none
  // to give.
  if (!c.dryRun) {
    EXPECT_FALSE(said.empty());
  }
  EXPECT_NE(said.find(c.says), std::string::npos) << said;
  EXPECT_EQ(snapshot(dir.path()), before);
}

void threeQuestions(const std::string& base) {
  writeSaved(base, {typed("Q1", {"a", "b", "c", "d", "e"}, "1"), typed("Q2", {"a", "b", "c", "d", "e"}, "2"),
                    typed("Q3", {"a", "b", "c", "d", "e"}, "3")});
}

// The rows are all alike, which is enough for the limits on number and size. With a 200-byte
// question, 300 rows carry 60,000 bytes of question text alone.
std::string rows(std::size_t n, std::string_view question = "q") {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += std::string(question) + ",a,b,c,d,e,1\n";
  return out;
}

// Another quorle holding the set: an exclusive lock on a file, for the
// program's lifetime.
void lockedElsewhere(const std::string& base) {
  // Must come first: the lock is taken on the question file, which is opened without being
  // created, and the helper aborts when that fails.
  threeQuestions(base);
  // Held for the rest of the test run: the directory goes with the test.
  static std::vector<std::unique_ptr<test::HeldByAnEditor>> editors;
  // Held by pointer because the lock holder can be neither copied nor moved, which a growing
  // vector would need.
  editors.push_back(std::make_unique<test::HeldByAnEditor>(base));
}

INSTANTIATE_TEST_SUITE_P(
    Import, ImportRefusals,
    ::testing::Values(
        Refusal{"SetHoldsQuestions", threeQuestions, rows(1), ImportMode::New, false,
                "holds 3 questions; --replace replaces them"},
        Refusal{"ATextProblem", threeQuestions, "q,a,b,c,d,é,1\n", ImportMode::Replace, false,
                "no CP932 form"},
        Refusal{"ATextProblemInANewSet", [](const std::string&) {}, "q,a,b,c,d,é,1\n",
                ImportMode::New, false, "no CP932 form"},
        Refusal{"EmptyQuestionText", threeQuestions, rows(1) + ",a,b,c,d,e,1\n", ImportMode::Replace,
                false, "empty question text"},
        Refusal{"MoreThan300", threeQuestions, rows(301), ImportMode::Replace, false,
                "question 301: a set holds at most 300 questions"},
        Refusal{"MoreThan300Appended", threeQuestions, rows(298), ImportMode::Append, false,
                "(it has 3 already)"},
        Refusal{"StringSpace", threeQuestions, rows(300, std::string(200, 'q')), ImportMode::Replace,
                false, "would not fit in the editor's string space"},
        Refusal{"AppendToASetThatDoesNotLoad",
                [](const std::string& base) {
                  threeQuestions(base);
                  test::writeBytes(base + ".S3", "\x1A");
                },
                rows(1), ImportMode::Append, false, "does not load"},
        Refusal{"AppendAfterAnEmptyQuestionText",
                [](const std::string& base) {
                  threeQuestions(base);
                  test::writeBytes(base + ".Q", "Q1\r\n\r\nQ3\r\n\x1A");
                },
                rows(1), ImportMode::Append, false, "question 2 of the set"},
        Refusal{"SetOpenInAnotherQuorle", lockedElsewhere, rows(1), ImportMode::Replace, false,
                "is open in quorle: close it there, then import again"},
        // A dry run takes the editor's hold and releases it, as the real run would.
        Refusal{"SetOpenInAnotherQuorleDryRun", lockedElsewhere, rows(1), ImportMode::Append, true,
                "is open in quorle: close it there, then import again"},
        Refusal{"DryRunInANewSet", [](const std::string&) {}, rows(2), ImportMode::New, true, ""},
        Refusal{"DryRun", threeQuestions, rows(2), ImportMode::Replace, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder or file of the set that may not be written is named with the
// system's reason, by a dry run as by the real one, and nothing changes.
// (Root may write anything: the import runs as another user.)
TEST(ImportRefusedByPermissions, NamesTheFileAndTheReason) {
  struct Case {
    const char* name;
    mode_t folder;
    const char* readOnly;  // the file made 0444, or none
    std::string says;
  };
  const std::vector<Case> cases = {
      {"Folder", 0755, nullptr, "cannot write in the folder "},
      {"File", 0777, ".S3", "/quiz.S3: Permission denied"},
  };
  for (const Case& c : cases) {
    for (const bool dryRun : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (dryRun ? " (dry run)" : ""));
      TempDir dir;
      const std::string base = dir.file("quiz");
      threeQuestions(base);
      for (const FamilyFile& f : kFamily) ::chmod((base + std::string(f.extension)).c_str(), 0666);
      if (c.readOnly) ::chmod((base + c.readOnly).c_str(), 0444);
      ::chmod(dir.path().c_str(), c.folder);
      const auto before = snapshot(dir.path());
      int out[2];
      ASSERT_EQ(::pipe(out), 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::close(out[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
        const ImportOutcome got =
            importSet(nameOf(base), rows(1), Format::Csv, Encoding::Utf8, ImportMode::Append, dryRun);
        std::string said = got.written ? "written\n" : "";
        for (const std::string& r : got.refusals) said += r + "\n";
        if (::write(out[1], said.data(), said.size()) < 0) ::_exit(98);
        ::_exit(0);
      }
      ::close(out[1]);
      std::string said;
      char buffer[512];
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
      ::close(out[0]);
      int status = 0;
      ::waitpid(child, &status, 0);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      EXPECT_EQ(said.rfind("cannot write ", 0), 0u) << said;
      if (std::string(c.name) == "Folder") {
        EXPECT_NE(said.find(": Permission denied"), std::string::npos) << said;
      }
      ::chmod(dir.path().c_str(), 0755);
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

TEST(ImportDryRun, TellsWhatTheSetWouldHold) {
  TempDir dir;
  threeQuestions(dir.file("quiz"));
  const ImportOutcome got = importSet(nameOf(dir.file("quiz")), rows(2), Format::Csv, Encoding::Utf8,
                                      ImportMode::Append, true);
  EXPECT_TRUE(got.problems.empty() && got.refusals.empty());
  // Counts the rows of the input alone, while the questions below are the whole set as it would
  // become: 3 held and 2 new.
  EXPECT_EQ(got.imported, 2u);
  EXPECT_EQ(got.questions.size(), 5u);
}


// --- An input that holds no question ---

struct Nothing {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const Nothing& c, std::ostream* os) { *os << c.name; }
  const char* name;
  Format format;
  std::string input;
};

class ImportOfNothing : public ::testing::TestWithParam<Nothing> {};

// An empty file, a header alone (what a failed export redirected into a
// file leaves): no set is made of it, none emptied, in any mode.
TEST_P(ImportOfNothing, IsRefusedAndWritesNothing) {
  const Nothing& c = GetParam();
  TempDir dir;
  const std::string base = dir.file("quiz");
  for (bool exists : {false, true}) {
    for (ImportMode mode : {ImportMode::New, ImportMode::Replace, ImportMode::Append}) {
      SCOPED_TRACE(std::string(exists ? "a set of one question, " : "no set, ") +
                   std::to_string(static_cast<int>(mode)));
      if (exists) writeSaved(base, {typed("Q1", {"a", "b", "c", "d", "e"}, "1")});
      const auto before = snapshot(dir.path());
      const ImportOutcome got =
          importSet(nameOf(base), c.input, c.format, Encoding::Utf8, mode, false);
      EXPECT_FALSE(got.written);
      EXPECT_TRUE(got.problems.empty());
      ASSERT_EQ(got.refusals.size(), 1u);
      EXPECT_EQ(got.refusals[0], "the input holds no question");
      EXPECT_EQ(snapshot(dir.path()), before);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Import, ImportOfNothing,
    ::testing::Values(
        Nothing{"EmptyCsv", Format::Csv, ""},
        Nothing{"CsvHeader", Format::Csv,
                "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n"},
        Nothing{"CsvBlankRows", Format::Csv, "\r\n\r\n"},
        Nothing{"EmptyTsv", Format::Tsv, ""},
        Nothing{"TsvHeader", Format::Tsv,
                "number\tquestion\tchoice1\tchoice2\tchoice3\tchoice4\tchoice5\tanswer\n"},
        Nothing{"EmptyAiken", Format::Aiken, ""},
        Nothing{"EmptyGift", Format::Gift, ""},
        Nothing{"GiftCommentsOnly", Format::Gift, "// nothing here\n\n"},
        Nothing{"JsonNoQuestions", Format::Json, "{\"questions\": []}"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A set that did not exist does not after a failed import ---

// The save of a new set failing (a disk full from the start, or at the
// save's first line) takes away the files the editor's load made for it. A file of the set's that was there before
// (here the ".A", as the load would make it) stays.
TEST(ImportIntoANewSet, ThatFailsLeavesNoFileItMade) {
  struct Case {
    const char* name;
    // Given the number of end markers the load writes first.
    std::function<void(quorle::test::FaultyFileSystem&, int)> fault;
  };
  using quorle::test::Op;
  const std::vector<Case> cases = {
      {"full disk", [](auto& fs, int) { fs.failAll(Op::Pwrite, ENOSPC); }},
      // The load's end markers are written; the save's first line is not.
      {"the save's first line",
       [](auto& fs, int markers) { fs.failNth(Op::Pwrite, markers + 1, ENOSPC); }},
  };
  for (const Case& c : cases) {
    for (bool ownAnswerFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ownAnswerFile ? ", an .A there before" : ""));
      TempDir dir;
      const std::string base = dir.file("quiz");
      if (ownAnswerFile) test::writeBytes(base + ".A", "\x1A");
      quorle::test::FaultyFileSystem fs;
      fs.skipFlushes();
      c.fault(fs, ownAnswerFile ? 7 : 8);
      const ImportOutcome got = importSet(nameOf(base), "q,a,b,c,d,e,1\n", Format::Csv,
                                          Encoding::Utf8, ImportMode::New, false, fs);
      EXPECT_FALSE(got.written);
      ASSERT_EQ(got.refusals.size(), 1u);
      EXPECT_NE(got.refusals[0].find("the save failed"), std::string::npos) << got.refusals[0];
      std::map<std::string, std::string> left;
      if (ownAnswerFile) left["quiz.A"] = "\x1A";
      EXPECT_EQ(snapshot(dir.path()), left);
    }
  }
}

// Names that cannot be given once the save's record of intent is made fail
// the save no more (the editor has shown it done by then): the record says
// the set is the new one. The import is written; until the next load, a
// reader finds the save to be finished, as after a crash at that point; the
// next load gives the names their new files, with nothing left beside them,
// and the reader reads the new set.
TEST(ImportIntoANewSet, WhoseNamesCannotBeGivenIsFinishedByTheNextLoad) {
  using quorle::test::Op;
  TempDir dir;
  const std::string base = dir.file("quiz");
  quorle::test::FaultyFileSystem fs;
  fs.skipFlushes();
  fs.failAll(Op::Exchange, EIO);
  fs.failAll(Op::Rename, EIO);
  const ImportOutcome got = importSet(nameOf(base), "q,a,b,c,d,e,1\n", Format::Csv,
                                      Encoding::Utf8, ImportMode::New, false, fs);
  EXPECT_TRUE(got.written);
  EXPECT_TRUE(got.refusals.empty());
  testing::internal::CaptureStderr();
  EXPECT_FALSE(readSetForShowing(nameOf(base)));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("a save was cut short"), std::string::npos);
  {
    StringSpace::Scope space;
    RunState run;
    QuestionFiles files;
    QuestionSet set;
    float counter = 0;
    const FamilyNames names = familyNames(base);
    StorageContext context{set, names, counter, files, run};
    for (StringTable* table : familyTables(set)) createTable(*table, QuestionSet::kHighestIndex);
    loadQuestionSet(context);
    EXPECT_EQ(tableEntry(set.Q, 1).bytes(), "q");
  }
  const auto left = snapshot(dir.path());
  EXPECT_EQ(left.size(), kFamilySize);
  EXPECT_EQ(left.at("quiz.Q"), "q\r\n\x1A");
  EXPECT_EQ(left.at("quiz.NO"), " 1\r\n\x1A");
  const std::optional<LoadedSet> loaded = readSetForShowing(nameOf(base));
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->questions.size(), 1u);
  EXPECT_EQ(loaded->questions[0][0], "q");
}

}  // namespace
}  // namespace quorle::tools
