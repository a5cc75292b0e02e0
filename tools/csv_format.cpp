// CSV (RFC 4180) through libcsv, and TSV.
//
// CSV as written: a header row, then one row per question; rows end in
// CR LF; a field is put between double quotes when it holds a comma, a
// double quote, CR or LF, or begins or ends with a blank, and a double
// quote in it is doubled. As read: the same, strictly (a stray quote is an
// error), with any of CR, LF or CR LF ending a row, blank rows passed over,
// and blanks kept as part of a field whether it is quoted or not. The
// separator is the comma, or the semicolon or tab a spreadsheet writes
// instead: the first of the three that makes the first row a header or a
// question (seven to nine fields), unless the user names it.
//
// TSV as written: the same rows with the fields between tabs, rows ending
// in LF (a text never holds a tab or a line break), no quoting but where a
// reader would take the text for a field quoted as a spreadsheet quotes it.
// As read: each line a row, split at every tab; CR LF or LF end a line;
// blank lines are passed over. A spreadsheet puts a field that holds a
// double quote or a tab between double quotes, the quotes in it doubled:
// such a field ("a ""b"" c") is unquoted; any other field is taken as it
// stands, a double quote at its start or not ("z" stays "z", as quorle has
// always written and read it). So it is split here rather than through
// libcsv, which would take every field that begins with a quote as quoted.

#include <csv.h>

#include <string>
#include <vector>

#include "tools/format_parts.h"
#include "tools/i18n.h"

namespace quorle::tools::formats {
namespace {

bool needsQuotes(std::string_view text) {
  if (text.empty()) return false;
  if (text.find_first_of(",\"\r\n") != std::string_view::npos) return true;
  return text.front() == ' ' || text.back() == ' ' || text.front() == '\t' || text.back() == '\t';
}

void appendField(std::string& out, std::string_view text) {
  if (!needsQuotes(text)) {
    out += text;
    return;
  }
  const std::size_t size = csv_write(nullptr, 0, text.data(), text.size());
  const std::size_t at = out.size();
  out.resize(at + size);
  csv_write(out.data() + at, size, text.data(), text.size());
}

// Where the quoted part that starts after an opening quote at from - 1
// closes: the first double quote that is not one of a doubled pair, or
// npos.
std::size_t closingQuote(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;
      continue;
    }
    return i;
  }
  return std::string_view::npos;
}

std::string undoubled(std::string_view quoted) {
  std::string out;
  out.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    out += quoted[i];
    if (quoted[i] == '"' && i + 1 < quoted.size() && quoted[i + 1] == '"') ++i;
  }
  return out;
}

// A TSV text that the reader, reading it as written, would take for a
// spreadsheet's quoted field: it begins with a quote, and either its
// closing quote is its end and what it quotes holds a quote, or the quoted
// part runs on past it into the fields after it.
bool needsTsvQuotes(std::string_view text) {
  if (text.empty() || text.front() != '"') return false;
  const std::size_t close = closingQuote(text, 1);
  if (close == std::string_view::npos) return true;
  if (close + 1 != text.size()) return false;
  return undoubled(text.substr(1, close - 1)).find('"') != std::string::npos;
}

void appendTsvField(std::string& out, std::string_view text) {
  if (!needsTsvQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
}

// The separator of a CSV input: the first of comma, semicolon and tab that
// splits the first row (outside quotes) into a header or a question.
char csvSeparator(std::string_view input) {
  for (const char separator : {',', ';', '\t'}) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < input.size(); ++i) {
      const char c = input[i];
      if (quoted) {
        if (c == '"' && i + 1 < input.size() && input[i + 1] == '"') {
          fields.back() += c;
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          fields.back() += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == separator) {
        fields.emplace_back();
      } else if (c == '\r' || c == '\n') {
        if (fields.size() > 1 || !fields.back().empty()) break;
      } else {
        fields.back() += c;
      }
    }
    if (isHeaderRow(fields) || (fields.size() >= kExchangeTexts && fields.size() <= kExchangeTexts + 2))
      return separator;
  }
  return ',';
}

// The header and a row for each question, the fields apart by the
// separator, each row ended by rowEnd; a text is put in by appendText.
template <typename AppendText>
std::string writeTable(const std::vector<ExportQuestion>& questions, char separator,
                       std::string_view rowEnd, AppendText appendText) {
  std::string out;
  for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
    if (i) out += separator;
    out += kColumnNames[i];
  }
  out += rowEnd;
  for (const ExportQuestion& q : questions) {
    out += std::to_string(q.number);
    for (const std::string& text : q.texts) {
      out += separator;
      appendText(out, text);
    }
    out += rowEnd;
  }
  return out;
}

// What the parser's callbacks build: a field ends at the byte last fed (a
// comma, CR or LF), or at the end of the input.
struct CsvParse {
  std::string_view input;
  std::size_t fedTo = 0;        // offset after the bytes fed so far
  std::size_t fieldFrom = 0;    // where the next field's bytes may start
  bool finishing = false;
  TableRow row;
  std::vector<TableRow> rows;
  bool full = false;  // past the most questions a set holds: no more is read
};

int noBlanks(unsigned char) { return 0; }

void onField(void* data, std::size_t length, void* state) {
  auto& s = *static_cast<CsvParse*>(state);
  std::size_t start = s.fieldFrom;
  // The line ends between two rows are no part of the next row.
  if (s.row.fields.empty())
    while (start < s.input.size() && (s.input[start] == '\r' || s.input[start] == '\n')) ++start;
  const std::size_t end = s.finishing ? s.input.size() : s.fedTo - 1;
  if (s.row.fields.empty()) {
    s.row.begin = start;
    s.row.fields.reserve(kColumnNames.size());
    s.row.spans.reserve(kColumnNames.size());
  }
  TextSpan span;
  span.begin = start;
  span.end = std::max(start, end);
  span.escapes = start < s.input.size() && s.input[start] == '"' ? Escapes::CsvQuoted : Escapes::None;
  s.row.fields.emplace_back(static_cast<const char*>(data), length);
  s.row.spans.push_back(span);
  s.fieldFrom = s.fedTo;
}

void onRow(int, void* state) {
  auto& s = *static_cast<CsvParse*>(state);
  // A row of empty fields is no question, and is not counted as one.
  if (!s.row.fields.empty() && !emptyRow(s.row)) {
    s.rows.push_back(std::move(s.row));
    s.full = pastTheMostQuestions(s.rows);
  }
  s.row = TableRow();
  s.fieldFrom = s.fedTo;
}

}  // namespace

std::string writeCsv(const std::vector<ExportQuestion>& questions) {
  return writeTable(questions, ',', "\r\n", appendField);
}

std::string writeTsv(const std::vector<ExportQuestion>& questions) {
  return writeTable(questions, '\t', "\n", appendTsvField);
}

ReadResult readCsv(std::string_view input, char separator) {
  ReadResult out;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    out.problems.push_back({0, false, tr("out of memory")});
    return out;
  }
  if (separator == 0) separator = csvSeparator(input);
  csv_set_delim(&parser, static_cast<unsigned char>(separator));
  csv_set_space_func(&parser, noBlanks);
  CsvParse s;
  s.input = input;
  std::size_t at = 0;
  bool failed = false;
  while (at < input.size()) {
    // Up to and with the next byte that can end a field, so that a field
    // ends at the last byte fed.
    std::size_t next = at;
    while (next < input.size() && input[next] != separator && input[next] != '\r' &&
           input[next] != '\n')
      ++next;
    next = next == input.size() ? next : next + 1;
    s.fedTo = next;
    const std::size_t taken = csv_parse(&parser, input.data() + at, next - at, onField, onRow, &s);
    if (taken != next - at) {
      out.problems.push_back(
          {at + taken, true,
           csv_error(&parser) == CSV_EPARSE
               ? tr("a double quote out of place (a quoted field ends at its closing quote; a "
                    "quote inside a field is doubled)")
               : tr("out of memory")});
      failed = true;
      break;
    }
    at = next;
    if (s.full) break;
  }
  if (!failed && !s.full) {
    s.finishing = true;
    s.fedTo = input.size();
    if (csv_fini(&parser, onField, onRow, &s) != 0) {
      out.problems.push_back(
          {s.fieldFrom, true, tr("a quoted field is not closed before the end of the input")});
      failed = true;
    }
  }
  csv_free(&parser);
  if (failed) return out;
  rowsToRecordsStopping(s.rows, out);
  return out;
}

ReadResult readTsv(std::string_view input) {
  ReadResult out;
  std::vector<TableRow> rows;
  for (const TextLine& line : splitLines(input)) {
    if (line.begin == line.end) continue;
    TableRow row;
    row.begin = line.begin;
    const std::string_view text = input.substr(0, line.end);
    std::size_t start = line.begin;
    for (;;) {
      if (start < line.end && text[start] == '"') {
        const std::size_t close = closingQuote(text, start + 1);
        if (close != std::string_view::npos && (close + 1 == line.end || text[close + 1] == '\t')) {
          std::string unquoted = undoubled(text.substr(start + 1, close - start - 1));
          if (unquoted.find_first_of("\"\t") != std::string::npos) {
            row.fields.push_back(std::move(unquoted));
            row.spans.push_back(TextSpan{start, close + 1, Escapes::CsvQuoted});
            if (close + 1 == line.end) break;
            start = close + 2;
            continue;
          }
        }
      }
      std::size_t tab = input.find('\t', start);
      if (tab == std::string_view::npos || tab > line.end) tab = line.end;
      row.fields.emplace_back(input.substr(start, tab - start));
      row.spans.push_back(TextSpan{start, tab, Escapes::None});
      if (tab == line.end) break;
      start = tab + 1;
    }
    if (emptyRow(row)) continue;
    rows.push_back(std::move(row));
    if (pastTheMostQuestions(rows)) break;
  }
  rowsToRecordsStopping(rows, out);
  return out;
}

}  // namespace quorle::tools::formats
