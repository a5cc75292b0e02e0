// quorle check over broken families: what it reports for each, and that it
// changes and creates nothing.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/tools/tools_test_util.h"
#include "tools/check.h"
#include "tools/i18n.h"

namespace quorle::tools {
namespace {

using test::familyFiles;
using test::nameOf;
using test::TempDir;
using test::typed;

// The set most cases start from. Their expected findings count on its three questions: a table
// needs three lines, and a count other than 3 disagrees. The texts include a comma, quotes and a
// full-width answer, which must pass without a finding when the family is left as saved.
const std::vector<QuestionTexts> kThree = {
    typed("なぞなぞ、\"一\"問目: 上は大水", {"風呂", "火山", "雨", "雷", "台風"}, "1"),
    typed("ABC, DEF", {"a", "b", "c", "d", "e"}, "２"),
    typed("Q3", {"1", "2", "3", "4", "5"}, "3"),
};

// One file's bytes in the saved family, by extension; nothing to remove it.
using Files = std::map<std::string, std::optional<std::string>>;

// Builds the files in memory only, so that a case can alter or drop some before anything reaches
// the disk.
Files saved(const std::vector<QuestionTexts>& questions) {
  Files out;
  const FamilyBytes bytes = savedFamily(questions);
  for (const FamilyFile& f : kFamily) out[std::string(f.extension)] = bytes[familyIndex(f)];
  return out;
}

// Ends each text with CR LF and the whole with one 0x1A end marker: {"Q1", "", "Q3"} becomes "Q1",
// an empty line, "Q3" and the marker.
std::string lines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += t + "\r\n";
  return out + "\x1A";
}

// What one finding must be. Lines count from 1, and 0 goes with a finding about the file as a
// whole, such as a missing one. The text has to contain says, not equal it.
struct Expected {
  std::string extension;
  std::size_t line;
  bool error;
  std::string says;
};

struct BrokenFamily {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const BrokenFamily& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(Files&)> change;
  std::vector<Expected> findings;
};

class CheckFamilies : public ::testing::TestWithParam<BrokenFamily> {
 protected:
  TempDir dir;
  // Members are initialised in the order they are declared, so dir has to stay above base.
  std::string base = dir.file("quiz");
};

// Writes the altered family, runs checkSet and compares its findings one by one with the case's
// list, then compares the files with their state before the check.
TEST_P(CheckFamilies, ReportEveryProblemAndChangeNothing) {
  Files files = saved(kThree);
  GetParam().change(files);
  // A file set to nullopt is not written, which is how a case makes it missing.
  for (const auto& [ext, bytes] : files)
    if (bytes) test::writeBytes(base + ext, *bytes);
  const auto before = familyFiles(base);

  const std::vector<Finding> got = checkSet(nameOf(base));
  // The findings as one text, shown with a failure so that the whole report can be read and not
  // just the entry that differs.
  std::string all;
  for (const Finding& f : got) all += findingLine(nameOf(base), f);
  // The counts must agree before the loop, which uses one index for both lists.
  ASSERT_EQ(got.size(), GetParam().findings.size()) << all;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Expected& want = GetParam().findings[i];
    SCOPED_TRACE(all);
    // A finding holds its file as an index into kFamily, not as an extension.
    EXPECT_EQ(std::string(kFamily[got[i].file].extension), want.extension) << i;
    EXPECT_EQ(got[i].line, want.line) << i;
    EXPECT_EQ(got[i].error, want.error) << i;
    EXPECT_NE(got[i].text.find(want.says), std::string::npos) << i;
  }
  EXPECT_EQ(familyFiles(base), before);
}

// One byte for each character, so n is also the length in bytes that the limits are measured in.
std::string longText(std::size_t n) { return std::string(n, 'x'); }

INSTANTIATE_TEST_SUITE_P(
    Check, CheckFamilies,
    ::testing::Values(
        BrokenFamily{"AsTheEditorSavesIt", [](Files&) {}, {}},
        BrokenFamily{"TableFileEmpty",
                     [](Files& f) { f[".S3"] = "\x1A"; },
                     {{".S3", 2, true, "line missing (0 lines for 3 questions): the editor stops "
                                       "with error 54 at step [50]"}}},
        BrokenFamily{"TableFileOneLineShort",
                     [](Files& f) { f[".S3"] = lines({sj("③雨"), sj("③c")}); },
                     {{".S3", 3, false, "question 3 gets an empty choice 3"}}},
        BrokenFamily{"TableFileMissing",
                     [](Files& f) { f[".S1"] = std::nullopt; },
                     {{".S1", 0, true, "missing"},
                      {".S1", 2, true, "error 54 at step [48]"}}},
        BrokenFamily{"EverythingMissingButTheCount",
                     [](Files& f) {
                       for (auto& [ext, bytes] : f)
                         if (ext != ".NO") bytes = std::nullopt;
                     },
                     {{".Q", 0, true, "missing"},
                      {".S1", 0, true, "missing"},
                      {".S2", 0, true, "missing"},
                      {".S3", 0, true, "missing"},
                      {".S4", 0, true, "missing"},
                      {".S5", 0, true, "missing"},
                      {".A", 0, true, "missing"},
                      {".NO", 1, false, "the count is 3, but"}}},
        BrokenFamily{"MoreThan300Questions",
                     [](Files& f) {
                       std::vector<QuestionTexts> many(301, kThree[2]);
                       for (std::size_t t = 0; t < kTableCount; ++t) {
                         std::vector<std::string> texts;
                         for (const QuestionTexts& q : many) texts.push_back(q[t]);
                         f[std::string(kTableFiles[t]->extension)] = lines(texts);
                       }
                       f[".NO"] = " 301\r\n\x1A";
                     },
                     {{".Q", 301, true, "more than 300 questions (301 lines): the editor stops "
                                        "with error 9 at step [47]"}}},
        BrokenFamily{"LineTooLong",
                     [](Files& f) { f[".S2"] = lines({sj("②火山"), longText(32768), sj("②3")}); },
                     {{".S2", 2, true, "a line of 32,768 bytes (32768 or more): the editor stops "
                                       "with error 15 at step [49]"}}},
        BrokenFamily{"LongLineIsNoError",
                     [](Files& f) {
                       f[".S2"] = lines({sj("②火山"), sj("②") + longText(29998), sj("②3")});
                     },
                     // A text that long takes most of the string space.
                     {{".Q", 0, false, "the set fills 92 % of the editor's text space"},
                      {".S2", 2, false, "29,998 bytes after the mark"}}},
        BrokenFamily{"CountNoNumber",
                     [](Files& f) { f[".NO"] = "abc\r\n\x1A"; },
                     {{".NO", 1, true, "the count \"abc\" does not read as a number (the editor "
                                       "takes it as 0)"}}},
        BrokenFamily{"CountNumberAndMore",
                     [](Files& f) { f[".NO"] = " 3x\r\n\x1A"; },
                     {{".NO", 1, true, "does not read as a number (the editor takes it as 3)"}}},
        BrokenFamily{"CountTooLarge",
                     [](Files& f) { f[".NO"] = "1D400\r\n\x1A"; },
                     {{".NO", 1, true, "error 6 at step [61]"}}},
        BrokenFamily{"CountDisagrees",
                     [](Files& f) { f[".NO"] = " 5\r\n\x1A"; },
                     {{".NO", 1, false, "the count is 5, but"}}},
        BrokenFamily{"CountFileEmpty",
                     [](Files& f) { f[".NO"] = "\x1A"; },
                     {{".NO", 0, false, "the count is 0, but"}}},
        BrokenFamily{"EmptyQuestionBeforeTheLast",
                     [](Files& f) { f[".Q"] = lines({"Q1", "", "Q3"}); },
                     {{".Q", 2, false, "the editor's next save drops questions 2 to 3"}}},
        // Before an export to a format that keeps only the right choice.
        BrokenFamily{"AnswerNamesNoChoice",
                     [](Files& f) { f[".A"] = lines({"1", sj("ふろ"), sj("５")}); },
                     {{".A", 2, false, "the answer \\u3075\\u308D names no choice (1 to 5): an export to "}}},
        BrokenFamily{"ChoiceWithoutMark",
                     [](Files& f) { f[".S2"] = lines({sj("②火山"), "b", sj("②2")}); },
                     {{".S2", 2, false, "choice 2 lacks its mark"}}},
        BrokenFamily{"TextsOver255",
                     [](Files& f) {
                       f[".Q"] = lines({longText(256), "Q2", "Q3"});
                       f[".S1"] = lines({sj("①") + longText(255), sj("①") + longText(256), "x"});
                     },
                     {{".Q", 1, false, "256 bytes: the editor takes at most 255"},
                      {".S1", 2, false, "256 bytes after the mark"},
                      {".S1", 3, false, "lacks its mark"}}},
        BrokenFamily{"ControlBytes",
                     [](Files& f) {
                       f[".S4"] = lines({sj("④雷"), sj("④") + "\x1B[2J", sj("④") + std::string("\0x", 2)});
                     },
                     {{".S4", 2, false, "control byte \\x1B at byte 3"},
                      {".S4", 3, false, "control byte \\x00 at byte 3 (the editor leaves it out)"}}},
        BrokenFamily{"NotCp932",
                     [](Files& f) { f[".Q"] = lines({"ab\x80", "Q2\xFF", "Q3"}); },
                     {{".Q", 1, false, "byte \\x80 at byte 3 starts no CP932 character"},
                      {".Q", 2, false, "byte \\xFF at byte 3"}}},
        BrokenFamily{"NoEndMarker",
                     [](Files& f) { f[".A"] = "1\r\n" + sj("２") + "\r\n3"; },
                     {{".A", 0, false, "no end marker"}}},
        BrokenFamily{"BytesAfterTheEndMarker",
                     [](Files& f) { f[".A"] = "1\r\n" + sj("２") + "\r\n3\r\n\x1Amore\r\n\x1A"; },
                     {{".A", 4, false, "line 4 is not read by the editor"},
                      {".A", 4, false, "bytes after an end marker"}}},
        BrokenFamily{"ExtraLines",
                     [](Files& f) {
                       f[".S5"] = lines({sj("⑤台風"), sj("⑤e"), sj("⑤5"), "x", "y"});
                     },
                     {{".S5", 4, false, "lines 4 to 5 are not read by the editor"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Check, TooMuchForTheStringSpaceSaysByHowMuch) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  std::vector<QuestionTexts> set(300, typed(std::string(150, 'q'), {"a", "b", "c", "d", "e"}, "1"));
  test::writeSaved(base, set);
  const std::size_t need = firstLoad(base, savedFamily(set)).space;
  ASSERT_GT(need, StringSpace::kCapacity);
  const std::vector<Finding> got = checkSet(nameOf(base));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].error);
  EXPECT_GT(got[0].line, 0u);
  EXPECT_NE(got[0].text.find("needs " + grouped(need) + " of 65,530 bytes, " +
                             grouped(need - StringSpace::kCapacity) + " too many: the editor "
                             "stops with error 82 at step ["),
            std::string::npos)
      << got[0].text;
}

// The share of the space: to the nearest percent, but full only when it is;
// from 90 % on a warning, as long as the set fits.
TEST(Room, TheShareIsShownInWholePercentAndWarnsFrom90) {
  struct Case {
    std::size_t space;
    unsigned percent;
    bool warns;
  };
  for (const Case c : {Case{0, 0, false}, Case{31204, 48, false}, Case{58649, 89, false},
                       Case{58650, 90, true}, Case{65529, 99, true}, Case{65530, 100, true},
                       Case{65531, 101, false}, Case{80000, 122, false}}) {
    SCOPED_TRACE(c.space);
    EXPECT_EQ(roomPercent(c.space), c.percent);
    const auto warning = roomWarning(c.space);
    EXPECT_EQ(warning.has_value(), c.warns);
    if (warning) {
      EXPECT_EQ(*warning, "the set fills " + std::to_string(c.percent) +
                              " % of the editor's text space: a few more questions, or longer "
                              "texts, and the editor can no longer open it (error 82)");
    }
  }
  const SetName quiz{"quiz", "quiz"};
  EXPECT_EQ(roomLine(quiz, SetRoom{120, 31204}, true),
            "quiz: 120 of 300 questions; 31,204 of 65,530 bytes of the editor's text space (48 %) "
            "[#########-----------]\n");
  EXPECT_EQ(roomLine(quiz, SetRoom{120, 31204}, false),
            "quiz: 120 of 300 questions; 31,204 of 65,530 bytes of the editor's text space (48 %)\n");
  EXPECT_NE(roomLine(quiz, SetRoom{300, 65530}, true).find("[####################]"),
            std::string::npos);
  EXPECT_NE(roomLine(quiz, SetRoom{300, 90000}, true).find("(137 %) [####################]"),
            std::string::npos);
}

// The room of a set whose files have errors is that of the set once they
// are mended; a set that cannot be read has none to tell.
TEST(Room, IsTheWholeSetsOnceItsErrorsAreMended) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  std::vector<QuestionTexts> set(300, typed(std::string(200, 'q'), {"a", "b", "c", "d", "e"}, "1"));
  test::writeSaved(base, set);
  test::writeBytes(base + ".S2", "\x1A");  // the load stops at question 2 first
  std::vector<QuestionTexts> mended = set;
  for (QuestionTexts& q : mended) q[2].clear();
  const std::size_t whole = firstLoad(base, savedFamily(mended)).space;
  ASSERT_GT(whole, StringSpace::kCapacity);
  const CheckReport report = checkReport(nameOf(base));
  ASSERT_TRUE(report.room);
  EXPECT_EQ(report.room->questions, 300u);
  EXPECT_EQ(report.room->space, whole);

  std::remove((base + ".S2").c_str());
  ASSERT_EQ(::mkdir((base + ".S2").c_str(), 0755), 0);
  EXPECT_FALSE(checkReport(nameOf(base)).room);
}

// The emptied table stops the load before the space could run out, yet the report must still say
// that the space will not do. Here 300 * 200 = 60,000 bytes go to the questions alone. The second
// finding says that it applies once the errors listed before it are gone.
TEST(Check, TheStringSpaceIsAnsweredBesideTheOtherErrors) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  std::vector<QuestionTexts> set(300, typed(std::string(200, 'q'), {"a", "b", "c", "d", "e"}, "1"));
  test::writeSaved(base, set);
  test::writeBytes(base + ".S2", "\x1A");  // the load stops at question 2 first
  const std::vector<Finding> got = checkSet(nameOf(base));
  std::string all;
  for (const Finding& f : got) all += findingLine(nameOf(base), f);
  ASSERT_EQ(got.size(), 2u) << all;
  EXPECT_NE(all.find(".S2:2: error: line missing"), std::string::npos) << all;
  EXPECT_NE(all.find("string space: its first load needs"), std::string::npos) << all;
  EXPECT_NE(all.find("(once the errors above are mended)"), std::string::npos) << all;
}

TEST(Check, AFileThatCannotBeOpenedIsTheEditorsStop) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  test::writeSaved(base, kThree);
  // The file has to go first, since mkdir fails on a name that exists.
  std::remove((base + ".S2").c_str());
  // A directory under the file's name exists but cannot be read as a file. Taking away permissions
  // instead would not stop a test run as root.
  ASSERT_EQ(::mkdir((base + ".S2").c_str(), 0755), 0);
  const std::vector<Finding> got = checkSet(nameOf(base));
  // The load stops at this file, so a single finding is expected and none about missing lines.
  ASSERT_EQ(got.size(), 1u);
  // Index 2 in kFamily is .S2, after .Q and .S1.
  EXPECT_EQ(got[0].file, 2u);
  EXPECT_EQ(got[0].line, 0u);
  EXPECT_NE(got[0].text.find("cannot be read: access denied: the editor stops with error 75 at "
                             "step [29]"),
            std::string::npos)
      << got[0].text;
}

// A save cut short is told on the question file, whose load finishes it;
// nothing is changed, and the set's own findings follow.
TEST(Check, ASaveCutShortIsAWarningAndIsLeftAsItIs) {
  TempDir dir;
  const std::string base = dir.file("quiz");
  test::writeSaved(base, kThree);
  // The save that is cut short differs from the stored set in one place, the second answer: "5"
  // instead of the full-width 2.
  test::interruptedSave(base, {kThree[0], typed("ABC, DEF", {"a", "b", "c", "d", "e"}, "5"),
                               kThree[2]});
  // Taken of the whole directory and not just of the family, so files the cut save left behind
  // must also stay as they are.
  const auto left = quorle::test::snapshot(dir.path());
  const std::vector<Finding> got = checkSet(nameOf(base));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0].file, 0u);
  EXPECT_EQ(got[0].line, 0u);
  EXPECT_FALSE(got[0].error);
  EXPECT_NE(got[0].text.find("a save was cut short"), std::string::npos) << got[0].text;
  // The set's own findings may follow in any number, but they have to be warnings too.
  for (const Finding& f : got) EXPECT_FALSE(f.error) << f.text;
  EXPECT_EQ(quorle::test::snapshot(dir.path()), left);
}

TEST(Check, FindingsReadAsFileLineKindText) {
  const SetName name{"dir/quiz", "dir/quiz"};
  EXPECT_EQ(findingLine(name, Finding{2, 7, true, "text"}), "dir/quiz.S2:7: error: text\n");
  EXPECT_EQ(findingLine(name, Finding{7, 0, false, "t"}), "dir/quiz.NO:0: warning: t\n");
}

}  // namespace
}  // namespace quorle::tools
