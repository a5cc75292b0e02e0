// Between the set's texts and a document: the choices' marks, the checks of
// every text read, the encodings, and what export refuses.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store/question_texts.h"
#include "tests/support/test_support.h"
#include "runtime/encoding.h"
#include "runtime/iconv.h"
#include "tools/exchange.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

TEST(Marks, AreTheCircledDigitsInCp932) {
  const std::array<const char*, kChoices> circled = {"①", "②", "③", "④", "⑤"};
  for (std::size_t i = 0; i < kChoices; ++i) EXPECT_EQ(kChoiceMarks[i], sj(circled[i]));
}

TEST(Marks, ComeOffAndGoBackSoThatEveryStoredChoiceReturns) {
  struct Case {
    const char* stored;  // UTF-8, choice 1
    const char* exported;
  };
  const std::vector<Case> cases = {
      {"①風呂", "風呂"},
      {"①①x", "①①x"},  // typed with its own mark: stored with two, exported with both
      {"①②x", "②x"},    // another choice's mark is text
      {"①", ""},
      {"x", "x"},  // no mark: exported as it is (import marks it, as a save would)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const std::string stored = sj(c.stored);
    const std::string_view exported = choiceWithoutMark(stored, 0);
    EXPECT_EQ(u8(exported), c.exported);
    const std::string back = markedChoice(exported, 0);
    if (beginsWithMark(stored, 0)) {
      EXPECT_EQ(u8(back), c.stored);
    }
  }
  EXPECT_EQ(u8(markedChoice(sj("⑤"), 4)), "⑤");
  EXPECT_EQ(u8(markedChoice(sj("x"), 4)), "⑤x");
}

// The second argument is the slot in the texts: 0 the question, 1 to 5 the choices. A mark takes
// two bytes in CP932, so 2 + 255 is 257 stored bytes, of which 255 count as typed when the mark
// belongs to that slot.
TEST(Marks, ATypedLengthLeavesOutTheChoicesOwnMark) {
  EXPECT_EQ(typedLength(sj("①") + std::string(255, 'x'), 1), 255u);
  EXPECT_EQ(typedLength(sj("①") + std::string(255, 'x'), 2), 257u);  // not choice 2's mark
  EXPECT_EQ(typedLength(sj("①") + std::string(255, 'x'), 0), 257u);  // the question has none
}

// --- Import: the checks of every text ---

struct TextProblem {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const TextProblem& c, std::ostream* os) { *os << c.name; }
  const char* name;
  Format format;
  std::string input;
  std::size_t line, column;
  std::string says;
};

class ImportedTextProblems : public ::testing::TestWithParam<TextProblem> {};

TEST_P(ImportedTextProblems, AreReportedWithTheirPlace) {
  const TextProblem& c = GetParam();
  const ImportedTexts got = importTexts(c.input, c.format, Encoding::Utf8);
  // One bad text empties the whole result, even where other rows are good, as in UnmappableInCsv.
  // A caller cannot store half a document by mistake.
  EXPECT_TRUE(got.questions.empty());
  // Stops the test here, because the lines below index the first problem.
  ASSERT_EQ(got.problems.size(), 1u) << got.problems.front().message;
  EXPECT_EQ(got.problems[0].line, c.line) << got.problems[0].message;
  EXPECT_EQ(got.problems[0].column, c.column) << got.problems[0].message;
  EXPECT_NE(got.problems[0].message.find(c.says), std::string::npos) << got.problems[0].message;
}

// The longest text that is accepted, in single-byte letters. One more letter in front makes the
// 256 bytes that TooLongQuestion expects to be refused.
const std::string k255(255, 'y');

INSTANTIATE_TEST_SUITE_P(
    Checks, ImportedTextProblems,
    ::testing::Values(
        TextProblem{"UnmappableInCsv", Format::Csv, "q,a,b,c,d,e,1\nq,a,\"x\"\"é\",c,d,e,1\n", 2, 9,
                    "choice 2: the character \\u00E9 (U+00E9) has no CP932 form"},
        TextProblem{"UnmappableAfterJapanese", Format::Tsv, "なぞ\t😀\tb\tc\td\te\t1\n", 1, 4,
                    "U+1F600"},
        TextProblem{"UnmappableInJsonEscape", Format::Json,
                    "{\"questions\":[{\"question\":\"a\\u00e9\",\"choices\":[\"a\",\"b\",\"c\",\"d\","
                    "\"e\"],\"answer\":\"1\"}]}",
                    1, 29, "U+00E9"},
        TextProblem{"UnmappableInGift", Format::Gift, "q {=a ~b ~c\\{é ~d ~e}", 1, 14, "U+00E9"},
        TextProblem{"UnmappableInAiken", Format::Aiken,
                    "q\nA. a\nB. b\nC. cé\nD. d\nE. e\nANSWER: A\n", 4, 5, "U+00E9"},
        TextProblem{"ControlCharacter", Format::Csv, "q,a\tb,b,c,d,e,1\n", 1, 4, "U+0009"},
        TextProblem{"LineBreakInQuotedField", Format::Csv, "q,\"a\nb\",b,c,d,e,1\n", 1, 5,
                    "line break"},
        TextProblem{"LineBreakEscapedInGift", Format::Gift, "q\\nr {=a ~b ~c ~d ~e}", 1, 2,
                    "line break"},
        TextProblem{"EmptyQuestion", Format::Csv, "q,a,b,c,d,e,1\n,a,b,c,d,e,1\n", 2, 0,
                    "empty question text"},
        // As the editor, which asks again for an empty choice or answer.
        TextProblem{"EmptyChoice", Format::Csv, "q,a,b,c,d,e,1\nq,a,b,,d,e,1\n", 2, 0,
                    "choice 3 is empty (the editor takes no empty text)"},
        TextProblem{"EmptyAnswer", Format::Tsv, "q\ta\tb\tc\td\te\t\n", 1, 0,
                    "the answer is empty"},
        TextProblem{"EmptyAnswerOnItsLine", Format::Json,
                    "{\"questions\": [{\"question\": \"q\",\n"
                    "  \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"],\n  \"answer\": \"\"}]}",
                    3, 0, "the answer is empty"},
        // A value of the wrong kind is told once, by the question's index.
        TextProblem{"JsonWrongValueToldOnce", Format::Json,
                    "{\"questions\": [{\"question\": \"q\", \"choices\": [\"a\", \"b\", \"c\", "
                    "\"d\", \"e\"], \"answer\": \"1\"},\n{\"question\": \"q\", \"choices\": "
                    "[\"a\", \"b\", \"c\", \"d\"], \"answer\": \"1\"}]}",
                    2, 0, "question 2: 4 choices: a question has five"},
        TextProblem{"JsonAnswerNoStringToldOnce", Format::Json,
                    "{\"questions\": [{\"question\": \"q\", \"choices\": [\"a\", \"b\", \"c\", "
                    "\"d\", \"e\"], \"answer\": 1}]}",
                    1, 0, "question 1: \"answer\" is no string"},
        TextProblem{"TooLongQuestion", Format::Csv, "q" + k255 + ",a,b,c,d,e,1\n", 1, 0,
                    "256 bytes"},
        TextProblem{"TooLongInCp932", Format::Csv, std::string("q,a,b,c,d,e,") + [] {
                      std::string s;
                      for (int i = 0; i < 128; ++i) s += "あ";
                      return s;
                    }() + "\n",
                    1, 0, "256 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

// The choices arrive in different states: without a mark, with a mark and text, and as a mark
// alone. Each has to end up with exactly one. The full-width digit of the answer is kept as typed.
TEST(ImportedTexts, AreMadeCp932WithTheirMarks) {
  const std::string input = "question,choice1,choice2,choice3,choice4,choice5,answer\n"
                            "なぞ," + k255 + ",②already,③,④x,ア,５\n";
  const ImportedTexts got = importTexts(input, Format::Csv, Encoding::Utf8);
  ASSERT_TRUE(got.problems.empty()) << got.problems.front().message;
  ASSERT_EQ(got.questions.size(), 1u);
  const QuestionTexts& q = got.questions[0];
  EXPECT_EQ(q[0], sj("なぞ"));
  EXPECT_EQ(q[1], sj("①") + k255);  // 255 bytes typed, 257 stored
  EXPECT_EQ(q[2], sj("②already"));
  EXPECT_EQ(q[3], sj("③"));
  EXPECT_EQ(q[4], sj("④x"));
  EXPECT_EQ(q[5], sj("⑤ア"));
  EXPECT_EQ(q[6], sj("５"));
  EXPECT_EQ(got.lines, std::vector<std::size_t>{2});
}

TEST(ImportedTexts, EveryProblemIsReportedInTheOrderOfTheInput) {
  const ImportedTexts got =
      importTexts("é,a,b,c,d,e,1\n,a,b,c,d,ü,1\nq,a,b,c,d,e,1\n", Format::Csv, Encoding::Utf8);
  ASSERT_EQ(got.problems.size(), 3u);
  EXPECT_EQ(got.problems[0].line, 1u);
  EXPECT_EQ(got.problems[1].line, 2u);
  EXPECT_EQ(got.problems[1].column, 0u);  // the empty question
  EXPECT_EQ(got.problems[2].line, 2u);
  EXPECT_EQ(got.problems[2].column, 10u);
}

TEST(ImportedTexts, TheEncodingDecidesHowTheBytesAreRead) {
  const std::string utf8 = "なぞ,a,b,c,d,e,1\n";
  // A byte order mark at the start is passed over; otherwise it would become part of the first
  // question.
  EXPECT_EQ(importTexts("\xEF\xBB\xBF" + utf8, Format::Csv, Encoding::Utf8).questions.size(), 1u);
  const ImportedTexts cp932 = importTexts(sj(utf8), Format::Csv, Encoding::Cp932);
  ASSERT_EQ(cp932.questions.size(), 1u);
  EXPECT_EQ(cp932.questions[0][0], sj("なぞ"));
  // Shift-JIS read as UTF-8: the place of the first byte that is no UTF-8.
  const ImportedTexts wrong = importTexts("q,a\n" + sj("xなぞ"), Format::Csv, Encoding::Utf8);
  ASSERT_EQ(wrong.problems.size(), 1u);
  EXPECT_EQ(wrong.problems[0].line, 2u);
  EXPECT_EQ(wrong.problems[0].column, 2u);
  // A byte that starts no CP932 character, after a double-byte one.
  const ImportedTexts bad = importTexts("q\n" + sj("あ") + "\x80", Format::Csv, Encoding::Cp932);
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0].line, 2u);
  EXPECT_EQ(bad.problems[0].column, 2u);
}

// Every double-byte code of a CP932 input comes back as itself, those of
// the characters CP932 gives two or three codes included (NEC's row 13, the
// NEC-selected IBM and the IBM extensions): ∵ as 81E6, 879A or FA5B.
TEST(ImportedTexts, FromCp932KeepEveryCodeAsItWas) {
  Iconv toUtf8("UTF-8", "CP932");
  std::vector<std::string> codes;
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      if (!isLeadByte(static_cast<unsigned char>(lead)) ||
          !isTrailByte(static_cast<unsigned char>(trail)))
        continue;
      const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
      std::string ignored;
      if (toUtf8.convert(code, ignored).stop == Iconv::Stop::End) codes.push_back(code);
    }
  }
  ASSERT_GT(codes.size(), 7000u);
  // 100 characters to a text, in a question text, a choice and an answer.
  std::string csv;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < codes.size(); i += 100) {
    std::string text;
    for (std::size_t j = i; j < std::min(codes.size(), i + 100); ++j) text += codes[j];
    csv += "\"" + text + "\",a,\"" + text + "\",c,d,e,\"" + text + "\"\r\n";
    texts.push_back(std::move(text));
  }
  const ImportedTexts got = importTexts(csv, Format::Csv, Encoding::Cp932);
  ASSERT_TRUE(got.problems.empty()) << got.problems.front().message;
  ASSERT_EQ(got.questions.size(), texts.size());
  for (std::size_t n = 0; n < texts.size(); ++n) {
    EXPECT_EQ(got.questions[n][0], texts[n]) << "question " << n + 1;
    EXPECT_EQ(got.questions[n][2], sj("②") + texts[n]);
    EXPECT_EQ(got.questions[n][6], texts[n]);
  }

  // A problem after such a code is told at its own column.
  const ImportedTexts tab =
      importTexts("\x87\x9A\xED\x40x\ty,a,b,c,d,e,1\n", Format::Csv, Encoding::Cp932);
  ASSERT_EQ(tab.problems.size(), 1u);
  EXPECT_EQ(tab.problems[0].line, 1u);
  EXPECT_EQ(tab.problems[0].column, 4u);
}

// Reading stops before the input's 302nd question, even where the
// questions before it were not all well-formed: that is told at the 301st,
// and what came after it (here another mistake) is not read. A 301st that
// ends the input is no more than its own problem.
TEST(ImportedTexts, ReadingStopsBeforeThe302ndQuestion) {
  struct Case {
    Format format;
    std::string head;
    std::function<std::string(std::size_t, bool)> question;  // n-th, broken or not
    std::size_t linesEach;
  };
  const std::vector<Case> cases = {
      {Format::Csv, "", [](std::size_t, bool broken) {
         return broken ? std::string("q,a,b,c,d,e\n") : std::string("q,a,b,c,d,e,1\n"); }, 1},
      {Format::Tsv, "", [](std::size_t, bool broken) {
         return broken ? std::string("q\ta\n") : std::string("q\ta\tb\tc\td\te\t1\n"); }, 1},
      {Format::Json, "{\"questions\": [\n", [](std::size_t, bool broken) {
         return std::string("{\"question\": \"q\", \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"]") +
                (broken ? "" : ", \"answer\": \"1\"") + "},\n"; }, 1},
      {Format::Aiken, "", [](std::size_t, bool broken) {
         return std::string("q\nA. a\nB. b\nC. c\nD. d\n") + (broken ? "F. e\n" : "E. e\n") +
                "ANSWER: A\n\n"; }, 8},
      {Format::Gift, "", [](std::size_t, bool broken) {
         return std::string("q {=a ~b ~c ~d ") + (broken ? "~e#no}\n\n" : "~e}\n\n"); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formatName(c.format));
    std::string input = c.head;
    for (std::size_t n = 1; n <= 400; ++n) input += c.question(n, n == 5 || n == 350);
    const ImportedTexts got = importTexts(input, c.format, Encoding::Utf8);
    EXPECT_TRUE(got.stopped);
    EXPECT_TRUE(got.questions.empty());
    const std::size_t before = c.head.empty() ? 0 : 1;
    ASSERT_EQ(got.problems.size(), 2u);
    EXPECT_EQ(got.problems[0].line, before + 4 * c.linesEach + 1 + (c.format == Format::Aiken ? 5 : 0));
    EXPECT_EQ(got.problems[1].line, before + 300 * c.linesEach + 1);
    EXPECT_EQ(got.problems[1].message, "question 301: a set holds at most 300 questions");

    std::string last = c.head;
    for (std::size_t n = 1; n <= 301; ++n) last += c.question(n, n == 301);
    const ImportedTexts ending = importTexts(last, c.format, Encoding::Utf8);
    EXPECT_FALSE(ending.stopped);
    ASSERT_FALSE(ending.problems.empty());  // the 301st's own (and JSON's unclosed array)
    for (const Located& p : ending.problems)
      EXPECT_NE(p.message, "question 301: a set holds at most 300 questions");
  }
  // 301 questions read whole: the import tells of them (the set would hold
  // too many), with the questions kept for it.
  std::string rows;
  for (std::size_t n = 1; n <= 400; ++n) rows += "q,a,b,c,d,e,1\n";
  const ImportedTexts whole = importTexts(rows, Format::Csv, Encoding::Utf8);
  EXPECT_TRUE(whole.stopped);
  EXPECT_TRUE(whole.problems.empty());
  EXPECT_EQ(whole.questions.size(), 301u);
}

// The first 50 problems by place are told, then one line at the place of
// the 51st with how many more there are: exactly, however many the texts
// hold; at least, where the reader stopped after its thousand.
TEST(ImportedTexts, TellTheFirstFiftyProblemsByPlaceAndHowManyMore) {
  const auto accents = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "é";
    return s;
  };
  std::string keys = "{";
  for (std::size_t n = 0; n < 5000; ++n) keys += "\"k" + std::to_string(n) + "\": 1,\n";
  keys += "\"questions\": []}";
  struct Case {
    const char* name;
    Format format;
    std::string input;
    std::size_t firstLine, firstColumn;  // of the first told
    std::size_t line, column;            // of the line of how many more
    std::string more;
  };
  const std::vector<Case> cases = {
      {"reader stops", Format::Json, keys, 1, 0, 51, 0,
       "at least 950 more problems from here on (the input is not read past line 1000)"},
      {"one text", Format::Csv, "q" + accents(5000) + ",a,b,c,d,e,1\n", 1, 2, 1, 52,
       "4,950 more problems from here on"},
      {"one more", Format::Csv, "q" + accents(51) + ",a,b,c,d,e,1\n", 1, 2, 1, 52,
       "one more problem here"},
      // The answer's column comes first: its problems are the first by
      // place though the question's are found first.
      {"by place", Format::Csv,
       "answer,question,choice1,choice2,choice3,choice4,choice5\n" + accents(60) + "," +
           accents(10) + ",a,b,c,d,e\n",
       2, 1, 2, 51, "20 more problems from here on"},
      // On one line a problem of the line as a whole comes before those of
      // its characters, though it is found after them.
      {"line first", Format::Json,
       "{\"questions\": [{\"question\": \"" + accents(60) +
           "\", \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"answer\": \"1\"}, "
           "{\"question\": \"\", \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"answer\": "
           "\"1\"}]}",
       1, 0, 1, 79, "11 more problems from here on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImportedTexts got = importTexts(c.input, c.format, Encoding::Utf8);
    ASSERT_EQ(got.problems.size(), kProblemsTold + 1);
    EXPECT_TRUE(got.questions.empty());
    EXPECT_EQ(got.problems.front().line, c.firstLine);
    EXPECT_EQ(got.problems.front().column, c.firstColumn);
    for (std::size_t i = 1; i < kProblemsTold; ++i) {
      const Located& a = got.problems[i - 1];
      const Located& b = got.problems[i];
      EXPECT_TRUE(a.line < b.line || (a.line == b.line && a.column <= b.column)) << i;
    }
    EXPECT_EQ(got.problems.back().message, c.more);
    EXPECT_EQ(got.problems.back().line, c.line);
    EXPECT_EQ(got.problems.back().column, c.column);
  }
  // Fifty are all told, with no line after them.
  const ImportedTexts fifty =
      importTexts("q" + accents(50) + ",a,b,c,d,e,1\n", Format::Csv, Encoding::Utf8);
  ASSERT_EQ(fifty.problems.size(), kProblemsTold);
  EXPECT_EQ(fifty.problems.back().column, 51u);
}

// --- Export ---

std::vector<QuestionTexts> one(QuestionTexts q) { return {std::move(q)}; }

// Builds the texts as a saved set holds them: the question first, then five choices with their
// marks, then the answer. Tests change just the slot they are about.
QuestionTexts stored(std::string_view question, std::string_view answer = "1") {
  QuestionTexts q;
  q[0] = sj(question);
  q[1] = sj("①a");
  q[2] = sj("②b");
  q[3] = sj("③c");
  q[4] = sj("④d");
  q[5] = sj("⑤e");
  q[6] = sj(answer);
  return q;
}

TEST(Export, RefusesWhatNoFormatOrNoImportCouldHold) {
  struct Case {
    const char* name;
    QuestionTexts texts;
    Format format;
    std::string says;
  };
  QuestionTexts control = stored("q");
  control[2] = sj("②a\x1B[31mb");
  QuestionTexts notCp932 = stored("q");
  notCp932[0] = "ab\x81";
  const std::vector<Case> cases = {
      {"ControlByte", control, Format::Json, "control byte \\x1B at byte 2"},
      {"NoCp932", notCp932, Format::Csv, "byte \\x81 at byte 3"},
      {"EmptyQuestion", stored(""), Format::Csv, "empty question text"},
      {"AnswerNamesNoChoice", stored("q", "ふろ"), Format::Aiken, "names no choice"},
      {"EdgeBlank", stored("q "), Format::Gift, "a blank at its start or end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportSettings settings;
    settings.format = c.format;
    settings.strict = true;  // an edge blank refused, as everything here is anyway
    const ExportResult got = exportQuestions(one(c.texts), settings);
    EXPECT_TRUE(got.document.empty());
    ASSERT_EQ(got.problems.size(), 1u);
    EXPECT_NE(got.problems[0].find(c.says), std::string::npos) << got.problems[0];
    EXPECT_NE(got.problems[0].find("question 1"), std::string::npos) << got.problems[0];
  }
}

// One set is exported again and again with a single setting changed between calls, so that each
// document can be compared with the plain UTF-8 one.
TEST(Export, EncodingsAndByteOrderMark) {
  ExportSettings settings;
  // Marks stay on for the first comparisons, which also shows that the circled digits survive in
  // CP932.
  settings.keepMarks = true;
  const std::vector<QuestionTexts> set = one(stored("なぞ"));
  const std::string utf8 = exportQuestions(set, settings).document;
  EXPECT_NE(utf8.find("なぞ,①a,②b"), std::string::npos) << utf8;
  settings.byteOrderMark = true;
  EXPECT_EQ(exportQuestions(set, settings).document, "\xEF\xBB\xBF" + utf8);
  // Switched off before the encoding changes, since a byte order mark belongs to UTF-8 and the
  // CP932 document is expected without one.
  settings.byteOrderMark = false;
  settings.encoding = Encoding::Cp932;
  EXPECT_EQ(exportQuestions(set, settings).document, sj(utf8));
  settings.keepMarks = false;
  EXPECT_NE(exportQuestions(set, settings).document.find(sj("なぞ,a,b,c,d,e,1")), std::string::npos);
}

}  // namespace
}  // namespace quorle::tools
