// What the editor's first load makes of a set's bytes, asked of the store:
// its questions, its stop, and the string space it needs, held against the
// space reckoned by hand from the rules of the values (each n + 8 bytes; a
// line read and the copy stored from it count together; the intermediate
// result of a formed name and its copy too).

#include "store/first_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/error_numbers.h"
#include "runtime/string_value.h"

namespace quorle {
namespace {

constexpr std::size_t kCapacity = StringSpace::kCapacity;

// The files as the editor's save writes these questions (no empty question
// text among them), the count line given or " N".
FamilyBytes saved(const std::vector<QuestionTexts>& questions,
                  std::optional<std::string> countLine = std::nullopt) {
  FamilyBytes out;
  for (std::size_t t = 0; t < kTableCount; ++t) {
    std::string bytes;
    for (const QuestionTexts& q : questions) bytes += q[t] + "\r\n";
    out[familyIndex(*kTableFiles[t])] = bytes + "\x1A";
  }
  out[familyIndex(kCountFile)] =
      (countLine ? *countLine + "\r\n" : " " + std::to_string(questions.size()) + "\r\n") + "\x1A";
  return out;
}

// The most the values hold at one moment, by hand: the base name, each name
// joined (and its copy), the count (the line read and its copy, or "0"),
// then every text (the line read and its copy).
std::size_t reckoned(std::string_view base, std::optional<std::string_view> countLine,
                     const std::vector<QuestionTexts>& questions) {
  std::size_t owned = 0, peak = 0;
  const auto value = [](std::size_t n) { return n == 0 ? 0 : n + StringSpace::kOverhead; };
  const auto keep = [&](std::size_t n, std::size_t transient) {
    if (n == 0) return;
    peak = std::max(peak, owned + transient + value(n));
    owned += value(n);
  };
  keep(base.size(), 0);
  for (const FamilyFile& file : kFamily) {
    const std::size_t name = base.size() + file.extension.size();
    keep(name, value(name));
  }
  if (countLine) keep(countLine->size(), value(countLine->size()));
  else keep(1, 0);
  for (const QuestionTexts& q : questions)
    for (const std::string& text : q) keep(text.size(), value(text.size()));
  return peak;
}

QuestionTexts question(std::string q, std::size_t choice, std::string answer) {
  QuestionTexts texts;
  texts[0] = std::move(q);
  for (std::size_t c = 1; c <= 5; ++c) texts[c] = "(" + std::to_string(c) + ")" + std::string(choice, 'c');
  texts[6] = std::move(answer);
  return texts;
}

TEST(FirstLoad, NeedsWhatTheValuesItMakesNeed) {
  struct Case {
    const char* name;
    std::string base;
    std::vector<QuestionTexts> questions;
    std::optional<std::string> countLine;  // what the count file's line holds
    bool countFileEmpty = false;            // no line at all: "0"
  };
  QuestionTexts emptyChoice = question("why?", 3, "2");
  emptyChoice[3].clear();  // an empty text is charged nothing
  const std::vector<Case> cases = {
      {"ANewSet", "quiz", {}, std::nullopt, true},
      {"TwoQuestions", "quiz", {question("Q1", 2, "1"), question("Q2", 4, "5")}, std::nullopt},
      {"AnEmptyChoice", "quiz", {question("Q1", 2, "1"), emptyChoice}, std::nullopt},
      {"ALongerName", "a/longer/base name", {question("Q1", 2, "1")}, std::nullopt},
      {"ACountOfTheAuthors", "q", {question("Q1", 2, "1")}, std::string("   one")},
      {"AFullSet", "quiz", std::vector<QuestionTexts>(300, question(std::string(60, 'q'), 15, "12")),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyBytes files;
    std::optional<std::string> countLine;
    if (!c.countFileEmpty) {
      files = saved(c.questions, c.countLine);
      countLine = c.countLine.value_or(" " + std::to_string(c.questions.size()));
    }
    const FirstLoad load = firstLoad(c.base, files);
    ASSERT_FALSE(load.stop) << load.stop->error;
    EXPECT_EQ(load.questions, c.questions);
    EXPECT_EQ(load.count, countLine.value_or("0"));
    EXPECT_EQ(load.space, reckoned(c.base, countLine, c.questions));
  }
}

// 300 questions whose first load needs exactly `need` bytes by hand: a byte
// more in the first text counts once, in the last answer twice (the line
// read and its copy).
std::vector<QuestionTexts> setNeeding(std::size_t need) {
  std::vector<QuestionTexts> set(300, question(std::string(60, 'q'), 15, "12"));
  for (;;) {
    const std::size_t now = reckoned("quiz", std::string_view(" 300"), set);
    if (now >= need) {
      EXPECT_EQ(now, need) << "cannot make a set of " << need;
      return set;
    }
    const std::size_t more = need - now;
    if (more % 2 == 1) set.front()[0] += 'x';
    else set.back()[6] += std::string(more / 2, '9');
  }
}

// The editor's load fails with 82 exactly when the figure passes the
// space; then the figure is still the whole set's, counted past the stop.
TEST(FirstLoad, StopsWith82ExactlyWhenItNeedsMoreThanTheSpace) {
  struct Case {
    const char* name;
    std::vector<QuestionTexts> set;
    std::optional<std::uint16_t> step;  // where the load stops with 82
    std::size_t line = 0;               // at which question
  };
  const std::uint16_t answer = kFamily[6].load.fill;  // [53]
  const std::uint16_t questionText = kQuestionFile.load.fill;  // [47]
  // Question texts of 250 bytes: 199 questions take 65,215 bytes, and the
  // text of question 200 and its copy do not fit beside them.
  const std::vector<Case> cases = {
      {"TheWholeSpace", setNeeding(kCapacity), std::nullopt},
      {"AByteMore", setNeeding(kCapacity + 1), answer, 300},
      {"TwoBytesMore", setNeeding(kCapacity + 2), answer, 300},
      {"FarTooMuch",
       std::vector<QuestionTexts>(300, question(std::string(250, 'q'), 1, "1")), questionText, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FirstLoad load = firstLoad("quiz", saved(c.set));
    EXPECT_EQ(load.space, reckoned("quiz", std::string_view(" 300"), c.set));
    if (!c.step) {
      EXPECT_FALSE(load.stop);
      EXPECT_EQ(load.space, kCapacity);
      EXPECT_EQ(load.questions.size(), 300u);
      continue;
    }
    ASSERT_TRUE(load.stop);
    EXPECT_GT(load.space, kCapacity);
    EXPECT_EQ(load.stop->error, kErrorStringSpaceFull);
    EXPECT_EQ(load.stop->step, *c.step);
    EXPECT_EQ(load.stop->line, c.line);
    EXPECT_TRUE(load.questions.empty());
  }
}

// A load that stops for another reason needs only what it made before.
TEST(FirstLoad, AStopOfAnotherKindCountsUpToTheStop) {
  const std::vector<QuestionTexts> set(3, question("Q", 2, "1"));
  FamilyBytes files = saved(set);
  files[familyIndex(kFamily[3])] = std::string("\x1A");  // .S3 empty: 54 at question 2
  const FirstLoad load = firstLoad("quiz", files);
  ASSERT_TRUE(load.stop);
  EXPECT_EQ(load.stop->error, kErrorPastEnd);
  EXPECT_EQ(load.stop->step, kFamily[3].load.fill);
  EXPECT_EQ(load.stop->file, familyIndex(kFamily[3]));
  EXPECT_EQ(load.stop->line, 2u);
  // Question 1 whole, question 2 up to its second choice; .S3's line 1 was
  // read from the end marker, empty.
  std::vector<QuestionTexts> before(1, set[0]);
  before[0][3].clear();
  QuestionTexts partial{};
  partial[0] = set[1][0];
  partial[1] = set[1][1];
  partial[2] = set[1][2];
  before.push_back(partial);
  EXPECT_EQ(load.space, reckoned("quiz", std::string_view(" 3"), before));
}

}  // namespace
}  // namespace quorle
