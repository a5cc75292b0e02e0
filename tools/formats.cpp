#include "tools/formats.h"

#include <algorithm>

#include "store/question_set.h"
#include "tools/format_parts.h"
#include "tools/i18n.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

ReadResult readCsvRow(std::string_view input, const ReadSettings& settings) {
  return formats::readCsv(input, settings.separator);
}
ReadResult readTsvRow(std::string_view input, const ReadSettings&) {
  return formats::readTsv(input);
}
ReadResult readJsonRow(std::string_view input, const ReadSettings&) {
  return formats::readJson(input);
}
ReadResult readAikenRow(std::string_view input, const ReadSettings&) {
  return formats::readAiken(input);
}
ReadResult readGiftRow(std::string_view input, const ReadSettings&) {
  return formats::readGift(input);
}
ReadResult readXlsxRow(std::string_view input, const ReadSettings&) {
  return formats::readXlsx(input);
}
ReadResult readMoodleRow(std::string_view input, const ReadSettings& settings) {
  return formats::readMoodle(input, settings);
}

using Bytes = FormatRow::Bytes;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

static_assert(kMostQuestionsOfASet == QuestionSet::kHighestIndex);

// The list of names joined as the user's language joins a list, the last
// two by "or" when `choice`.
std::string joined(bool titles, bool choice) {
  const std::vector<FormatRow>& table = formatTable();
  std::string out;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string_view word = titles ? table[i].title : table[i].name;
    if (i == 0) {
      out = word;
    } else if (choice && i + 1 == table.size()) {
      out = fill(tr("{1} or {2}"), {out, word});
    } else {
      out += tr(", ");
      out += word;
    }
  }
  return out;
}

}  // namespace

const std::vector<FormatRow>& formatTable() {
  // A new format is a row here, its enumerator in formats.h and its file
  // (tools/format_parts.h declares its reader and writer).
  static const std::vector<FormatRow> table = {
      {Format::Csv, "csv", "CSV", {"csv", ""}, Bytes::Text, readCsvRow, formats::writeCsv},
      {Format::Tsv, "tsv", "TSV", {"tsv", "tab"}, Bytes::Text, readTsvRow, formats::writeTsv},
      {Format::Json, "json", "JSON", {"json", ""}, Bytes::Utf8, readJsonRow, formats::writeJson},
      {Format::Aiken, "aiken", "Aiken", {"aiken", ""}, Bytes::Text, readAikenRow,
       formats::writeAiken, true, true, true, false},
      {Format::Gift, "gift", "GIFT", {"gift", ""}, Bytes::Text, readGiftRow, formats::writeGift,
       true, true, true, true},
      {Format::Xlsx, "xlsx", "xlsx", {"xlsx", ""}, Bytes::Binary, readXlsxRow,
       formats::writeXlsx},
      {Format::Moodle, "moodle", "Moodle XML", {"xml", ""}, Bytes::Utf8, readMoodleRow,
       formats::writeMoodle, true, true, true, false},
  };
  return table;
}

const FormatRow& formatRow(Format format) {
  for (const FormatRow& row : formatTable())
    if (row.format == format) return row;
  return formatTable().front();
}

std::string_view formatName(Format format) { return formatRow(format).name; }

std::optional<Format> formatNamed(std::string_view name) {
  const std::string key = lowered(name);
  for (const FormatRow& row : formatTable())
    if (row.name == key) return row.format;
  return std::nullopt;
}

std::optional<Format> formatOfFileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = lowered(file.substr(dot + 1));
  for (const FormatRow& row : formatTable())
    for (std::string_view e : row.extensions)
      if (!e.empty() && e == extension) return row.format;
  return std::nullopt;
}

std::string formatNameList() { return joined(false, false); }
std::string formatNameChoice() { return joined(false, true); }
std::string formatTitleChoice() { return joined(true, true); }

// The whole text must be the digit: "12" or "1 " names no choice.
std::optional<std::size_t> choiceNamedBy(std::string_view answer) {
  static const std::array<std::string_view, 5> fullWidth = {"１", "２", "３", "４", "５"};
  for (std::size_t i = 0; i < 5; ++i) {
    const char half[2] = {static_cast<char>('1' + i), '\0'};
    if (answer == std::string_view(half, 1) || answer == fullWidth[i]) return i;
  }
  return std::nullopt;
}

std::vector<HoldProblem> cannotHold(Format format, const ExportQuestion& question) {
  std::vector<HoldProblem> out;
  const FormatRow& row = formatRow(format);
  if (row.choiceAnswer && !choiceNamedBy(question.texts[6]))
    out.push_back({kExchangeTexts, HoldProblem::Kind::AnswerNamesNoChoice});
  for (std::size_t t = 0; t < 6; ++t) {
    const std::string& text = question.texts[t];
    if (text.empty()) {
      if (row.needsEveryChoice) out.push_back({t, HoldProblem::Kind::EmptyText});
      continue;
    }
    if (row.dropsEdgeBlanks && (isBlank(text.front()) || isBlank(text.back())))
      out.push_back({t, HoldProblem::Kind::EdgeBlank});
    if (row.textFormatMarks && t == 0) {
      const std::string start = lowered(text.substr(0, 10));
      for (std::string_view marker : formats::kGiftTextFormats)
        if (start.rfind(marker, 0) == 0) out.push_back({t, HoldProblem::Kind::LooksLikeTextFormat});
    }
  }
  return out;
}

std::string writeDocument(Format format, const std::vector<ExportQuestion>& questions) {
  return formatRow(format).write(questions);
}

ReadResult readDocument(Format format, std::string_view input, const ReadSettings& settings) {
  const FormatRow& row = formatRow(format);
  if (!row.read) return {};
  return row.read(input, settings);
}

std::size_t inputOffset(std::string_view input, const TextSpan& span, std::size_t at) {
  return SpanOffsets(input, span).at(at);
}

namespace {

// The raw bytes of the span's first character from `raw`, and the text's
// bytes they make.
struct Step {
  std::size_t raw;
  std::size_t decoded;
};

Step stepOf(std::string_view input, Escapes escapes, std::size_t raw, std::size_t end) {
  switch (escapes) {
    case Escapes::None:
      return {1, 1};
    case Escapes::CsvQuoted:
      return {input[raw] == '"' && raw + 1 < end && input[raw + 1] == '"' ? 2u : 1u, 1};
    case Escapes::Gift:
      if (input[raw] == '\\' && raw + 1 < end) {
        const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(input, raw + 1));
        // "\n" is one byte of text; "\~" and the like the character alone;
        // an unknown escape keeps its backslash.
        const char c = input[raw + 1];
        const bool known = c == 'n' || c == '~' || c == '=' || c == '#' || c == '{' || c == '}' ||
                           c == ':' || c == '\\';
        if (known) return {1 + length, c == 'n' ? 1 : length};
      }
      return {1, 1};
    case Escapes::Json:
      if (input[raw] != '\\') return {1, 1};
      if (raw + 1 < end && input[raw + 1] == 'u' && raw + 6 <= end) {
        const unsigned value = static_cast<unsigned>(
            std::stoul(std::string(input.substr(raw + 2, 4)), nullptr, 16));
        // A surrogate pair: one character of four bytes.
        if (value >= 0xD800 && value <= 0xDBFF && raw + 12 <= end && input[raw + 6] == '\\')
          return {12, 4};
        return {6, value < 0x80 ? 1u : value < 0x800 ? 2u : 3u};
      }
      return {2, 1};
  }
  return {1, 1};
}

}  // namespace

SpanOffsets::SpanOffsets(std::string_view input, const TextSpan& span)
    : input_(input), span_(span), end_(std::min(span.end, input.size())) {
  raw_ = span.begin;
  decoded_ = 0;
  // The opening quote.
  if (span.escapes == Escapes::CsvQuoted || span.escapes == Escapes::Json) ++raw_;
}

std::size_t SpanOffsets::at(std::size_t decoded) {
  if (span_.escapes == Escapes::None) return span_.begin + decoded;
  // The walk's places before where it stopped all lie before the byte asked
  // before; it goes on only towards a byte after that one.
  if (decoded < asked_) *this = SpanOffsets(input_, span_);
  asked_ = decoded;
  while (raw_ < end_ && decoded_ < decoded) {
    const Step step = stepOf(input_, span_.escapes, raw_, end_);
    raw_ += step.raw;
    decoded_ += step.decoded;
  }
  return raw_;
}

namespace formats {

bool QuestionCount::stopsAt(ReadResult& out, std::size_t begin) {
  ++count;
  if (count == kMostQuestionsOfASet + 1) at301 = begin;
  if (count <= kMostQuestionsOfASet + 1) return false;
  out.stopped = true;
  if (out.records.size() <= kMostQuestionsOfASet)
    out.problems.push_back({at301, false,
                            fill(tr("question {1}: a set holds at most 300 questions"),
                                 {std::to_string(kMostQuestionsOfASet + 1)})});
  return true;
}

bool tooManyProblems(ReadResult& out, std::size_t at) {
  if (out.problems.size() < kMostProblems) return false;
  if (!out.problemsStop) out.problemsStop = at;
  out.stopped = true;
  return true;
}

// "a\r\nb" gives {0, 1, 3} and {3, 4, 4}. An empty text has no lines, and an LF at the very end
// starts no further one.
std::vector<TextLine> splitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    TextLine line;
    line.begin = start;
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    // Without the first test, an empty line would look at the byte before its own start. A CR that
    // ends the last line goes too, even with no LF after it.
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    start = line.next;
  }
  return lines;
}

// A range of blanks alone ends with begin equal to end, which isBlankLine relies on.
void trimBlanks(std::string_view text, std::size_t& begin, std::size_t& end) {
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
}

bool isBlankLine(std::string_view text, const TextLine& line) {
  std::size_t b = line.begin, e = line.end;
  trimBlanks(text, b, e);
  return b == e;
}

namespace {

// The column a header's field names: 0 the number, 1 to 7 the texts.
std::optional<std::size_t> columnNamed(std::string_view field) {
  std::size_t begin = 0, end = field.size();
  trimBlanks(field, begin, end);
  const std::string_view name = field.substr(begin, end - begin);
  const std::string key = lowered(name);
  for (std::size_t i = 0; i < kColumnNames.size(); ++i)
    if (key == kColumnNames[i] || name == kJapaneseColumnNames[i]) return i;
  return std::nullopt;
}

// The fields but an empty last one.
std::size_t withoutEmptyLast(const std::vector<std::string>& fields) {
  return !fields.empty() && fields.back().empty() ? fields.size() - 1 : fields.size();
}

bool allEmpty(const TableRow& row) {
  return std::all_of(row.fields.begin(), row.fields.end(),
                     [](const std::string& f) { return f.empty(); });
}

}  // namespace

bool isHeaderRow(const std::vector<std::string>& fields) {
  const std::size_t count = withoutEmptyLast(fields);
  if (count == 0) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (!columnNamed(fields[i])) return false;
  return true;
}

bool isHeaderRow(const TableRow& row) { return isHeaderRow(row.fields); }

bool emptyRow(const TableRow& row) { return allEmpty(row); }

bool pastTheMostQuestions(const std::vector<TableRow>& rows) {
  return rows.size() > kMostQuestionsOfASet + 1 &&
         rows.size() - (isHeaderRow(rows[0]) ? 1 : 0) > kMostQuestionsOfASet + 1;
}

void rowsToRecordsStopping(std::vector<TableRow>& rows, ReadResult& out) {
  if (!pastTheMostQuestions(rows)) {
    rowsToRecords(rows, out);
    return;
  }
  const std::size_t at302 = rows.back().begin;
  rows.pop_back();
  const std::size_t at301 = rows.back().begin;
  rowsToRecords(rows, out);
  QuestionCount count{kMostQuestionsOfASet + 1, at301};
  count.stopsAt(out, at302);
}

void rowsToRecords(std::vector<TableRow>& rows, ReadResult& out) {
  rows.erase(std::remove_if(rows.begin(), rows.end(), allEmpty), rows.end());
  if (rows.empty()) return;
  // Where each text stands in a row, and how many fields a row has.
  std::array<std::size_t, kExchangeTexts> at{};
  std::size_t columns = 0;
  const bool header = isHeaderRow(rows[0].fields);
  if (header) {
    const TableRow& names = rows[0];
    columns = withoutEmptyLast(names.fields);
    std::array<std::optional<std::size_t>, kColumnNames.size()> found;
    for (std::size_t f = 0; f < columns; ++f) {
      const std::size_t column = *columnNamed(names.fields[f]);
      if (found[column]) {
        out.problems.push_back(
            {names.spans[f].begin, false,
             fill(tr("the header names the column {1} twice"), {kColumnNames[column]})});
        return;
      }
      found[column] = f;
    }
    for (std::size_t t = 0; t < kExchangeTexts; ++t) {
      if (!found[t + 1]) {
        out.problems.push_back(
            {names.begin, false,
             fill(tr("the header lacks the column {1}"), {kColumnNames[t + 1]})});
        return;
      }
      at[t] = *found[t + 1];
    }
  } else {
    columns = rows[0].fields.size();
    if (columns == kExchangeTexts + 2 && rows[0].fields.back().empty()) --columns;
    if (columns != kExchangeTexts && columns != kExchangeTexts + 1) {
      out.problems.push_back(
          {rows[0].begin, false,
           fill(tr("{1} fields: a question is seven (question, five choices, answer), or eight "
                   "with its number first"),
                {std::to_string(columns)})});
      return;
    }
    const std::size_t skip = columns - kExchangeTexts;  // the number column
    for (std::size_t t = 0; t < kExchangeTexts; ++t) at[t] = t + skip;
  }
  out.records.reserve(rows.size());
  for (std::size_t r = header ? 1 : 0; r < rows.size(); ++r) {
    TableRow& row = rows[r];
    if (row.fields.size() == columns + 1 && row.fields.back().empty()) {
      row.fields.pop_back();
      row.spans.pop_back();
    }
    if (row.fields.size() != columns) {
      out.problems.push_back(
          {row.begin, false,
           fill(header ? tr("{1} fields, but the header has {2}")
                       : tr("{1} fields, but the first row has {2}"),
                {std::to_string(row.fields.size()), std::to_string(columns)})});
      continue;
    }
    Record record;
    record.begin = row.begin;
    for (std::size_t t = 0; t < kExchangeTexts; ++t) {
      record.texts[t] = std::move(row.fields[at[t]]);
      record.spans[t] = row.spans[at[t]];
    }
    out.records.push_back(std::move(record));
  }
}

}  // namespace formats
}  // namespace quorle::tools
