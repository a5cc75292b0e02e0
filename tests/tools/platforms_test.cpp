// The files of learning platforms: Moodle XML both ways, GIFT and Aiken as
// a platform writes them, html texts made plain, and a text a format holds
// only in part exported with a warning.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/exchange.h"
#include "tools/format_parts.h"
#include "tools/formats.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

std::vector<ExchangeTexts> textsOf(const ReadResult& r) {
  std::vector<ExchangeTexts> out;
  for (const Record& record : r.records) out.push_back(record.texts);
  return out;
}

std::size_t lineOf(std::string_view input, std::size_t offset) {
  return 1 + static_cast<std::size_t>(std::count(input.begin(), input.begin() + offset, '\n'));
}

// A Moodle question of five answers, the second right.
std::string multichoice(std::string_view name, std::string_view text,
                        std::string_view format = "html",
                        std::string_view fractions = "0 100 0 0 0") {
  std::string out = "<question type=\"multichoice\">\n<name><text>" + std::string(name) +
                    "</text></name>\n<questiontext format=\"" + std::string(format) +
                    "\"><text>" + std::string(text) + "</text></questiontext>\n";
  std::size_t from = 0;
  for (char c = 'a'; c <= 'e'; ++c) {
    const std::size_t space = fractions.find(' ', from);
    const std::string_view fraction = fractions.substr(from, space - from);
    from = space == std::string_view::npos ? fractions.size() : space + 1;
    out += "<answer fraction=\"" + std::string(fraction) + "\" format=\"html\"><text>" +
           std::string(1, c) + "</text></answer>\n";
  }
  return out + "</question>\n";
}

std::string quiz(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n" + std::string(body) + "</quiz>\n";
}

ExchangeTexts abc(std::string question, std::string answer = "2") {
  return {std::move(question), "a", "b", "c", "d", "e", std::move(answer)};
}

// --- Moodle XML read ---

struct ReadCase {
  const char* name;
  Format format;
  std::string input;
  bool skipOthers = false;
  std::vector<ExchangeTexts> texts;
  std::vector<std::pair<std::size_t, std::string>> problems;  // line, a part of the message
  std::vector<std::pair<std::size_t, std::string>> warnings;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PlatformInput : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PlatformInput, IsReadAsThePlatformWroteIt) {
  const ReadCase& c = GetParam();
  ReadSettings settings;
  settings.skipOthers = c.skipOthers;
  const ReadResult read = readDocument(c.format, c.input, settings);
  EXPECT_EQ(textsOf(read), c.texts);
  const auto same = [&](const std::vector<InputProblem>& got,
                        const std::vector<std::pair<std::size_t, std::string>>& want) {
    ASSERT_EQ(got.size(), want.size()) << (got.empty() ? "" : got.front().message);
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(lineOf(c.input, got[i].offset), want[i].first) << got[i].message;
      EXPECT_NE(got[i].message.find(want[i].second), std::string::npos) << got[i].message;
    }
  };
  same(read.problems, c.problems);
  same(read.warnings, c.warnings);
}

const std::string kTrueFalse =
    "<question type=\"truefalse\">\n<name><text>tf</text></name>\n"
    "<answer fraction=\"100\"><text>true</text></answer>\n</question>\n";

INSTANTIATE_TEST_SUITE_P(
    Moodle, PlatformInput,
    ::testing::Values(
        ReadCase{"CategorySkipped", Format::Moodle,
                 quiz("<question type=\"category\"><category><text>$course$/top</text></category>"
                      "</question>\n" +
                      multichoice("n", "q")),
                 false, {abc("q")}, {}, {}},
        ReadCase{"HtmlInCdataMadePlain", Format::Moodle,
                 quiz(multichoice("n", "<![CDATA[<p dir=\"ltr\"><b>a</b> &lt; b &amp;&nbsp;c"
                                       "&#x3042;&#12354;</p>]]>")),
                 false, {abc("a < b & cああ")}, {}, {}},
        ReadCase{"ParagraphsJoinedWithAWarning", Format::Moodle,
                 quiz(multichoice("n", "<![CDATA[<p>上は</p>\n<p>大水<br>下は</p>]]>")), false,
                 {abc("上は 大水 下は")}, {}, {{5, "question \"n\": a line break"}}},
        ReadCase{"PlainTextKeptAsWritten", Format::Moodle,
                 quiz(multichoice("n", "  &lt;p&gt; a  b  ", "plain_text")), false,
                 {abc("<p> a  b")}, {}, {}},
        ReadCase{"PlainTextLinesJoined", Format::Moodle,
                 quiz(multichoice("n", "a\r\n  b", "plain_text")), false, {abc("a b")}, {},
                 {{5, "a line break"}}},
        ReadCase{"FractionsAsMoodleWritesThem", Format::Moodle,
                 quiz(multichoice("n", "q", "html", "0.0000000 0 0 100.0 -0")), false,
                 {abc("q", "4")}, {}, {}},
        ReadCase{"AnotherKindToldByNameAndLine", Format::Moodle,
                 quiz(multichoice("n", "q") + kTrueFalse), false, {abc("q")},
                 {{12, "question \"tf\" (truefalse): not a multiple-choice question"}}, {}},
        ReadCase{"AnotherKindLeftOutWithSkipOthers", Format::Moodle,
                 quiz(kTrueFalse + multichoice("n", "q")), true, {abc("q")}, {},
                 {{3, "question \"tf\" (truefalse)"}}},
        ReadCase{"FourAnswers", Format::Moodle,
                 quiz("<question type=\"multichoice\"><name><text>four</text></name>"
                      "<answer fraction=\"100\"><text>a</text></answer></question>\n"),
                 false, {}, {{3, "question \"four\" (multichoice): 1 answers"}}, {}},
        ReadCase{"TwoRight", Format::Moodle, quiz(multichoice("two", "q", "html", "100 100 0 0 0")),
                 false, {}, {{3, "not one answer right"}}, {}},
        ReadCase{"PartialCredit", Format::Moodle,
                 quiz(multichoice("part", "q", "html", "100 50 0 0 0")), false, {},
                 {{3, "not one answer right"}}, {}},
        ReadCase{"EmptyAnswer", Format::Moodle,
                 "<quiz>\n" + multichoice("n", "q").replace(
                                  multichoice("n", "q").find("<text>c</text>"), 14, "<text> </text>") +
                     "</quiz>",
                 false, {}, {{7, "question \"n\": an empty answer"}}, {}},
        ReadCase{"DocumentTypeRefused", Format::Moodle,
                 "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n"
                 "<quiz>&x;</quiz>",
                 false, {}, {{2, "no well-formed XML here (or a document type"}}, {}},
        ReadCase{"UndeclaredEntityRefused", Format::Moodle,
                 quiz(multichoice("n", "&lol;")), false, {},
                 {{5, "no well-formed XML"}}, {}},
        ReadCase{"BrokenXmlToldWhereItBreaks", Format::Moodle,
                 quiz(multichoice("n", "q")) + "\n<question>", false, {abc("q")},
                 {{14, "no well-formed XML"}}, {}},
        ReadCase{"NoQuiz", Format::Moodle, "<?xml version=\"1.0\"?>\n<html></html>", false, {},
                 {{2, "no Moodle XML"}}, {}},
        // GIFT and Aiken as a learning platform writes them.
        ReadCase{"GiftCategoryAndMarks", Format::Gift,
                 "$CATEGORY: $course$/top/なぞ\n\n::n::[html]<p>a &lt; b</p>{~a =b ~c ~d ~e}\n\n"
                 "::m::[plain]q{~a =b ~c ~d ~e}\n::k::[markdown]q{~a =b ~c ~d ~e}\n"
                 "::l::[moodle]q{~a =b ~c ~d ~e}\n::u::[PLAIN]x\ny{~a =b ~c ~d ~e}\n",
                 false, {abc("a < b"), abc("q"), abc("q"), abc("q"), abc("x y")}, {},
                 {{8, "lines joined"}}},
        ReadCase{"GiftQuestionOverLinesJoined", Format::Gift,
                 "::n:: 上は大水\n   下は大火事\n{\n~a\n=b\n~c\n~d\n~e\n}\n", false,
                 {abc("上は大水 下は大火事")}, {}, {{1, "lines joined with blanks"}}},
        ReadCase{"GiftHtmlParagraphsJoined", Format::Gift, "[html]<p>a</p><p>b</p>{~a =b ~c ~d ~e}",
                 false, {abc("a b")}, {}, {{1, "lines joined"}}},
        ReadCase{"GiftWeightAfterBlanks", Format::Gift, "q {~a\n= %50%b ~c ~d ~e}", false, {},
                 {{2, "a weight"}}, {}},
        ReadCase{"AikenSmallLetter", Format::Aiken,
                 "q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: b\n\nq\nA. a\nB. b\nC. c\nD. d\nE. "
                 "e\nanswer: e\n",
                 false, {abc("q"), abc("q", "5")}, {}, {}},
        ReadCase{"AikenNoSuchLetter", Format::Aiken, "q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: f\n",
                 false, {}, {{7, "ANSWER:"}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Moodle, AQuestionOfManyAnswersIsToldByTheirCount) {
  std::string answers;
  for (int n = 0; n < 5000; ++n) answers += "<answer fraction=\"0\"><text>a</text></answer>";
  const ReadResult read = readDocument(
      Format::Moodle,
      quiz("<question type=\"multichoice\"><name><text>n</text></name>" + answers + "</question>"));
  ASSERT_EQ(read.problems.size(), 1u);
  EXPECT_NE(read.problems[0].message.find("5000 answers"), std::string::npos)
      << read.problems[0].message;
}

TEST(Moodle, ReadingStopsAtThe302ndQuestion) {
  std::string body;
  for (int n = 0; n < 400; ++n) body += multichoice(std::to_string(n), "q");
  const ReadResult read = readDocument(Format::Moodle, quiz(body));
  EXPECT_TRUE(read.stopped);
  EXPECT_EQ(read.records.size(), 301u);
}

// --- html made plain ---

TEST(HtmlText, IsMadePlainAsABrowserShowsIt) {
  struct Case {
    std::string html, text;
    bool joined;
  };
  for (const Case& c : std::vector<Case>{
           {"a  \t b", "a b", false},
           {"  <p>  a </p>  ", "a", false},
           {"<span style=\"x\">a</span>b", "ab", false},
           {"a<br/>b<BR>c", "a b c", true},
           {"a<!-- <p> -->b", "ab", false},
           {"&lt;&gt;&amp;&quot;&apos;&yen;&#65;&#x41;", "<>&\"'¥AA", false},
           {"&unknown; &#xD800; & x", "&unknown; &#xD800; & x", false},
           {"a&nbsp;&nbsp;b&#160;c", "a b c", false},
           {"<li>a</li><li>b</li>", "a b", true},
           {"a < b", "a", false},  // a lone "<" begins a tag, as in a browser
       }) {
    const formats::PlainText got = formats::htmlToPlain(c.html);
    EXPECT_EQ(got.text, c.text) << c.html;
    EXPECT_EQ(got.joined, c.joined) << c.html;
  }
}

// --- Moodle XML written ---

TEST(Moodle, TheExportIsOnePlainTextMultichoiceEach) {
  ExportQuestion q{7, {"a < b & \"c\" 'd'", "①", "x:y", "a,b", "]]>", "<![CDATA[", "３"}};
  const std::string xml = formats::writeMoodle({q});
  EXPECT_NE(xml.find("<name><text>7</text></name>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<questiontext format=\"plain_text\"><text>a &lt; b &amp; &quot;c&quot; "
                     "&apos;d&apos;</text>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<answer fraction=\"100\" format=\"plain_text\"><text>a,b</text>"),
            std::string::npos);
  EXPECT_NE(xml.find("<text>]]&gt;</text>"), std::string::npos);
  EXPECT_EQ(textsOf(readDocument(Format::Moodle, xml)),
            (std::vector<ExchangeTexts>{{q.texts[0], "①", "x:y", "a,b", "]]>", "<![CDATA[", "3"}}));
}

// --- A text the format holds only in part ---

QuestionTexts storedWith(std::size_t text, std::string_view value) {
  QuestionTexts q{sj("q"), sj("①a"), sj("②b"), sj("③c"), sj("④d"), sj("⑤e"), "1"};
  q[text] = sj(value);
  return q;
}

TEST(Export, AnEdgeBlankIsAWarningUnlessStrict) {
  for (Format format : {Format::Gift, Format::Aiken, Format::Moodle}) {
    SCOPED_TRACE(std::string(formatName(format)));
    ExportSettings settings;
    settings.format = format;
    const std::vector<QuestionTexts> set = {storedWith(2, "②b "), storedWith(0, " q")};
    const ExportResult got = exportQuestions(set, settings);
    EXPECT_TRUE(got.problems.empty());
    ASSERT_EQ(got.warnings.size(), 2u);
    EXPECT_EQ(got.warnings[0], "question 1, choice 2: a blank at its start or end, which " +
                                   std::string(formatName(format)) + " drops");
    EXPECT_NE(got.warnings[1].find("question 2, the question"), std::string::npos)
        << got.warnings[1];
    // What the format holds: the texts without the blanks, read back so.
    const ReadResult read = readDocument(format, got.document);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_EQ(read.records[0].texts[2], "b");
    EXPECT_EQ(read.records[1].texts[0], "q");
    EXPECT_EQ(got.document, exportQuestions({storedWith(0, "q"), storedWith(0, "q")}, settings)
                                .document);

    settings.strict = true;
    const ExportResult strict = exportQuestions(set, settings);
    EXPECT_TRUE(strict.document.empty());
    EXPECT_EQ(strict.problems, got.warnings);
    EXPECT_TRUE(strict.warnings.empty());
  }
}

TEST(Export, WhatCannotGoAtAllIsStillRefused) {
  for (Format format : {Format::Gift, Format::Aiken, Format::Moodle}) {
    SCOPED_TRACE(std::string(formatName(format)));
    ExportSettings settings;
    settings.format = format;
    for (const QuestionTexts& q : {storedWith(3, ""), storedWith(3, "③  ")}) {
      const ExportResult got = exportQuestions({q}, settings);
      EXPECT_TRUE(got.document.empty());
      ASSERT_FALSE(got.problems.empty());
      EXPECT_NE(got.problems.back().find("question 1, choice 3: empty"), std::string::npos)
          << got.problems.back();
    }
  }
}

}  // namespace
}  // namespace quorle::tools
