#include "tools/formats.h"

#include <algorithm>

#include "store/question_set.h"
#include "tools/format_parts.h"
#include "tools/i18n.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

struct FormatEntry {
  Format format;
  std::string_view name;
};
constexpr std::array<FormatEntry, 5> kFormats = {{{Format::Csv, "csv"},
                                                  {Format::Tsv, "tsv"},
                                                  {Format::Json, "json"},
                                                  {Format::Aiken, "aiken"},
                                                  {Format::Gift, "gift"}}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

static_assert(kMostQuestionsOfASet == QuestionSet::kHighestIndex);

}  // namespace

std::string_view formatName(Format format) {
  for (const FormatEntry& e : kFormats)
    if (e.format == format) return e.name;
  return "csv";
}

std::optional<Format> formatNamed(std::string_view name) {
  const std::string key = lowered(name);
  for (const FormatEntry& e : kFormats)
    if (e.name == key) return e.format;
  return std::nullopt;
}

std::optional<Format> formatOfFileName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string extension = lowered(file.substr(dot + 1));
  if (extension == "tab") return Format::Tsv;
  return formatNamed(extension);
}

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
  if (format != Format::Aiken && format != Format::Gift) return out;
  // Both name the right choice and keep no answer text of their own; both
  // take every text without the blanks at its ends, and need each choice.
  if (!choiceNamedBy(question.texts[6]))
    out.push_back({kExchangeTexts, HoldProblem::Kind::AnswerNamesNoChoice});
  for (std::size_t t = 0; t < 6; ++t) {
    const std::string& text = question.texts[t];
    if (text.empty()) {
      out.push_back({t, HoldProblem::Kind::EmptyText});
      continue;
    }
    if (isBlank(text.front()) || isBlank(text.back()))
      out.push_back({t, HoldProblem::Kind::EdgeBlank});
    if (format == Format::Gift && t == 0) {
      const std::string start = lowered(text.substr(0, 10));
      for (std::string_view marker : formats::kGiftTextFormats)
        if (start.rfind(marker, 0) == 0) out.push_back({t, HoldProblem::Kind::LooksLikeTextFormat});
    }
  }
  return out;
}

std::string writeDocument(Format format, const std::vector<ExportQuestion>& questions) {
  switch (format) {
    case Format::Csv: return formats::writeCsv(questions);
    case Format::Tsv: return formats::writeTsv(questions);
    case Format::Json: return formats::writeJson(questions);
    case Format::Aiken: return formats::writeAiken(questions);
    case Format::Gift: return formats::writeGift(questions);
  }
  return {};
}

ReadResult readDocument(Format format, std::string_view input) {
  switch (format) {
    case Format::Csv: return formats::readCsv(input);
    case Format::Tsv: return formats::readTsv(input);
    case Format::Json: return formats::readJson(input);
    case Format::Aiken: return formats::readAiken(input);
    case Format::Gift: return formats::readGift(input);
  }
  return {};
}

std::size_t inputOffset(std::string_view input, const TextSpan& span, std::size_t at) {
  std::size_t raw = span.begin;
  std::size_t decoded = 0;
  const std::size_t end = std::min(span.end, input.size());
  switch (span.escapes) {
    case Escapes::None:
      return span.begin + at;
    case Escapes::CsvQuoted:
      ++raw;  // the opening quote
      while (raw < end && decoded < at) {
        raw += input[raw] == '"' && raw + 1 < end && input[raw + 1] == '"' ? 2 : 1;
        ++decoded;
      }
      return raw;
    case Escapes::Gift:
      while (raw < end && decoded < at) {
        if (input[raw] == '\\' && raw + 1 < end) {
          const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(input, raw + 1));
          // "\n" is one byte of text; "\~" and the like the character alone;
          // an unknown escape keeps its backslash.
          const char c = input[raw + 1];
          const bool known = c == 'n' || c == '~' || c == '=' || c == '#' || c == '{' ||
                             c == '}' || c == ':' || c == '\\';
          if (known) {
            decoded += c == 'n' ? 1 : length;
            raw += 1 + length;
            continue;
          }
        }
        ++raw;
        ++decoded;
      }
      return raw;
    case Escapes::Json:
      ++raw;  // the opening quote
      while (raw < end && decoded < at) {
        if (input[raw] != '\\') {
          ++raw;
          ++decoded;
          continue;
        }
        if (raw + 1 < end && input[raw + 1] == 'u' && raw + 6 <= end) {
          const unsigned value = static_cast<unsigned>(
              std::stoul(std::string(input.substr(raw + 2, 4)), nullptr, 16));
          if (value >= 0xD800 && value <= 0xDBFF && raw + 12 <= end && input[raw + 6] == '\\') {
            decoded += 4;  // a surrogate pair: one character of four bytes
            raw += 12;
          } else {
            decoded += value < 0x80 ? 1 : value < 0x800 ? 2 : 3;
            raw += 6;
          }
          continue;
        }
        decoded += 1;
        raw += 2;
      }
      return raw;
  }
  return span.begin + at;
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
  if (!out.stopped)
    out.problems.push_back(
        {at, false, fill(tr("more than {1} problems: the input is not read past here"),
                         {std::to_string(kMostProblems)})});
  out.stopped = true;
  return true;
}

std::vector<TextLine> splitLines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    TextLine line;
    line.begin = start;
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    if (line.end > line.begin && text[line.end - 1] == '\r') --line.end;
    lines.push_back(line);
    start = line.next;
  }
  return lines;
}

void trimBlanks(std::string_view text, std::size_t& begin, std::size_t& end) {
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
}

bool isBlankLine(std::string_view text, const TextLine& line) {
  std::size_t b = line.begin, e = line.end;
  trimBlanks(text, b, e);
  return b == e;
}

bool isHeaderRow(const TableRow& row) {
  const auto isHeader = [](const TableRow& row, std::size_t skip) {
    if (row.fields.size() != kColumnNames.size() - skip) return false;
    for (std::size_t i = 0; i < row.fields.size(); ++i)
      if (lowered(row.fields[i]) != kColumnNames[i + skip]) return false;
    return true;
  };
  return isHeader(row, 0) || isHeader(row, 1);
}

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
  if (rows.empty()) return;
  std::size_t first = 0;
  std::size_t columns = rows[0].fields.size();
  const bool header = isHeaderRow(rows[0]);
  if (header) first = 1;
  if (!header && columns != kExchangeTexts && columns != kExchangeTexts + 1) {
    out.problems.push_back(
        {rows[0].begin, false,
         fill(tr("{1} fields: a question is seven (question, five choices, answer), or eight "
                 "with its number first"),
              {std::to_string(columns)})});
    return;
  }
  out.records.reserve(rows.size());
  for (std::size_t r = first; r < rows.size(); ++r) {
    TableRow& row = rows[r];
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
    const std::size_t skip = columns - kExchangeTexts;  // the number column
    for (std::size_t t = 0; t < kExchangeTexts; ++t) {
      record.texts[t] = std::move(row.fields[t + skip]);
      record.spans[t] = row.spans[t + skip];
    }
    out.records.push_back(std::move(record));
  }
}

}  // namespace formats
}  // namespace quorle::tools
