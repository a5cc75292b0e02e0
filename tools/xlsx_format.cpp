// xlsx, the workbook of spreadsheets: written through libxlsxwriter, read
// through libzip and expat.
//
// As written: one sheet, the header (kColumnNames) and a row per question,
// every cell a text cell (the number format "@"), so that a spreadsheet
// makes nothing of a text ("100%", "１", "007" and "1" stay as they are),
// a text that holds _xHHHH_ escaped so that it is not read as an escape;
// the columns as wide as their longest text (a wide character counting
// two), the header row kept in view.
//
// As read: the workbook's first sheet, as the rows of CSV and TSV are read
// (tools/format_parts.h: rowsToRecords, the header by its names). A cell is
// a shared string, an inline string (of one run or several; the phonetic
// guides of Japanese text are no part of it), or a value as its text: a
// number as the shortest text that gives it back to 15 digits (1 gives
// "1", 0.1 "0.1"; in a cell of the format 0.00, #,##0 or 0% its digits so:
// "1.50", "1,000", "50%"), a formula's last text, TRUE or FALSE. Excel's escapes
// _xHHHH_ stand for the character HHHH. A problem is told by the sheet's
// row, as a line.
//
// The workbook is a file of someone else's making: what is inflated of it
// is bounded by what a set can take (kMostPartBytes), a sheet is read up to
// the row of its 302nd question (as every reader stops), no XML is taken with
// a document type (so no entity is declared or expanded, and nothing outside
// the workbook is ever loaded), and the parser says nothing on standard
// error. The XML is expat's, not libxml2's: Debian's libxml2 links ICU,
// whose 31 MB of data mapped at the start would take the tools' program
// past the address space it runs in under a limit (tests/tools/
// input_bounds_test.cpp), for every format.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/format_parts.h"
#include "tools/i18n.h"
#include "tools/text.h"
#include "tools/xml_reader.h"

namespace quorle::tools::formats {
namespace {

// A full set is at most 301 rows (the header and 300 questions) of eight
// cells of at most 255 characters; in the sheet's XML a character takes at
// most six bytes (&quot;) and a cell's markup with its rich-text runs a few
// hundred more: about 2 KiB a cell, 5 MiB a sheet. What is inflated of a
// part of the workbook stops at three times that.
constexpr std::size_t kMostPartBytes = std::size_t{16} << 20;
// A question's columns with room for a few more (which are told as too
// many fields); a cell further to the right is refused.
constexpr std::size_t kMostColumns = 64;
// The last row of a sheet.
constexpr std::size_t kLastSheetRow = 1048576;
// The cell styles taken (Excel keeps at most 64,000).
constexpr std::size_t kMostStyles = 65536;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A problem of the workbook as a whole, or of a row.
struct Refusal {
  std::string message;
  std::size_t row = 0;  // 0: of the workbook
};


class Archive {
 public:
  explicit Archive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source) {
      archive_.reset(zip_open_from_source(source, ZIP_RDONLY, &error));
      if (!archive_) zip_source_free(source);
    }
    zip_error_fini(&error);
  }
  bool isOpen() const { return archive_ != nullptr; }

  // The part, inflated (at most kMostPartBytes); nothing when the workbook
  // lacks it; a refusal when it cannot be inflated or is too large.
  std::optional<std::string> part(const std::string& name, std::optional<Refusal>& refusal) {
    const zip_int64_t index = zip_name_locate(archive_.get(), name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    std::unique_ptr<zip_file_t, ZipFileCloser> file(
        zip_fopen_index(archive_.get(), static_cast<zip_uint64_t>(index), 0));
    if (!file) {
      refusal = Refusal{fill(tr("the part {1} of the workbook cannot be read (it may be "
                                "encrypted)"),
                             {Display().utf8(name)})};
      return std::nullopt;
    }
    std::string out;
    char buffer[65536];
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
      if (n < 0) {
        refusal = Refusal{fill(tr("the part {1} of the workbook is damaged"), {Display().utf8(name)})};
        return std::nullopt;
      }
      if (n == 0) break;
      if (out.size() + static_cast<std::size_t>(n) > kMostPartBytes) {
        refusal = Refusal{fill(tr("the part {1} of the workbook is larger than {2} bytes, more "
                                  "than a set of questions can take"),
                               {Display().utf8(name), grouped(kMostPartBytes)})};
        return std::nullopt;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

 private:
  std::unique_ptr<zip_t, ZipCloser> archive_;
};

Refusal malformed(const std::string& part) {
  return Refusal{fill(tr("the part {1} of the workbook is no XML that a workbook holds (or has a "
                         "document type)"),
                      {Display().utf8(part)})};
}

// Excel's _xHHHH_ escapes made the characters they stand for.
std::string unescaped(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned value = 0;
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_') {
      const auto [end, ec] = std::from_chars(text.data() + i + 2, text.data() + i + 6, value, 16);
      if (ec == std::errc() && end == text.data() + i + 6 && (value < 0xD800 || value > 0xDFFF)) {
        if (value < 0x80) {
          out += static_cast<char>(value);
        } else if (value < 0x800) {
          out += static_cast<char>(0xC0 | (value >> 6));
          out += static_cast<char>(0x80 | (value & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (value >> 12));
          out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (value & 0x3F));
        }
        i += 7;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// The text of a string item (<si> or <is>): its <t>, or the <t> of its
// runs, but not those of its phonetic guides (<rPh>). The reader stands on
// the item's start; it ends on the item's end.
std::string stringItem(XmlNodes& xml, std::string_view item) {
  std::string out;
  int phonetic = 0;
  bool inText = false;
  while (xml.next()) {
    if (xml.isEnd(item)) break;
    if (xml.isStart("rPh")) ++phonetic;
    else if (xml.isEnd("rPh")) --phonetic;
    else if (xml.isStart("t")) inText = true;
    else if (xml.isEnd("t")) inText = false;
    else if (inText && phonetic == 0 && xml.isText()) out += xml.value();
  }
  return unescaped(out);
}

// The relationships of a part: target by id, and the targets by type.
struct Relationships {
  std::map<std::string, std::string> byId;
  std::optional<std::string> sharedStrings;
  std::optional<std::string> styles;
};

Relationships relationships(const std::string& xml) {
  Relationships out;
  XmlNodes nodes(xml);
  while (nodes.next()) {
    if (!nodes.isStart("Relationship")) continue;
    const auto id = nodes.attribute("Id");
    const auto target = nodes.attribute("Target");
    const auto type = nodes.attribute("Type").value_or("");
    if (!id || !target) continue;
    out.byId[*id] = *target;
    if (type.size() >= 14 && type.compare(type.size() - 14, 14, "/sharedStrings") == 0)
      out.sharedStrings = *target;
    if (type.size() >= 7 && type.compare(type.size() - 7, 7, "/styles") == 0) out.styles = *target;
  }
  return out;
}

// A target of xl/workbook.xml's relationships as a name in the archive.
std::string partOfWorkbook(const std::string& target) {
  if (!target.empty() && target.front() == '/') return target.substr(1);
  return "xl/" + target;
}

// The column of a cell reference ("B3" is 2), or 0.
std::size_t columnOf(std::string_view reference) {
  std::size_t column = 0;
  for (char c : reference) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    if (column > kMostColumns * 1000) break;
  }
  return column;
}

// How a number cell shows its number: the formats a question's texts meet
// (whole numbers, decimals, thousands apart by commas, percent); any other
// (dates, currencies, fractions) as General, the shortest text that gives
// the number back to 15 digits.
struct NumberFormat {
  bool general = true;
  bool grouped = false;
  int decimals = 0;
  bool percent = false;
};

// "0", "0.00", "#,##0", "#,##0.0", "0%", "0.00%" (of a format's first
// section); anything else General.
NumberFormat numberFormatOf(std::string_view code) {
  NumberFormat out;
  code = code.substr(0, code.find(';'));
  std::size_t i = 0;
  if (code.compare(0, 5, "#,##0") == 0) {
    out.grouped = true;
    i = 5;
  } else if (code.compare(0, 1, "0") == 0) {
    i = 1;
  } else {
    return out;
  }
  if (i < code.size() && code[i] == '.') {
    ++i;
    while (i < code.size() && code[i] == '0' && out.decimals < 15) {
      ++out.decimals;
      ++i;
    }
  }
  if (i < code.size() && code[i] == '%') {
    out.percent = true;
    ++i;
  }
  if (i != code.size()) return NumberFormat();
  out.general = false;
  return out;
}

// Excel's built-in number formats by their id, those numberFormatOf knows.
std::optional<std::string_view> builtInFormat(std::size_t id) {
  switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    default: return std::nullopt;
  }
}

// The number format of each cell style (the s of a cell), from styles.xml.
std::vector<NumberFormat> cellFormats(const std::string& xml) {
  std::map<std::size_t, std::string> custom;
  std::vector<NumberFormat> out;
  XmlNodes nodes(xml);
  bool inCellStyles = false;
  const auto number = [](const std::optional<std::string>& text) {
    std::size_t n = 0;
    if (text) std::from_chars(text->data(), text->data() + text->size(), n);
    return n;
  };
  while (nodes.next() && out.size() < kMostStyles) {
    if (nodes.isStart("numFmt")) {
      custom[number(nodes.attribute("numFmtId"))] = nodes.attribute("formatCode").value_or("");
    } else if (nodes.isStart("cellXfs")) {
      inCellStyles = true;
    } else if (nodes.isEnd("cellXfs")) {
      inCellStyles = false;
    } else if (inCellStyles && nodes.isStart("xf")) {
      const std::size_t id = number(nodes.attribute("numFmtId"));
      const auto it = custom.find(id);
      if (it != custom.end()) out.push_back(numberFormatOf(it->second));
      else if (const auto code = builtInFormat(id)) out.push_back(numberFormatOf(*code));
      else out.emplace_back();
    }
  }
  return out;
}

// A number cell's value as the text it shows.
std::string numberText(const std::string& value, const NumberFormat& format) {
  double number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (ec != std::errc() || end != value.data() + value.size()) return value;
  char buffer[400];
  if (format.general || !(std::abs(number) < 1e15)) {
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, number,
                                       std::chars_format::general, 15);
    if (written.ec != std::errc()) return value;
    return std::string(buffer, written.ptr);
  }
  if (format.percent) number *= 100;
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, number,
                                     std::chars_format::fixed, format.decimals);
  if (written.ec != std::errc()) return value;
  std::string text(buffer, written.ptr);
  if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) {
    if (text.front() == '-') text.erase(0, 1);  // no minus sign on a zero
  }
  if (format.grouped) {
    // A comma before every third digit of the whole part, from its end.
    const std::size_t first = text.front() == '-' ? 1 : 0;
    const std::size_t point = std::min(text.find('.'), text.size());
    std::string withCommas = text.substr(0, first);
    for (std::size_t i = first; i < point; ++i) {
      if (i > first && (point - i) % 3 == 0) withCommas += ',';
      withCommas += text[i];
    }
    withCommas += text.substr(point);
    text = std::move(withCommas);
  }
  if (format.percent) text += '%';
  return text;
}

struct SheetRow {
  std::size_t number = 0;  // the sheet's row, from 1
  std::vector<std::string> cells;
};

// The rows of the sheet with a cell that is not empty, up to the 302nd
// question's (pastTheMostQuestions: the header, if any, not counted).
std::vector<SheetRow> sheetRows(const std::string& xml, const std::vector<std::string>& shared,
                                const std::vector<NumberFormat>& formats, const std::string& part,
                                std::optional<Refusal>& refusal) {
  std::vector<SheetRow> rows;
  XmlNodes nodes(xml);
  std::size_t rowNumber = 0;
  SheetRow row;
  const auto endRow = [&] {
    const bool empty = std::all_of(row.cells.begin(), row.cells.end(),
                                   [](const std::string& c) { return c.empty(); });
    if (!empty) rows.push_back(std::move(row));
    row = SheetRow();
  };
  const auto past = [&rows] {
    return rows.size() > kMostQuestionsOfASet + 1 &&
           rows.size() - (isHeaderRow(rows[0].cells) ? 1 : 0) > kMostQuestionsOfASet + 1;
  };
  while (!past() && nodes.next()) {
    if (nodes.isStart("row")) {
      const auto r = nodes.attribute("r");
      std::size_t number = rowNumber + 1;
      if (r) {
        const auto [end, ec] = std::from_chars(r->data(), r->data() + r->size(), number);
        if (ec != std::errc() || number <= rowNumber || number > kLastSheetRow) {
          refusal = Refusal{fill(tr("a row numbered {1} after row {2}"),
                                 {Display().utf8(*r), std::to_string(rowNumber)}),
                            rowNumber};
          return rows;
        }
      }
      rowNumber = number;
      row.number = number;
      continue;
    }
    if (nodes.isEnd("row")) {
      endRow();
      continue;
    }
    if (!nodes.isStart("c") || rowNumber == 0) continue;
    const auto reference = nodes.attribute("r");
    const std::size_t column = reference ? columnOf(*reference) : row.cells.size() + 1;
    const std::string type = nodes.attribute("t").value_or("n");
    std::size_t style = 0;
    if (const auto s = nodes.attribute("s")) std::from_chars(s->data(), s->data() + s->size(), style);
    std::string text;
    {
      std::string value;
      bool inValue = false;
      while (nodes.next()) {
        if (nodes.isEnd("c")) break;
        if (nodes.isStart("is")) {
          text = stringItem(nodes, "is");
        } else if (nodes.isStart("v")) {
          inValue = true;
        } else if (nodes.isEnd("v")) {
          inValue = false;
        } else if (inValue && nodes.isText()) {
          value += nodes.value();
          if (value.size() > kMostPartBytes) break;
        }
      }
      if (type == "s") {
        std::size_t index = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (ec != std::errc() || end != value.data() + value.size() || index >= shared.size()) {
          refusal = Refusal{fill(tr("a cell names the shared string {1}, which the workbook "
                                    "lacks"),
                                 {Display().utf8(value)}),
                            rowNumber};
          return rows;
        }
        text = shared[index];
      } else if (type == "b") {
        text = value == "1" ? "TRUE" : value == "0" ? "FALSE" : value;
      } else if (type == "n") {
        text = numberText(value, style < formats.size() ? formats[style] : NumberFormat());
      } else if (type != "inlineStr") {
        text = unescaped(value);  // str (a formula's text), e (an error), d (a date)
      }
    }
    if (text.empty()) continue;
    if (column == 0 || column > kMostColumns) {
      refusal = Refusal{fill(tr("a cell far to the right of a question's columns ({1})"),
                             {Display().utf8(reference.value_or(""))}),
                        rowNumber};
      return rows;
    }
    if (row.cells.size() < column) row.cells.resize(column);
    row.cells[column - 1] = std::move(text);
  }
  if (nodes.failed()) refusal = malformed(part);
  return rows;
}

// The sheet's rows, as the rows of a table format, and the text they are
// placed in: row n on line n, its cells apart by tabs (the line breaks and
// tabs of a cell shown as blanks there, so that each row stays one line).
void toTableRows(std::vector<SheetRow>& sheet, std::vector<TableRow>& rows, std::string& text) {
  // The fields of every row as many as the widest row's: a cell left empty
  // at a row's end is no cell in the sheet's XML.
  std::size_t width = 0;
  for (const SheetRow& r : sheet) width = std::max(width, r.cells.size());
  std::size_t line = 1;
  for (SheetRow& r : sheet) {
    while (line < r.number) {
      text += '\n';
      ++line;
    }
    r.cells.resize(width);
    TableRow row;
    row.begin = text.size();
    for (std::size_t c = 0; c < r.cells.size(); ++c) {
      if (c > 0) text += '\t';
      const std::size_t begin = text.size();
      for (char ch : r.cells[c]) text += ch == '\n' || ch == '\r' || ch == '\t' ? ' ' : ch;
      row.spans.push_back(TextSpan{begin, text.size(), Escapes::None});
      row.fields.push_back(std::move(r.cells[c]));
    }
    rows.push_back(std::move(row));
  }
}

// The display width of a UTF-8 text: a wide (East Asian) character two.
double displayWidth(std::string_view text) {
  double width = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = std::max<std::size_t>(1, utf8SequenceLength(text, i));
    const char32_t c = length > 1 ? utf8CodePoint(text, i) : static_cast<unsigned char>(text[i]);
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
    width += wide ? 2 : 1;
    i += length;
  }
  return width;
}

// The text with the start of each _xHHHH_ in it escaped as Excel escapes
// it (_x005F_, the underscore), so that it is read as it stands, not as
// the character HHHH: libxlsxwriter writes a text as it is given.
std::string escapedForExcel(const std::string& text) {
  if (text.find("_x") == std::string::npos) return text;
  const auto isHex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "_x") == 0 && i + 7 <= text.size() && text[i + 6] == '_' &&
        isHex(text[i + 2]) && isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5])) {
      out += "_x005F";
    }
    out += text[i];
  }
  return out;
}

// A folder of this run's own for libxlsxwriter's file, removed with it.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/quorle-XXXXXX";
    if (::mkdtemp(pattern.data())) path_ = pattern;
    else error_ = errno;
  }
  ~PrivateFolder() {
    if (path_.empty()) return;
    ::unlink(file().c_str());
    ::rmdir(path_.c_str());
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  bool made() const { return !path_.empty(); }
  int error() const { return error_; }
  std::string file() const { return path_ + "/quiz.xlsx"; }

 private:
  std::string path_;
  int error_ = 0;
};

std::optional<std::string> wholeFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
  if (!file) return std::nullopt;
  std::string out;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) out.append(buffer, n);
  if (std::ferror(file.get())) return std::nullopt;
  return out;
}

}  // namespace

std::string writeXlsx(const std::vector<ExportQuestion>& questions) {
  PrivateFolder folder;
  if (!folder.made())
    throw WriteFailure{fill(tr("no folder for the workbook's temporary file: {1}"),
                            {std::strerror(folder.error())})};
  const std::string path = folder.file();
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) throw WriteFailure{tr("the workbook cannot be made")};
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* text = workbook_add_format(book);
  format_set_num_format(text, "@");

  std::array<double, kColumnNames.size()> widths{};
  const auto cell = [&](lxw_row_t row, std::size_t column, const std::string& value) {
    worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                           escapedForExcel(value).c_str(), text);
    widths[column] = std::max(widths[column], displayWidth(value));
  };
  for (std::size_t c = 0; c < kColumnNames.size(); ++c) cell(0, c, std::string(kColumnNames[c]));
  for (std::size_t q = 0; q < questions.size(); ++q) {
    const auto row = static_cast<lxw_row_t>(q + 1);
    cell(row, 0, std::to_string(questions[q].number));
    for (std::size_t t = 0; t < kExchangeTexts; ++t) cell(row, t + 1, questions[q].texts[t]);
  }
  for (std::size_t c = 0; c < widths.size(); ++c) {
    const double width = std::clamp(widths[c] + 2, 6.0, 80.0);
    worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, text);
  }
  worksheet_freeze_panes(sheet, 1, 0);
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR)
    throw WriteFailure{fill(tr("the workbook cannot be written: {1}"), {lxw_strerror(closed)})};
  std::optional<std::string> bytes = wholeFile(path);
  if (!bytes) throw WriteFailure{tr("the workbook written cannot be read back")};
  return std::move(*bytes);
}

ReadResult readXlsx(std::string_view input) {
  ReadResult out;
  std::optional<Refusal> refusal;
  const auto refuse = [&](const Refusal& r) {
    std::string& text = out.rowsText;
    for (std::size_t line = 1; line < r.row; ++line) text += '\n';
    out.problems.push_back({text.size(), false, r.message});
  };
  Archive archive(input);
  if (!archive.isOpen()) {
    refuse({tr("no xlsx workbook (no zip archive)")});
    return out;
  }
  // The first sheet and the shared strings, as the workbook's
  // relationships name them (else where Excel puts them).
  std::string sheetPart = "xl/worksheets/sheet1.xml";
  std::string sharedPart = "xl/sharedStrings.xml";
  std::string stylesPart = "xl/styles.xml";
  const std::optional<std::string> rels = archive.part("xl/_rels/workbook.xml.rels", refusal);
  const std::optional<std::string> book = archive.part("xl/workbook.xml", refusal);
  if (refusal) {
    refuse(*refusal);
    return out;
  }
  if (!book) {
    refuse({tr("no xlsx workbook (the archive has no xl/workbook.xml)")});
    return out;
  }
  if (rels) {
    const Relationships r = relationships(*rels);
    if (r.sharedStrings) sharedPart = partOfWorkbook(*r.sharedStrings);
    if (r.styles) stylesPart = partOfWorkbook(*r.styles);
    XmlNodes nodes(*book);
    while (nodes.next()) {
      if (!nodes.isStart("sheet")) continue;
      if (const auto id = nodes.attribute("id"); id && r.byId.count(*id))
        sheetPart = partOfWorkbook(r.byId.at(*id));
      break;
    }
    if (nodes.failed()) {
      refuse(malformed("xl/workbook.xml"));
      return out;
    }
  }

  std::vector<std::string> shared;
  if (const auto strings = archive.part(sharedPart, refusal)) {
    XmlNodes nodes(*strings);
    while (nodes.next())
      if (nodes.isStart("si")) shared.push_back(stringItem(nodes, "si"));
    if (nodes.failed()) refusal = malformed(sharedPart);
  }
  if (refusal) {
    refuse(*refusal);
    return out;
  }
  std::vector<NumberFormat> formats;
  if (const auto styles = archive.part(stylesPart, refusal)) {
    formats = cellFormats(*styles);
  }
  if (refusal) {
    refuse(*refusal);
    return out;
  }
  const std::optional<std::string> sheetXml = archive.part(sheetPart, refusal);
  if (refusal) {
    refuse(*refusal);
    return out;
  }
  if (!sheetXml) {
    refuse({fill(tr("the workbook lacks its first sheet ({1})"), {Display().utf8(sheetPart)})});
    return out;
  }
  std::vector<SheetRow> sheet = sheetRows(*sheetXml, shared, formats, sheetPart, refusal);
  if (refusal) {
    refuse(*refusal);
    return out;
  }
  std::vector<TableRow> rows;
  toTableRows(sheet, rows, out.rowsText);
  rowsToRecordsStopping(rows, out);
  return out;
}

}  // namespace quorle::tools::formats
