// The exchange formats on their own: what each writer writes its reader
// reads back, the corners of CSV, and where each reader puts a problem.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats.h"
#include "tools/text.h"

namespace quorle::tools {

// What GoogleTest prints of a format, and so CTest lists: its name.
void PrintTo(Format format, std::ostream* os) { *os << formatName(format); }

namespace {

// The texts are given in the order question, five choices, answer. The number is what the writers
// print; it need not match the position in the set.
ExportQuestion question(std::size_t number, ExchangeTexts texts) {
  ExportQuestion q;
  q.number = number;
  q.texts = std::move(texts);
  return q;
}

// Texts that need every kind of quoting or escaping some format has.
std::vector<ExportQuestion> awkwardQuestions() {
  // The first question has quotes, a comma and a colon. The second starts or splits its texts with
  // the characters GIFT gives a meaning to, and ends one in the middle of a backslash. The third
  // imitates structure: a GIFT comment, an Aiken option, an Aiken answer line, a GIFT title. "ソ表能"
  // consists of characters whose second CP932 byte is that of a backslash, and the answer is a
  // full-width digit.
  return {
      question(1, {"なぞなぞ、\"一\"問目: 上は大水、下は大火事", "風呂", "火山,噴火", "雨\"あめ\"",
                   "雷:かみなり", "台風", "1"}),
      question(2, {"a,b;c\"d\"e:f", "~tilde", "=equals", "#hash", "{brace}", "back\\slash", "5"}),
      question(3, {"//not a comment", "A. looks like an option", "ANSWER: A", "::title::",
                   "\"\"", "ソ表能", "３"}),
  };
}

// Keeps just the texts of each record, so that results can be compared with plain lists.
std::vector<ExchangeTexts> textsOf(const ReadResult& r) {
  std::vector<ExchangeTexts> out;
  for (const Record& record : r.records) out.push_back(record.texts);
  return out;
}

class FormatRoundTrip : public ::testing::TestWithParam<Format> {};

TEST_P(FormatRoundTrip, WhatIsWrittenReadsBackAsTheSameTexts) {
  const std::vector<ExportQuestion> questions = awkwardQuestions();
  for (const ExportQuestion& q : questions) ASSERT_TRUE(cannotHold(GetParam(), q).empty()) << q.number;
  const std::string document = writeDocument(GetParam(), questions);
  const ReadResult read = readDocument(GetParam(), document);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message << "\n" << document;
  std::vector<ExchangeTexts> want;
  for (ExportQuestion q : questions) {
    // Aiken and GIFT keep which choice is right, as a half-width digit.
    if (formatRow(GetParam()).choiceAnswer)
      q.texts[6] = std::to_string(*choiceNamedBy(q.texts[6]) + 1);
    want.push_back(q.texts);
  }
  EXPECT_EQ(textsOf(read), want) << document;
}

// Every format of the table that reads what it writes.
std::vector<Format> formatsBothWays() {
  std::vector<Format> out;
  for (const FormatRow& row : formatTable())
    if (row.read && row.write) out.push_back(row.format);
  return out;
}

INSTANTIATE_TEST_SUITE_P(Formats, FormatRoundTrip, ::testing::ValuesIn(formatsBothWays()),
                         [](const auto& info) { return std::string(formatName(info.param)); });

TEST(Formats, AnEmptySetWritesADocumentWithNoQuestion) {
  for (Format f : formatsBothWays()) {
    SCOPED_TRACE(std::string(formatName(f)));
    const ReadResult read = readDocument(f, writeDocument(f, {}));
    EXPECT_TRUE(read.problems.empty());
    EXPECT_TRUE(read.records.empty());
  }
}

// Fixes the exact bytes, which the round trip cannot do: a writer and reader that changed together
// would still agree with each other.
TEST(Formats, WrittenAsDocumented) {
  // The number is 7 although it is the only question, which shows that the writers take it from
  // the question and do not count.
  const std::vector<ExportQuestion> one = {
      question(7, {"Q: a", "x,y", "\"z\"", " w", "v", "u", "2"})};
  // Quotes appear where a field needs them: for the comma, for the quotes themselves, which are
  // doubled, and for the leading blank. Fields without these stay bare.
  EXPECT_EQ(writeDocument(Format::Csv, one),
            "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n"
            "7,Q: a,\"x,y\",\"\"\"z\"\"\",\" w\",v,u,2\r\n");
  // In TSV the same texts are written as they are, double quotes included, and rows end in LF
  // alone.
  EXPECT_EQ(writeDocument(Format::Tsv, one),
            "number\tquestion\tchoice1\tchoice2\tchoice3\tchoice4\tchoice5\tanswer\n"
            "7\tQ: a\tx,y\t\"z\"\t w\tv\tu\t2\n");
  // A second set, because " w" starts with a blank, which Aiken and GIFT cannot hold.
  const std::vector<ExportQuestion> plain = {question(7, {"Q: a", "x", "{y}", "z", "w", "v", "2"})};
  // The answer 2 turns into the letter B, and an empty line closes the question. Braces mean
  // nothing in Aiken and are not escaped.
  EXPECT_EQ(writeDocument(Format::Aiken, plain),
            "Q: a\nA. x\nB. {y}\nC. z\nD. w\nE. v\nANSWER: B\n\n");
  // The number goes into the title. The colon and the braces inside texts get a backslash, and the
  // right choice is the one introduced by an equals sign in place of a tilde.
  EXPECT_EQ(writeDocument(Format::Gift, plain),
            "::7:: Q\\: a {\n\t~x\n\t=\\{y\\}\n\t~z\n\t~w\n\t~v\n}\n\n");
  // The number is a JSON number but the answer is a string, since an answer may be any text.
  EXPECT_EQ(writeDocument(Format::Json, plain),
            "{\n  \"questions\": [\n    {\n      \"number\": 7,\n      \"question\": \"Q: a\",\n"
            "      \"choices\": [\n        \"x\",\n        \"{y}\",\n        \"z\",\n        \"w\",\n"
            "        \"v\"\n      ],\n      \"answer\": \"2\"\n    }\n  ]\n}\n");
}

// --- CSV ---

struct CsvCase {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string input;
  std::vector<ExchangeTexts> texts;
};

class CsvCorners : public ::testing::TestWithParam<CsvCase> {};

// These inputs are all valid, if unusual, so a single reported problem ends the test before the
// texts are compared.
TEST_P(CsvCorners, ReadAsRfc4180) {
  const ReadResult read = readDocument(Format::Csv, GetParam().input);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(textsOf(read), GetParam().texts);
}

// The record that most of the cases below are other spellings of.
const ExchangeTexts kAbc = {"q", "a", "b", "c", "d", "e", "1"};

// Without a header the number of fields decides: with eight the first is a number and is dropped,
// with seven there is none. So "42,q,a,b,c,d,e,1" and "q,a,b,c,d,e,1" give the same record. Line
// breaks inside quotes stay as they were, CR LF included, and a field of four double quotes is a
// single one. Six commas after the q make seven fields, six of them empty.
INSTANTIATE_TEST_SUITE_P(
    Csv, CsvCorners,
    ::testing::Values(
        CsvCase{"HeaderAndNumber",
                "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n"
                "1,q,a,b,c,d,e,1\r\n",
                {kAbc}},
        CsvCase{"HeaderInAnotherCase", "NUMBER,Question,choice1,choice2,choice3,choice4,choice5,ANSWER\n"
                                       "9,q,a,b,c,d,e,1\n",
                {kAbc}},
        CsvCase{"HeaderWithoutNumber", "question,choice1,choice2,choice3,choice4,choice5,answer\n"
                                       "q,a,b,c,d,e,1\n",
                {kAbc}},
        CsvCase{"NoHeaderNumberIgnored", "42,q,a,b,c,d,e,1\n17,q,a,b,c,d,e,1\n", {kAbc, kAbc}},
        CsvCase{"NoHeaderNoNumber", "q,a,b,c,d,e,1", {kAbc}},
        CsvCase{"QuotedCommaQuoteAndLineBreaks",
                "\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"l\nf\",\"\",\"\"\"\",x\r\n",
                {{"a,b", "say \"hi\"", "two\r\nlines", "l\nf", "", "\"", "x"}}},
        CsvCase{"BlanksKeptUnquoted", " q , a,b ,c,d,e,1\n", {{" q ", " a", "b ", "c", "d", "e", "1"}}},
        CsvCase{"BlankRowsPassedOver", "\r\n\nq,a,b,c,d,e,1\r\n\r\n\r\nq,a,b,c,d,e,1", {kAbc, kAbc}},
        CsvCase{"CarriageReturnsEndRows", "q,a,b,c,d,e,1\rq,a,b,c,d,e,1\r", {kAbc, kAbc}},
        CsvCase{"EmptyFields", "q,,,,,,\n", {{"q", "", "", "", "", "", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Problems and where each reader puts them ---

struct ProblemCase {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const ProblemCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  Format format;
  std::string input;
  std::size_t line;    // of the first problem
  std::size_t column;  // the same, where it matters (0: not looked at)
  std::string says;    // a part of its message
};

class ReaderProblems : public ::testing::TestWithParam<ProblemCase> {};

// Only the first problem is looked at, as one fault can lead a reader to report others after it.
TEST_P(ReaderProblems, AreFoundWhereTheyAre) {
  const ProblemCase& c = GetParam();
  const ReadResult read = readDocument(c.format, c.input);
  ASSERT_FALSE(read.problems.empty()) << "no problem found";
  const InputProblem& first = read.problems.front();
  // Readers give an offset into the input, and LineMap turns it into a line and a column.
  const LineColumn at = LineMap(c.input).at(first.offset);
  EXPECT_EQ(at.line, c.line) << first.message;
  if (c.column != 0) {
    // The flag says whether the column is worth telling. It is required just in the cases that
    // state one; the others are content with the line.
    EXPECT_TRUE(first.column) << first.message;
    EXPECT_EQ(at.column, c.column) << first.message;
  }
  EXPECT_NE(first.message.find(c.says), std::string::npos) << first.message;
  // JSON gives up all its records when there is a problem. The other readers may still deliver the
  // questions that were good.
  EXPECT_TRUE(read.records.empty() || c.format != Format::Json);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReaderProblems,
    ::testing::Values(
        ProblemCase{"CsvColumnMissing", Format::Csv, "q,a,b,c,d,e,1\nq,a,b,c,d,e\n", 2, 0,
                    "6 fields, but the first row has 7"},
        ProblemCase{"CsvColumnExtra", Format::Csv,
                    "number,question,choice1,choice2,choice3,choice4,choice5,answer\n"
                    "1,q,a,b,c,d,e,1\n\"2\nlines\",q,a,b,c,d,e,1,x\n",
                    3, 0, "9 fields, but the header has 8"},
        ProblemCase{"CsvFirstRowShort", Format::Csv, "\n\nq,a,b\n", 3, 0, "3 fields"},
        ProblemCase{"CsvStrayQuote", Format::Csv, "q,a,b,c,d,e,1\nq,\"a\"b,c,d,e,f,1\n", 2, 6,
                    "double quote"},
        ProblemCase{"CsvQuoteNotClosed", Format::Csv, "q,a,b,c,d,e,\"1\n", 1, 13, "not closed"},
        ProblemCase{"TsvColumnMissing", Format::Tsv, "q\ta\tb\tc\td\te\t1\r\nq\ta\r\n", 2, 0,
                    "2 fields"},
        ProblemCase{"JsonSyntax", Format::Json, "{\"questions\": [\n}", 2, 1, "JSON"},
        ProblemCase{"JsonNotAnObject", Format::Json, "[1]", 1, 0, "no object"},
        ProblemCase{"JsonNoQuestions", Format::Json, "{}", 1, 0, "no \"questions\""},
        ProblemCase{"JsonUnknownKey", Format::Json, "{\"questions\": [],\n \"extra\": 1}", 2, 0,
                    "unknown key \"extra\""},
        ProblemCase{"JsonQuestionMissingAnswer", Format::Json,
                    "{\"questions\": [\n{\"question\": \"q\", \"choices\": [\"a\",\"b\",\"c\",\"d\",\"e\"]}]}",
                    2, 0, "without \"answer\""},
        ProblemCase{"JsonFourChoices", Format::Json,
                    "{\"questions\": [{\"question\": \"q\",\n\"choices\": [\"a\",\"b\",\"c\",\"d\"], "
                    "\"answer\": \"1\"}]}",
                    2, 0, "4 choices"},
        ProblemCase{"JsonChoiceNoString", Format::Json,
                    "{\"questions\": [{\"question\": \"q\", \"choices\": [\"a\",\n2,\"c\",\"d\",\"e\"], "
                    "\"answer\": \"1\"}]}",
                    2, 0, "no string"},
        ProblemCase{"JsonQuestionNoString", Format::Json,
                    "{\"questions\": [{\"question\":\n true, \"choices\": [\"a\",\"b\",\"c\",\"d\",\"e\"], "
                    "\"answer\": \"1\"}]}",
                    2, 0, "\"question\" is no string"},
        ProblemCase{"AikenWrongLetter", Format::Aiken, "q\nA. a\nC. b\n", 3, 0, "\"B.\""},
        ProblemCase{"AikenFourChoices", Format::Aiken, "q\nA. a\nB. b\nC. c\nD. d\nANSWER: A\n", 6,
                    0, "\"E.\""},
        ProblemCase{"AikenNoAnswer", Format::Aiken, "q\nA. a\nB. b\nC. c\nD. d\nE. e\n\nq2\n", 7, 0,
                    "ANSWER:"},
        ProblemCase{"AikenAnswerNoLetter", Format::Aiken,
                    "q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: F\n", 7, 0, "A to E"},
        ProblemCase{"AikenEmptyChoice", Format::Aiken, "q\nA. a\nB.\nC. c\n", 3, 0,
                    "\"B.\" is empty"},
        ProblemCase{"AikenLineAfterAnswer", Format::Aiken,
                    "q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: B\nmore\n", 8, 0, "after"},
        ProblemCase{"GiftTwoRight", Format::Gift, "q {=a\n=b ~c ~d ~e}", 2, 0, "second right"},
        ProblemCase{"GiftNoRight", Format::Gift, "\nq {~a ~b ~c ~d ~e}", 2, 0, "no right answer"},
        ProblemCase{"GiftFourAnswers", Format::Gift, "q {=a ~b ~c ~d}", 1, 0, "4 answers"},
        ProblemCase{"GiftFeedback", Format::Gift, "q {\n=a#good ~b ~c ~d ~e}", 2, 0, "feedback"},
        ProblemCase{"GiftWeight", Format::Gift, "q {\n~%50%a =b ~c ~d ~e}", 2, 0, "weight"},
        ProblemCase{"GiftEmptyAnswer", Format::Gift, "q {=a\n~ ~c ~d ~e}", 2, 0, "an empty answer"},
        ProblemCase{"GiftNotClosed", Format::Gift, "q {=a ~b", 1, 0, "not closed"},
        ProblemCase{"GiftNoAnswers", Format::Gift, "\n\njust text", 3, 0, "without \"{\""},
        ProblemCase{"GiftTextAfterAnswers", Format::Gift, "q {=a ~b ~c ~d ~e} more", 1, 0,
                    "after the closing"}),
    [](const auto& info) { return std::string(info.param.name); });

// A user should see the faults of a document in one go, so a bad question costs itself and not
// those after it.
TEST(Formats, AReaderGoesOnAfterAProblemToTheNextQuestion) {
  // Two answers are too few, but the closing brace and the blank line show where the next question
  // starts.
  const ReadResult gift = readDocument(Format::Gift, "q {=a ~b}\n\nq2 {=a ~b ~c ~d ~e}\n");
  EXPECT_EQ(gift.problems.size(), 1u);
  ASSERT_EQ(gift.records.size(), 1u);
  EXPECT_EQ(gift.records[0].texts[0], "q2");
  const ReadResult aiken =
      readDocument(Format::Aiken, "q\nA. a\n\nq2\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: A\n");
  EXPECT_EQ(aiken.problems.size(), 1u);
  EXPECT_EQ(aiken.records.size(), 1u);
}

// Only the question and its answers are texts. A comment may be indented, a title may hold an
// escaped colon without ending there, and blanks around each text are dropped.
TEST(Formats, GiftCommentsTitlesAndBlanksAreNoPartOfTheTexts) {
  // The blank line inside the braces does not end the question. The second question is packed
  // without any blanks, so the signs alone have to separate its answers.
  const ReadResult read = readDocument(Format::Gift,
                                       "// a comment\n"
                                       "::Title \\: one::  Which?  {\n"
                                       "  ~ first  \n\n  =second ~third\n~fourth ~fifth }\n"
                                       "   // another\n"
                                       "q2{=a~b~c~d~e}\n");
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  ASSERT_EQ(read.records.size(), 2u);
  // The parentheses keep the commas inside the braces from being taken as separate macro
  // arguments. The answer is "2" because the equals sign stands at the second place.
  EXPECT_EQ(read.records[0].texts,
            (ExchangeTexts{"Which?", "first", "second", "third", "fourth", "fifth", "2"}));
  EXPECT_EQ(read.records[1].texts, (ExchangeTexts{"q2", "a", "b", "c", "d", "e", "1"}));
}

// A backslash before a character with no escape of its own is plain text and stays, as in a\qb and
// before the blank after x.
TEST(Formats, GiftUnknownEscapeKeepsItsBackslash) {
  const ReadResult read = readDocument(Format::Gift, "a\\qb {=x\\ ~b ~c ~d ~e\\n}");
  ASSERT_TRUE(read.problems.empty());
  EXPECT_EQ(read.records[0].texts[0], "a\\qb");
  EXPECT_EQ(read.records[0].texts[1], "x\\");
  // The escaped line break becomes a real one and is not trimmed like a typed blank. This reader
  // lets it through; importTexts is what reports it.
  EXPECT_EQ(read.records[0].texts[5], "e\n");
}

// Both A) and C. are taken within one question, the answer line may be in lower case with no blank
// after the colon, and blanks around the question go. The letter E comes back as the digit 5.
TEST(Formats, AikenTakesParenthesesAndAnyCaseOfAnswer) {
  const ReadResult read =
      readDocument(Format::Aiken, "  q  \r\nA) a\r\nB) b\r\nC. c\r\nD) d\r\nE) e\r\nanswer:E\r\n");
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(read.records[0].texts, (ExchangeTexts{"q", "a", "b", "c", "d", "e", "5"}));
}

// Both formats mark one of the choices as right and trim their texts, so an answer outside the
// choices, an edge blank or an empty text would be lost or changed.
TEST(Formats, WhatAikenAndGiftCannotHold) {
  struct Case {
    const char* name;
    ExchangeTexts texts;
    // One entry for each fault in the order of the texts, so two texts with edge blanks are listed
    // twice.
    std::vector<HoldProblem::Kind> kinds;
  };
  using K = HoldProblem::Kind;
  // Answers are numbers, not contents: "a" names no choice although choice 1 reads a. A full-width
  // 5 counts as a number, while 6 is beyond the last choice.
  const std::vector<Case> cases = {
      {"AnswerNamesNoChoice", {"q", "a", "b", "c", "d", "e", "6"}, {K::AnswerNamesNoChoice}},
      {"AnswerIsAText", {"q", "a", "b", "c", "d", "e", "a"}, {K::AnswerNamesNoChoice}},
      {"FullWidthAnswerNamesAChoice", {"q", "a", "b", "c", "d", "e", "５"}, {}},
      {"BlankAtAnEnd", {"q ", "a", " b", "c", "d", "e", "1"}, {K::EdgeBlank, K::EdgeBlank}},
      {"EmptyChoice", {"q", "a", "", "c", "d", "e", "1"}, {K::EmptyText}},
  };
  for (Format f : {Format::Aiken, Format::Gift}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(formatName(f)) + " " + c.name);
      std::vector<K> got;
      for (const HoldProblem& p : cannotHold(f, question(1, c.texts))) got.push_back(p.kind);
      EXPECT_EQ(got, c.kinds);
    }
  }
  // CSV can hold all of this at once: an edge blank, an empty choice and an answer that names
  // nothing.
  EXPECT_TRUE(cannotHold(Format::Csv, question(1, {"q ", "", "b", "c", "d", "e", "x"})).empty());
  // At the start of a question GIFT takes a bracketed word such as this for a text format, in
  // either case of letters, so the text would not come back.
  EXPECT_EQ(cannotHold(Format::Gift, question(1, {"[HTML]q", "a", "b", "c", "d", "e", "1"})).size(), 1u);
}

TEST(Formats, NamesAndExtensions) {
  EXPECT_EQ(formatOfFileName("out.CSV"), Format::Csv);
  EXPECT_EQ(formatOfFileName("dir.json/out.tab"), Format::Tsv);
  EXPECT_EQ(formatOfFileName("quiz.gift"), Format::Gift);
  EXPECT_EQ(formatOfFileName("quiz.aiken"), Format::Aiken);
  EXPECT_EQ(formatOfFileName("dir.json/out"), std::nullopt);
  EXPECT_EQ(formatOfFileName("quiz.txt"), std::nullopt);
  EXPECT_EQ(formatOfFileName(".json"), std::nullopt);
  EXPECT_EQ(formatNamed("JSON"), Format::Json);
  EXPECT_EQ(formatNamed("xml"), std::nullopt);
  EXPECT_EQ(formatOfFileName("Quiz.XLSX"), Format::Xlsx);
  // Every row's name and extensions lead back to it.
  for (const FormatRow& row : formatTable()) {
    EXPECT_EQ(formatNamed(row.name), row.format);
    for (std::string_view e : row.extensions)
      if (!e.empty()) {
        EXPECT_EQ(formatOfFileName("q." + std::string(e)), row.format) << e;
      }
  }
}

TEST(Formats, TheListsOfFormatsAreTheTable) {
  EXPECT_EQ(formatNameList(), "csv, tsv, json, aiken, gift, xlsx, moodle");
  EXPECT_EQ(formatNameChoice(), "csv, tsv, json, aiken, gift, xlsx or moodle");
  EXPECT_EQ(formatTitleChoice(), "CSV, TSV, JSON, Aiken, GIFT, xlsx or Moodle XML");
}

// Places are where the walk from the line's start finds them (a character
// a column, a stray byte one), in whatever order the offsets come, on short
// lines and on a line long enough for the map to go by its marks.
TEST(Places, AreWhereTheWalkFromTheLineStartFindsThem) {
  std::string text = "ab\n";
  for (int n = 0; n < 400; ++n) text += "é x\xff日本\xe3\x81";
  text += "\n\nend\n";
  const auto walk = [&](std::size_t offset) {
    std::size_t start = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    start = start == std::string::npos || start >= offset ? 0 : start + 1;
    std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + start, '\n'));
    std::size_t column = 1;
    for (std::size_t i = start; i < offset; ++column) {
      const std::size_t length = utf8SequenceLength(text, i);
      i += length == 0 ? 1 : length;
    }
    return std::pair{line, column};
  };
  std::vector<std::size_t> offsets;
  for (std::size_t o = 0; o <= text.size(); ++o) offsets.push_back(o);
  for (std::size_t o = text.size() + 1; o-- > 0;) offsets.push_back(o);
  std::uint32_t seed = 12345;
  for (int n = 0; n < 3000; ++n) {
    seed = seed * 1103515245u + 12345u;
    offsets.push_back((seed >> 8) % (text.size() + 1));
  }
  const LineMap map(text);
  std::size_t wrong = 0;
  for (std::size_t o : offsets) {
    const LineColumn at = map.at(o);
    if (std::pair{at.line, at.column} != walk(o) && ++wrong <= 5)
      ADD_FAILURE() << "offset " << o << ": " << at.line << ":" << at.column << ", the walk "
                    << walk(o).first << ":" << walk(o).second;
  }
  EXPECT_EQ(wrong, 0u);
}

// The bytes of a text are found in its span, whether they are asked in
// their order (going on from the last) or out of it (from the start again).
TEST(Places, OfATextsBytesAreFoundInItsSpan) {
  struct Case {
    std::string input;
    Escapes escapes;
    std::size_t decoded;  // the text's length
  };
  std::string json = "\"", csv = "\"", gift;
  std::size_t jsonLength = 0, csvLength = 0, giftLength = 0;
  for (int n = 0; n < 200; ++n) {
    json += "a\\n\\u00e9\\u3042\\ud83d\\ude00\\\"";
    jsonLength += 1 + 1 + 2 + 3 + 4 + 1;
    csv += "x\"\"\n";
    csvLength += 3;
    gift += "\\n\\~\\qé";
    giftLength += 1 + 1 + 2 + 2;
  }
  json += "\"";
  csv += "\"";
  const std::vector<Case> cases = {{json, Escapes::Json, jsonLength},
                                   {csv, Escapes::CsvQuoted, csvLength},
                                   {gift, Escapes::Gift, giftLength},
                                   {gift, Escapes::None, gift.size()}};
  for (const Case& c : cases) {
    const TextSpan span{0, c.input.size(), c.escapes};
    SpanOffsets inTurn(c.input, span);
    std::size_t last = 0;
    for (std::size_t at = 0; at <= c.decoded; ++at) {
      const std::size_t raw = inTurn.at(at);
      ASSERT_EQ(raw, inputOffset(c.input, span, at)) << at;
      ASSERT_GE(raw, last);
      last = raw;
    }
    SpanOffsets outOfTurn(c.input, span);
    for (std::size_t at : {c.decoded / 2, std::size_t{3}, c.decoded, std::size_t{0}, c.decoded / 3})
      EXPECT_EQ(outOfTurn.at(at), inputOffset(c.input, span, at)) << at;
    EXPECT_EQ(inputOffset(c.input, span, c.decoded),
              c.escapes == Escapes::None ? c.decoded : c.input.size() - (c.escapes == Escapes::Gift ? 0 : 1));
  }
}

}  // namespace
}  // namespace quorle::tools
