#pragma once
// The exchange formats of export and import: CSV, TSV, JSON, the two
// plain-text formats of learning platforms, Aiken and GIFT, Moodle XML, and
// the xlsx workbook of spreadsheets. Every reader and writer of a text format works
// on UTF-8; the tools convert to and from CP932 and the chosen encoding
// around them. A workbook is bytes of its own (a zip of XML in UTF-8).
//
// The formats are one table (formats.cpp): a row names a format, its file
// extensions, its reader and writer and what it cannot hold; the help
// texts, the list of formats in errors, the completion and the tests of
// every format are made from it.
//
// A question is exchanged as seven texts in the order of the set's tables:
// the question, choices 1 to 5, the answer. Aiken and GIFT name the right
// choice instead of carrying an answer text: they need an answer "1" to
// "5" (half- or full-width) to write, and give "1" to "5" when read.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle::tools {

enum class Format { Csv, Tsv, Json, Aiken, Gift, Xlsx, Moodle };

inline constexpr std::size_t kExchangeTexts = 7;
using ExchangeTexts = std::array<std::string, kExchangeTexts>;

struct ExportQuestion;
struct ReadResult;
struct ReadSettings;

// One row of the table of formats.
struct FormatRow {
  Format format;
  std::string_view name;                    // --format, in the completion ("csv")
  std::string_view title;                   // in the help ("CSV")
  std::array<std::string_view, 2> extensions;  // of a file name, the first the usual one
  // The document's bytes: a text in an encoding (UTF-8 or CP932 as chosen),
  // always UTF-8, or a binary file with no encoding to choose.
  enum class Bytes { Text, Utf8, Binary } bytes;
  // The reader (nothing: export only) and the writer (the input of the
  // reader and the output of the writer are UTF-8 unless Binary).
  ReadResult (*read)(std::string_view input, const ReadSettings& settings);
  std::string (*write)(const std::vector<ExportQuestion>& questions);
  // What it cannot hold: it names the right choice instead of keeping an
  // answer text (so the answer must be 1 to 5), drops the blanks at the
  // ends of a text, needs every choice, takes "[html]" and the like in
  // front of a question text as the text's format.
  bool choiceAnswer = false;
  bool dropsEdgeBlanks = false;
  bool needsEveryChoice = false;
  bool textFormatMarks = false;
};

// Every format, in the order the help lists them.
const std::vector<FormatRow>& formatTable();
const FormatRow& formatRow(Format format);

// "csv", "tsv", "json", "aiken", "gift", "xlsx", "moodle".
std::string_view formatName(Format format);
std::optional<Format> formatNamed(std::string_view name);
// By the file name's extension (.csv, .tsv, .tab, .json, .aiken, .gift,
// .xlsx, .xml), ignoring case; nothing for any other.
std::optional<Format> formatOfFileName(std::string_view path);

// The formats' names as a list in the user's language: "csv, tsv, json,
// aiken, gift" (and), "csv, tsv, json, aiken or gift" (or), the titles
// "CSV, TSV, JSON, Aiken or GIFT".
std::string formatNameList();
std::string formatNameChoice();
std::string formatTitleChoice();

// The header of CSV and TSV: the number column, then one for each text.
inline constexpr std::array<std::string_view, kExchangeTexts + 1> kColumnNames = {
    "number", "question", "choice1", "choice2", "choice3", "choice4", "choice5", "answer"};
// The same names in Japanese, which a header may use as well.
inline constexpr std::array<std::string_view, kExchangeTexts + 1> kJapaneseColumnNames = {
    "番号", "問題", "選択1", "選択2", "選択3", "選択4", "選択5", "解答"};

// --- Writing ---

struct ExportQuestion {
  std::size_t number = 0;
  ExchangeTexts texts;  // UTF-8
};

// Which choice the answer names: 0 to 4 for "1" to "5" or "１" to "５".
std::optional<std::size_t> choiceNamedBy(std::string_view answerUtf8);

// Why the format cannot hold one of the question's texts (its index), or
// nothing when it can. The texts are UTF-8 without control characters.
struct HoldProblem {
  std::size_t text;  // kExchangeTexts for the question as a whole (the answer)
  enum class Kind { AnswerNamesNoChoice, EdgeBlank, EmptyText, LooksLikeTextFormat } kind;
};
std::vector<HoldProblem> cannotHold(Format format, const ExportQuestion& question);

// The document; every question must be one the format can hold. A writer
// that cannot make its document (a workbook's temporary file) throws
// WriteFailure.
std::string writeDocument(Format format, const std::vector<ExportQuestion>& questions);
struct WriteFailure {
  std::string reason;  // in the user's language
};

// --- Reading ---

// How a text's characters are written in the input, to find where one of
// them stands.
enum class Escapes {
  None,       // as they are
  CsvQuoted,  // between double quotes, a quote doubled
  Json,       // a JSON string, from its opening quote
  Gift,       // a backslash before a special character
};

struct TextSpan {
  std::size_t begin = 0;  // in the input
  std::size_t end = 0;
  Escapes escapes = Escapes::None;
};

// The offset in the input of byte `at` of a text read from the span.
std::size_t inputOffset(std::string_view input, const TextSpan& span, std::size_t at);

// The same for the bytes of one text in turn: each offset is found by going
// on from the one before when it lies after it (the bytes of a text in
// their order cost one pass over the span), else from the span's start.
class SpanOffsets {
 public:
  SpanOffsets(std::string_view input, const TextSpan& span);
  std::size_t at(std::size_t decoded);

 private:
  std::string_view input_;
  TextSpan span_;
  std::size_t end_;
  std::size_t raw_;      // where the walk has come to in the input
  std::size_t decoded_;  // and in the text
  std::size_t asked_ = 0;
};

struct Record {
  ExchangeTexts texts;  // UTF-8
  std::array<TextSpan, kExchangeTexts> spans;
  std::size_t begin = 0;  // where the question starts in the input
};

// Something in the input that is no question of the format, at an offset.
struct InputProblem {
  std::size_t offset = 0;
  bool column = false;  // the column matters (else the line is enough)
  std::string message;  // in the user's language
};

struct ReadResult {
  std::vector<Record> records;
  std::vector<InputProblem> problems;
  // What the reader changed or left out of what it read, at an offset (the
  // input is read all the same).
  std::vector<InputProblem> warnings;
  // Reading stopped before the input's 302nd question: with a 301st, one
  // past the most a set holds, nothing after it can make the input a set,
  // and what a reader keeps stays within what a set can be.
  bool stopped = false;
  // Reading stopped here after kMostProblems problems: more may follow.
  std::optional<std::size_t> problemsStop;
  // A binary input's rows as text, one line each (the sheet's row n on line
  // n), where the offsets above lie; empty for a text input.
  std::string rowsText;
};

// The most questions a set holds.
inline constexpr std::size_t kMostQuestionsOfASet = 300;
// The most problems a reader finds: past them it stops, and says where
// (problemsStop).
inline constexpr std::size_t kMostProblems = 1000;

// What the user may say of how to read the input.
struct ReadSettings {
  char separator = 0;  // CSV's separator, 0 for the one the first row uses
  // Moodle XML: a question that is no set's question is left out (a
  // warning), not a problem.
  bool skipOthers = false;
};

// The input is well-formed UTF-8 without a byte-order mark, unless the
// format's bytes are Binary.
ReadResult readDocument(Format format, std::string_view input, const ReadSettings& settings = {});

}  // namespace quorle::tools
