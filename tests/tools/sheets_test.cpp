// The files spreadsheets write: a header by its names, Excel's CSV and TSV
// (empty rows, a separator at the row's end, UTF-16, semicolons, quoted
// TSV fields), and xlsx workbooks made here byte by byte through libzip,
// down to those made to do harm.

#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "tests/store/store_test_util.h"
#include "tests/support/test_support.h"
#include "tools/exchange.h"
#include "tools/formats.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

using quorle::test::TempDir;
using quorle::test::readBytes;

std::vector<ExchangeTexts> textsOf(const ReadResult& r) {
  std::vector<ExchangeTexts> out;
  for (const Record& record : r.records) out.push_back(record.texts);
  return out;
}

const ExchangeTexts kAbc = {"q", "a", "b", "c", "d", "e", "1"};

// --- The rows of CSV and TSV ---

struct RowsCase {
  const char* name;
  Format format;
  std::string input;
  std::vector<ExchangeTexts> texts;
};

void PrintTo(const RowsCase& c, std::ostream* os) { *os << c.name; }

class SpreadsheetRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(SpreadsheetRows, AreReadAsTheSpreadsheetMeantThem) {
  const RowsCase& c = GetParam();
  const ReadResult read = readDocument(c.format, c.input);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(textsOf(read), c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, SpreadsheetRows,
    ::testing::Values(
        RowsCase{"JapaneseHeader", Format::Csv, "番号,問題,選択1,選択2,選択3,選択4,選択5,解答\n1,q,a,b,c,d,e,1\n",
                 {kAbc}},
        RowsCase{"HeaderWithBlanksAroundNames", Format::Csv,
                 "number, question , choice1, choice2, choice3, choice4, choice5, answer\n"
                 "1,q,a,b,c,d,e,1\n",
                 {kAbc}},
        RowsCase{"HeaderInAnotherOrder", Format::Csv,
                 "Answer,choice5,choice4,choice3,choice2,choice1,question\n1,e,d,c,b,a,q\n", {kAbc}},
        RowsCase{"HeaderOfBothLanguagesNumberInTheMiddle", Format::Tsv,
                 "問題\tchoice1\t番号\t選択2\tchoice3\tchoice4\tchoice5\t解答\nq\ta\t7\tb\tc\td\te\t1\n",
                 {kAbc}},
        RowsCase{"EmptyRowsBelowTheData", Format::Csv, "q,a,b,c,d,e,1\n,,,,,,\n,,,,,,,\n", {kAbc}},
        RowsCase{"EmptyRowBetween", Format::Tsv, "q\ta\tb\tc\td\te\t1\n\t\t\t\t\t\t\nq\ta\tb\tc\td\te\t1\n",
                 {kAbc, kAbc}},
        RowsCase{"SeparatorAtTheEndOfEveryRow", Format::Csv,
                 "number,question,choice1,choice2,choice3,choice4,choice5,answer,\n1,q,a,b,c,d,e,1,\n",
                 {kAbc}},
        RowsCase{"SeparatorAtTheEndWithoutHeader", Format::Csv, "1,q,a,b,c,d,e,1,\n", {kAbc}},
        RowsCase{"Semicolons", Format::Csv,
                 "number;question;choice1;choice2;choice3;choice4;choice5;answer\r\n"
                 "1;\"x;y\";a,b;b;c;d;e;1\r\n",
                 {{"x;y", "a,b", "b", "c", "d", "e", "1"}}},
        RowsCase{"SemicolonsWithoutHeader", Format::Csv, "q;a;b;c;d;e;1\n", {kAbc}},
        RowsCase{"TabsInACsv", Format::Csv, "q\ta\tb\tc\td\te\t1\n", {kAbc}},
        RowsCase{"TsvQuotedAsExcelQuotes", Format::Tsv,
                 "\"say \"\"hi\"\"\"\t\"a\tb\"\t\"\"\t\"z\"\t\"\"\"\"\te\t1\n",
                 {{"say \"hi\"", "a\tb", "\"\"", "\"z\"", "\"", "e", "1"}}},
        RowsCase{"TsvQuoteThatQuotesNothing", Format::Tsv, "\"a\t\"b\"c\"\t\"\tc\td\te\t1\n",
                 {{"\"a", "\"b\"c\"", "\"", "c", "d", "e", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderProblem {
  const char* name;
  std::string input;
  std::size_t line;
  std::string says;
};

void PrintTo(const HeaderProblem& c, std::ostream* os) { *os << c.name; }

class HeaderProblems : public ::testing::TestWithParam<HeaderProblem> {};

TEST_P(HeaderProblems, AreRefusedWithTheirLine) {
  const HeaderProblem& c = GetParam();
  const ImportedTexts got = importTexts(c.input, Format::Csv, Encoding::Utf8);
  EXPECT_TRUE(got.questions.empty());
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_EQ(got.problems[0].line, c.line);
  EXPECT_NE(got.problems[0].message.find(c.says), std::string::npos) << got.problems[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, HeaderProblems,
    ::testing::Values(
        HeaderProblem{"LacksAChoice", "\nnumber,question,choice1,choice2,choice3,choice5,answer\n1,q,a,b,c,d,e\n",
                      2, "the header lacks the column choice4"},
        HeaderProblem{"LacksTheAnswer", "question,choice1,choice2,choice3,choice4,choice5\nq,a,b,c,d,e\n", 1,
                      "lacks the column answer"},
        HeaderProblem{"NamesOneTwice", "問題,選択1,選択2,選択3,選択4,選択5,解答,question\nq,a,b,c,d,e,1,q\n", 1,
                      "names the column question twice"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sheets, WithoutAHeaderARowOfOtherWordsIsAQuestionAsBefore) {
  const ReadResult read = readDocument(Format::Csv, "number,question,choice1,choice2,choice3,choice4,choice5,notes\n");
  ASSERT_TRUE(read.problems.empty());
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].texts[0], "question");
}

TEST(Sheets, TheSeparatorNamedIsTakenOverTheFirstRow) {
  // Seven fields either way: by its first row, the comma; named, the
  // semicolon.
  const std::string input = "a,b,c,d,e,f,g;h;i;j;k;l;1\n";
  ReadSettings semicolon;
  semicolon.separator = ';';
  const ReadResult named = readDocument(Format::Csv, input, semicolon);
  ASSERT_TRUE(named.problems.empty());
  EXPECT_EQ(textsOf(named), (std::vector<ExchangeTexts>{{"a,b,c,d,e,f,g", "h", "i", "j", "k", "l", "1"}}));
  EXPECT_EQ(textsOf(readDocument(Format::Csv, input)),
            (std::vector<ExchangeTexts>{{"a", "b", "c", "d", "e", "f", "g;h;i;j;k;l;1"}}));
}

// TSV's texts that a reader could take for quoted ones go out quoted, and
// every text comes back as it was; those that cannot be taken so go out as
// they are, as ever.
TEST(Sheets, TsvTextsThatLookQuotedComeBackAsTheyWere) {
  ExportQuestion q;
  q.number = 1;
  q.texts = {"\"a \"\"b\"\"\"", "\"a", "b\"", "\"z\"", "\"\"", "\"x\"y", "\""};
  const std::string document = writeDocument(Format::Tsv, {q});
  EXPECT_NE(document.find("\t\"\"\"a \"\"\"\"b\"\"\"\"\"\"\"\t"), std::string::npos) << document;
  EXPECT_NE(document.find("\t\"z\"\t\"\"\t\"x\"y\t"), std::string::npos) << document;
  const ReadResult read = readDocument(Format::Tsv, document);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(textsOf(read), (std::vector<ExchangeTexts>{q.texts}));
}

// Excel's "Unicode text": UTF-16 with its byte-order mark, in either byte
// order, whatever encoding was named, in every text format.
std::string utf16(std::string_view utf8, bool little) {
  Iconv to(little ? "UTF-16LE" : "UTF-16BE", "UTF-8");
  std::string out;
  to.convert(utf8, out);
  return (little ? std::string("\xFF\xFE") : std::string("\xFE\xFF")) + out;
}

TEST(Sheets, Utf16WithItsByteOrderMarkIsReadInEveryFormat) {
  const std::string tsv = "number\tquestion\tchoice1\tchoice2\tchoice3\tchoice4\tchoice5\tanswer\r\n"
                          "1\tなぞ\ta\tb\tc\td\te\t1\r\n";
  for (const bool little : {true, false}) {
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Cp932}) {
      for (const Format format : {Format::Tsv, Format::Csv}) {
        SCOPED_TRACE(std::string(formatName(format)) + (little ? " LE" : " BE"));
        const ImportedTexts got = importTexts(utf16(tsv, little), format, encoding);
        ASSERT_TRUE(got.problems.empty()) << got.problems.front().message;
        ASSERT_EQ(got.questions.size(), 1u);
        EXPECT_EQ(got.questions[0][0], sj("なぞ"));
        EXPECT_EQ(got.lines[0], 2u);
      }
    }
  }
  const std::string aiken = "なぞ\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: B\n";
  const ImportedTexts got = importTexts(utf16(aiken, true), Format::Aiken, Encoding::Utf8);
  ASSERT_TRUE(got.problems.empty());
  EXPECT_EQ(got.questions.size(), 1u);
}

TEST(Sheets, Utf16CutInsideACharacterIsRefusedWithItsLine) {
  std::string input = utf16("q\ta\tb\tc\td\te\t1\nq", true);
  input += '\x41';  // half a code unit
  const ImportedTexts got = importTexts(input, Format::Tsv, Encoding::Utf8);
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_EQ(got.problems[0].line, 2u);
  EXPECT_NE(got.problems[0].message.find("UTF-16"), std::string::npos);
}

// --- xlsx ---

// A workbook of the parts given, as bytes.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& parts) {
  TempDir dir;
  const std::string path = dir.file("book.xlsx");
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) ADD_FAILURE() << "zip_open " << error;
  for (const auto& [name, text] : parts) {
    zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  zip_close(archive);
  return readBytes(path).value_or("");
}

const std::string kWorkbookXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"問題\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"other\" sheetId=\"2\" "
    "r:id=\"rId8\"/></sheets></workbook>";
const std::string kRelsXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/worksheet\" Target=\"worksheets/data.xml\"/>"
    "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/sharedStrings\" Target=\"strings.xml\"/></Relationships>";

std::string sheetXml(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<sheetData>" + rows + "</sheetData></worksheet>";
}

std::string stringsXml(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + items + "</sst>";
}

std::string book(const std::string& rows, const std::string& strings = stringsXml(""),
                 const std::string& styles = "") {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"xl/workbook.xml", kWorkbookXml},
      {"xl/_rels/workbook.xml.rels", kRelsXml},
      {"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\"><v>9</v></c></row>")},
      {"xl/worksheets/data.xml", sheetXml(rows)},
      {"xl/strings.xml", strings}};
  if (!styles.empty()) parts.emplace_back("xl/styles.xml", styles);
  return workbook(parts);
}

std::string inlineCell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

std::string questionRow(std::size_t row) {
  const std::string r = std::to_string(row);
  std::string out = "<row r=\"" + r + "\">";
  for (char c = 'A'; c <= 'G'; ++c) out += inlineCell(std::string(1, c) + r, c == 'G' ? "1" : "x");
  return out + "</row>";
}

TEST(Xlsx, TheFirstSheetIsReadWithEveryKindOfCell) {
  const std::string strings = stringsXml(
      "<si><t>番号</t></si><si><t xml:space=\"preserve\"> 問題 </t></si>"
      "<si><r><t>な</t></r><r><rPr><b/></rPr><t>ぞ</t></r><rPh sb=\"0\" eb=\"1\"><t>ナゾ</t></rPh></si>"
      "<si><t>a_x005F_x0041_b</t></si>");
  const std::string rows =
      "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>" +
      inlineCell("C1", "選択1") + inlineCell("D1", "選択2") + inlineCell("E1", "選択3") +
      inlineCell("F1", "選択4") + inlineCell("G1", "選択5") + inlineCell("H1", "解答") +
      "</row><row r=\"2\"/><row r=\"3\"><c r=\"A3\"/><c r=\"B3\"><v></v></c></row>"
      "<row r=\"4\"><c r=\"A4\"><v>1</v></c><c r=\"B4\" t=\"s\"><v>2</v></c><c r=\"C4\"><v>0.1</v></c>"
      "<c r=\"D4\"><v>0.30000000000000004</v></c><c r=\"E4\" t=\"b\"><v>1</v></c>"
      "<c r=\"F4\" t=\"str\"><f>A1</f><v>x&amp;y</v></c><c r=\"G4\" t=\"s\"><v>3</v></c>"
      "<c r=\"H4\"><v>3</v></c></row>"
      "<row r=\"6\"><c r=\"B6\" t=\"inlineStr\"><is><r><t>q</t></r><r><t>2</t></r></is></c>" +
      inlineCell("C6", "a") + inlineCell("D6", "b") + inlineCell("E6", "c") +
      inlineCell("F6", "d") + inlineCell("G6", "e") + "<c r=\"H6\"><v>1E+20</v></c></row>";
  const ReadResult read = readDocument(Format::Xlsx, book(rows, strings));
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(textsOf(read), (std::vector<ExchangeTexts>{{"なぞ", "0.1", "0.3", "TRUE", "x&y", "a_x0041_b", "3"},
                                                       {"q2", "a", "b", "c", "d", "e", "1e+20"}}));
  // A question's line is its row in the sheet.
  const ImportedTexts imported = importTexts(book(rows, strings), Format::Xlsx, Encoding::Utf8);
  ASSERT_TRUE(imported.problems.empty()) << imported.problems.front().message;
  EXPECT_EQ(imported.lines, (std::vector<std::size_t>{4, 6}));
}

TEST(Xlsx, ANumberIsTheTextItsCellShows) {
  const std::string styles =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00;[Red]\\-#,##0.00\"/></numFmts>"
      "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"2\"/><xf numFmtId=\"3\"/>"
      "<xf numFmtId=\"9\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"165\"/>"
      "</cellXfs></styleSheet>";
  const auto cell = [](const char* ref, int style, const char* value) {
    return std::string("<c r=\"") + ref + "\" s=\"" + std::to_string(style) + "\"><v>" + value + "</v></c>";
  };
  const std::string rows = "<row r=\"1\">" + cell("A1", 1, "1.5") + cell("B1", 2, "1234567") +
                           cell("C1", 3, "0.5") + cell("D1", 4, "0.125") + cell("E1", 5, "45292") +
                           cell("F1", 1, "-0.001") + cell("G1", 6, "-1234.5") + "</row>";
  const ReadResult read = readDocument(Format::Xlsx, book(rows, stringsXml(""), styles));
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  // A date is shown as its serial number: its format is no text's.
  EXPECT_EQ(textsOf(read), (std::vector<ExchangeTexts>{
                               {"1.50", "1,234,567", "50%", "12.5%", "45292", "0.00", "-1,234.50"}}));
}

TEST(Xlsx, AProblemOfATextIsToldByItsRow) {
  const std::string rows = questionRow(1) + "<row r=\"5\">" + inlineCell("A5", "é") +
                           inlineCell("B5", "a") + inlineCell("C5", "b") + inlineCell("D5", "c") +
                           inlineCell("E5", "d") + inlineCell("F5", "e") + inlineCell("G5", "1") +
                           "</row>";
  const ImportedTexts got = importTexts(book(rows), Format::Xlsx, Encoding::Utf8);
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_EQ(got.problems[0].line, 5u);
  EXPECT_EQ(got.problems[0].column, 0u);
  EXPECT_NE(got.problems[0].message.find("U+00E9"), std::string::npos);
}

TEST(Xlsx, ASheetIsReadUpToTheQuestionOneTooMany) {
  // As every reader: up to the 301st question, which the import then tells
  // is one too many, and not past it.
  std::string rows;
  for (std::size_t r = 1; r <= 1000; ++r) rows += questionRow(r);
  const ReadResult read = readDocument(Format::Xlsx, book(rows));
  EXPECT_TRUE(read.problems.empty());
  EXPECT_TRUE(read.stopped);
  EXPECT_EQ(read.records.size(), 301u);
  const std::string header = "<row r=\"1\">" + inlineCell("A1", "question") + inlineCell("B1", "choice1") +
                             inlineCell("C1", "choice2") + inlineCell("D1", "choice3") +
                             inlineCell("E1", "choice4") + inlineCell("F1", "choice5") +
                             inlineCell("G1", "answer") + "</row>";
  std::string withHeader = header;
  for (std::size_t r = 2; r <= 1000; ++r) withHeader += questionRow(r);
  EXPECT_EQ(readDocument(Format::Xlsx, book(withHeader)).records.size(), 301u);
}

// Rows of empty fields (Excel's below the data) are no questions: they do
// not count towards the most a set holds.
TEST(Sheets, EmptyRowsDoNotCountAsQuestions) {
  std::string csv = "question,choice1,choice2,choice3,choice4,choice5,answer\n";
  for (int n = 0; n < 300; ++n) csv += "q,a,b,c,d,e,1\n";
  for (int n = 0; n < 50; ++n) csv += ",,,,,,\n";
  const ReadResult read = readDocument(Format::Csv, csv);
  EXPECT_TRUE(read.problems.empty());
  EXPECT_FALSE(read.stopped);
  EXPECT_EQ(read.records.size(), 300u);
}

struct XlsxRefusal {
  const char* name;
  std::string bytes;
  std::size_t line;
  std::string says;
};

void PrintTo(const XlsxRefusal& c, std::ostream* os) { *os << c.name; }

class XlsxRefusals : public ::testing::TestWithParam<XlsxRefusal> {};

TEST_P(XlsxRefusals, AreTold) {
  const XlsxRefusal& c = GetParam();
  const ImportedTexts got = importTexts(c.bytes, Format::Xlsx, Encoding::Utf8);
  EXPECT_TRUE(got.questions.empty());
  ASSERT_EQ(got.problems.size(), 1u);
  EXPECT_EQ(got.problems[0].line, c.line) << got.problems[0].message;
  EXPECT_NE(got.problems[0].message.find(c.says), std::string::npos) << got.problems[0].message;
}

std::string entityBook() {
  // An external entity would bring in a file of the machine; a billion
  // laughs would take its memory. Neither is ever expanded.
  return book(
      "<row r=\"1\">" + inlineCell("A1", "&xxe;") + "</row>",
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>&xxe;</t></si></sst>");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, XlsxRefusals,
    ::testing::Values(
        XlsxRefusal{"NoZip", "number,question\n", 1, "no xlsx workbook"},
        XlsxRefusal{"NoWorkbook", workbook({{"a.txt", "x"}}), 1, "xl/workbook.xml"},
        XlsxRefusal{"NoSheet",
                    workbook({{"xl/workbook.xml", kWorkbookXml}, {"xl/_rels/workbook.xml.rels", kRelsXml}}),
                    1, "xl/worksheets/data.xml"},
        XlsxRefusal{"DocumentType", entityBook(), 1, "document type"},
        XlsxRefusal{"ZipBomb",
                    book("", stringsXml("<si><t>" + std::string(std::size_t{17} << 20, 'a') + "</t></si>")), 1,
                    "larger than 16,777,216 bytes"},
        XlsxRefusal{"BrokenXml", book("<row r=\"1\"><c>"), 1, "no XML"},
        XlsxRefusal{"SharedStringMissing", book(questionRow(1) + "<row r=\"3\"><c t=\"s\"><v>4</v></c></row>"), 3,
                    "shared string 4"},
        XlsxRefusal{"CellFarRight", book(questionRow(1) + "<row r=\"2\">" + inlineCell("XFD2", "x") + "</row>"),
                    2, "XFD2"},
        XlsxRefusal{"RowsOutOfOrder", book(questionRow(4) + questionRow(2)), 4, "a row numbered 2 after row 4"},
        XlsxRefusal{"RowShortOfTheHeader",
                    book("<row r=\"1\">" + inlineCell("A1", "question") + inlineCell("B1", "answer") + "</row>"),
                    1, "lacks the column choice1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Xlsx, TheWorkbookWrittenHoldsTextCellsReadBackAsTheyWere) {
  ExportQuestion q;
  q.number = 1;
  q.texts = {"100%", "１", "007", " a ", "=1+1", "x,\"y\":z _x0041_ _x005F_", "1"};
  const std::string document = writeDocument(Format::Xlsx, {q});
  ASSERT_EQ(document.substr(0, 2), "PK");
  const ReadResult read = readDocument(Format::Xlsx, document);
  ASSERT_TRUE(read.problems.empty()) << read.problems.front().message;
  EXPECT_EQ(textsOf(read), (std::vector<ExchangeTexts>{q.texts}));
}

}  // namespace
}  // namespace quorle::tools
