#pragma once
// The readers and writers of each format (tools/formats.h dispatches), and
// what they share.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tools/formats.h"

namespace quorle::tools::formats {

// separator 0: the one the first row uses.
ReadResult readCsv(std::string_view input, char separator = 0);
ReadResult readTsv(std::string_view input);
ReadResult readJson(std::string_view input);
ReadResult readAiken(std::string_view input);
ReadResult readGift(std::string_view input);
ReadResult readXlsx(std::string_view input);
ReadResult readMoodle(std::string_view input, const ReadSettings& settings);

std::string writeCsv(const std::vector<ExportQuestion>& questions);
std::string writeTsv(const std::vector<ExportQuestion>& questions);
std::string writeJson(const std::vector<ExportQuestion>& questions);
std::string writeAiken(const std::vector<ExportQuestion>& questions);
std::string writeGift(const std::vector<ExportQuestion>& questions);
std::string writeXlsx(const std::vector<ExportQuestion>& questions);
std::string writeMoodle(const std::vector<ExportQuestion>& questions);

// The text formats GIFT takes from "[...]" in front of a question.
inline constexpr std::array<std::string_view, 4> kGiftTextFormats = {"[html]", "[moodle]",
                                                                     "[plain]", "[markdown]"};

// A text of a learning platform made plain (tools/html_text.cpp).
struct PlainText {
  std::string text;
  bool joined = false;  // a line break inside it was joined with a blank
};
// An html text as it is shown: tags dropped, the entities of XML, &nbsp;
// (a blank), a few more named ones and character references decoded, a
// run of blanks one blank, none at the ends, a line break (<br>, <p> and
// the other elements that break a line) a blank (joined).
PlainText htmlToPlain(std::string_view html);
// A line break (LF, CR LF or CR) with the blanks around it one blank.
PlainText joinedLines(std::string_view text);

// The rows of a table format (CSV, TSV, a workbook's sheet) as questions.
// Rows whose fields are all empty are passed over. A first row whose
// fields are all column names (kColumnNames or kJapaneseColumnNames, in any
// order and case, blanks around them left out) is the header, and the
// columns are taken by its names (the number column may be left out; a
// text's column may not, nor may a name stand twice). Without one the
// columns are the seven texts or the number and seven texts, as many as
// the first row has. An empty field after the last column (a separator at
// the end of the row) is no column.
struct TableRow {
  std::vector<std::string> fields;
  std::vector<TextSpan> spans;
  std::size_t begin = 0;
};
void rowsToRecords(std::vector<TableRow>& rows, ReadResult& out);
// The row is the header: its fields are all column names (a last empty
// one left out).
bool isHeaderRow(const TableRow& row);
bool isHeaderRow(const std::vector<std::string>& fields);
// The rows so far hold a 302nd question (the first row may be the header):
// a reader of rows stops collecting there. A reader collects no row whose
// fields are all empty (emptyRow), which is no question.
bool pastTheMostQuestions(const std::vector<TableRow>& rows);
bool emptyRow(const TableRow& row);
// rowsToRecords, of rows collected up to pastTheMostQuestions: the 302nd
// question's row left out, the stop told (QuestionCount).
void rowsToRecordsStopping(std::vector<TableRow>& rows, ReadResult& out);

// Reading stops before the input's 302nd question: with a 301st the input
// is no set, and what follows changes nothing. A reader counts the
// questions as they begin (read as records or not), with where the 301st
// began: true when reading stops before the count-th (ReadResult::stopped).
// Unless the 301 were all read as records (the import then tells that the
// set would hold too many), says so as a problem at the 301st.
struct QuestionCount {
  std::size_t count = 0;
  std::size_t at301 = 0;
  bool stopsAt(ReadResult& out, std::size_t begin);
};

// The problems found have reached kMostProblems: true once reading is to
// stop, where it stops kept (ReadResult::problemsStop).
bool tooManyProblems(ReadResult& out, std::size_t at);

// One line of a text: [begin, end) without its line end; next is where the
// line after it starts.
struct TextLine {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t next = 0;
};
// The lines of the text; a line ends at LF, a CR before it is no part of it.
std::vector<TextLine> splitLines(std::string_view text);

// ASCII blanks (space, tab) at either end of [begin, end) left out.
void trimBlanks(std::string_view text, std::size_t& begin, std::size_t& end);
bool isBlankLine(std::string_view text, const TextLine& line);

}  // namespace quorle::tools::formats
