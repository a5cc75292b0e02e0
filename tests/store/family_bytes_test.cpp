// The reading rules of the family's files held against odd bytes, through
// the one reader the tools use (fileLines, the load's own QuestionFiles),
// and the one writer read back by it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/error_numbers.h"
#include "runtime/string_value.h"
#include "store/family_bytes.h"
#include "store/first_load.h"
#include "store/question_texts.h"

namespace quorle {
namespace {

using namespace std::string_literals;

struct Line {
  std::size_t begin, end;
  std::string text;
  bool tooLong = false;
};

struct ReadingCase {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::optional<std::string> bytes;
  std::vector<Line> lines;
  bool endMarker = true;
  std::vector<std::size_t> afterMarker = {};
};

std::vector<ReadingCase> readingCases() {
  const std::string longest(32767, 'x');
  const std::string tooLong(32768, 'x');
  return {
      {"CrLf", "a\r\nbc\r\n\x1A"s, {{0, 1, "a"}, {3, 5, "bc"}}},
      {"CrAlone", "a\rbc\r\x1A"s, {{0, 1, "a"}, {2, 4, "bc"}}},
      {"LfAloneIsText", "a\nb\r\n\x1A"s, {{0, 3, "a\nb"}}},
      {"EmptyLines", "\r\n\r\n\x1A"s, {{0, 0, ""}, {2, 2, ""}}},
      {"ZeroLeftOut", "a\0\0b\r\n\0\r\n\x1A"s, {{0, 4, "ab"}, {6, 7, ""}}},
      {"MarkerInsideIsText", "a\x1A"
                             "b\r\n\x1A"s,
       {{0, 3, "a\x1A"
               "b"}}},
      {"MarkerBeginningALine", "a\r\n\x1A"
                               "b\r\n\x1A"s,
       {{0, 1, "a"}, {3, 5, "\x1A"
                            "b"}},
       true,
       {1}},
      {"TwoMarkers", "\x1A\x1A"s, {{0, 1, "\x1A"}}, true, {0}},
      {"NoMarker", "a\r\nb"s, {{0, 1, "a"}, {3, 4, "b"}}, false},
      {"NoMarkerAfterTheLastLine", "a\r\n"s, {{0, 1, "a"}}, false},
      {"MarkerAlone", "\x1A"s, {}},
      {"Empty", ""s, {}, false},
      {"Missing", std::nullopt, {}, false},
      {"LongestLine", longest + "\r\n\x1A", {{0, 32767, longest}}},
      {"LineOf32768Bytes", tooLong + "\r\nb\r\n\x1A",
       {{0, 32768, tooLong, true}, {32770, 32771, "b"}}},
      {"ZerosDoNotCountTowardsTheLongest", longest + "\0\0"s + "\r\n\x1A",
       {{0, 32769, longest}}},
  };
}

class ReadingRules : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingRules, GiveTheLinesTheLoadReads) {
  const ReadingCase& c = GetParam();
  const FileLines got = fileLines(c.bytes);
  EXPECT_EQ(got.present, c.bytes.has_value());
  EXPECT_EQ(got.endMarker, c.endMarker);
  EXPECT_EQ(got.afterMarker, c.afterMarker);
  ASSERT_EQ(got.lines.size(), c.lines.size());
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(got.lines[i].begin, c.lines[i].begin);
    EXPECT_EQ(got.lines[i].end, c.lines[i].end);
    EXPECT_EQ(got.lines[i].text, c.lines[i].text);
    EXPECT_EQ(got.lines[i].tooLong, c.lines[i].tooLong);
  }
}

INSTANTIATE_TEST_SUITE_P(OddBytes, ReadingRules, ::testing::ValuesIn(readingCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The editor's load reads the question file by the same rules: its one
// question is the reader's one line (a line of 32,768 bytes stops it with
// error 15).
TEST(ReadingRules, AreTheLoadsOwn) {
  for (const ReadingCase& c : readingCases()) {
    if (!c.bytes || c.lines.empty() || (c.lines.size() > 1 && !c.lines[0].tooLong)) continue;
    SCOPED_TRACE(c.name);
    FamilyBytes files;
    files[familyIndex(kQuestionFile)] = c.bytes;
    const FirstLoad loaded = firstLoad("quiz", files);
    if (c.lines[0].tooLong) {
      ASSERT_TRUE(loaded.stop);
      EXPECT_EQ(loaded.stop->error, kErrorStringTooLong);
      EXPECT_EQ(loaded.stop->line, 1u);
      continue;
    }
    if (loaded.stop) {
      // The longest line is read, but the editor's string space cannot
      // hold it beside the line being read.
      EXPECT_EQ(loaded.stop->error, kErrorStringSpaceFull);
      EXPECT_EQ(c.lines[0].text.size(), StringValue::kMaxLength);
      continue;
    }
    ASSERT_EQ(loaded.questions.size(), 1u);
    EXPECT_EQ(loaded.questions[0][kQuestionText], c.lines[0].text);
  }
}

TEST(FamilyBytes, AreReadBackAsWritten) {
  const std::vector<QuestionTexts> questions = {
      {"Q1", "\x87\x40" "a", "\x87\x41" "b", "\x87\x42" "c", "\x87\x43" "d", "\x87\x44" "e", "1"},
      {"", "", "", "", "", "", ""},
  };
  const FamilyBytes bytes = familyBytes(questions, " 2");
  for (std::size_t t = 0; t < kTableCount; ++t) {
    const FileLines lines = fileLines(bytes[familyIndex(*kTableFiles[t])]);
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(lines.lines[0].text, questions[0][t]);
    EXPECT_EQ(lines.lines[1].text, "");
    EXPECT_TRUE(lines.endMarker);
  }
  EXPECT_EQ(*bytes[familyIndex(kCountFile)], " 2\r\n\x1A");
  EXPECT_EQ(*familyBytes({}, std::nullopt)[familyIndex(kCountFile)], "\x1A");
  // The save writes up to the first empty question text.
  EXPECT_EQ(*savedFamily(questions)[familyIndex(kCountFile)], " 1\r\n\x1A");
}

TEST(QuestionTexts, MarksAreTheCircledDigits) {
  const char* circled[] = {"①", "②", "③", "④", "⑤"};
  for (std::size_t i = 0; i < kChoices; ++i) {
    EXPECT_EQ(kChoiceMarks[i], utf8ToCp932(circled[i]));
    EXPECT_TRUE(beginsWithMark(utf8ToCp932(circled[i]) + "x", i));
    EXPECT_FALSE(beginsWithMark(utf8ToCp932(circled[(i + 1) % kChoices]) + "x", i));
  }
}

}  // namespace
}  // namespace quorle
