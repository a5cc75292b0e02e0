#include "tools/exchange.h"

#include <algorithm>
#include <tuple>

#include "runtime/encoding.h"
#include "runtime/iconv.h"
#include "tools/cp932_exact.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Little = "\xFF\xFE";
constexpr std::string_view kUtf16Big = "\xFE\xFF";

bool beginsUtf16(std::string_view input) {
  const std::string_view start = input.substr(0, 2);
  return start == kUtf16Little || start == kUtf16Big;
}

std::string questionAndText(std::size_t number, std::size_t text) {
  return fill(tr("question {1}, {2}"), {std::to_string(number), textName(text)});
}

// Where a byte of a CP932 input stands: lines end after LF (never a byte of
// a double-byte character), columns count characters.
Located placeInCp932(std::string_view bytes, std::size_t at) {
  Located where;
  where.line = 1;
  std::size_t from = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if (bytes[i] != '\n') continue;
    ++where.line;
    from = i + 1;
  }
  where.column = 1;
  for (std::size_t i = from; i < at; i += characterLength(bytes, i)) ++where.column;
  return where;
}

// The first kProblemsTold problems by place, problems at one place in the
// order they came, and how many more there are; a problem is told or
// counted as it comes, so that no more than those told are kept.
class FirstProblems {
 public:
  // A problem at this place would be told (as far as those so far go).
  bool wouldTell(std::size_t line, std::size_t column) const {
    return kept_.size() < kProblemsTold || before({line, column, count_}, kept_.front().key);
  }
  void add(Located problem) {
    const Key key{problem.line, problem.column, count_++};
    if (kept_.size() == kProblemsTold && !before(key, kept_.front().key)) {
      passOver(key);
      return;
    }
    kept_.push_back({key, std::move(problem)});
    std::push_heap(kept_.begin(), kept_.end(), later);
    if (kept_.size() > kProblemsTold) {
      std::pop_heap(kept_.begin(), kept_.end(), later);
      passOver(kept_.back().key);
      kept_.pop_back();
    }
  }
  // One not told (wouldTell was false).
  void count(std::size_t line, std::size_t column) { passOver({line, column, count_++}); }
  std::size_t size() const { return count_; }

  // Those told in their order, and the line of how many more (at least, when
  // reading stopped at the line stopLine).
  std::vector<Located> told(std::optional<std::size_t> stopLine) {
    std::sort_heap(kept_.begin(), kept_.end(), later);
    std::vector<Located> out;
    out.reserve(kept_.size() + 1);
    for (Kept& k : kept_) out.push_back(std::move(k.problem));
    const std::size_t more = count_ - kept_.size();
    if (more > 0) {
      std::string message =
          stopLine ? fill(tr("at least {1} more problems from here on (the input is not read past "
                             "line {2})"),
                          {grouped(more), std::to_string(*stopLine)})
          : more == 1 ? std::string(tr("one more problem here"))
                      : fill(tr("{1} more problems from here on"), {grouped(more)});
      out.push_back({next_.line, next_.column, std::move(message)});
    }
    return out;
  }

 private:
  struct Key {
    std::size_t line, column, order;
  };
  struct Kept {
    Key key;
    Located problem;
  };
  static bool before(const Key& a, const Key& b) {
    return std::tie(a.line, a.column, a.order) < std::tie(b.line, b.column, b.order);
  }
  // The heap's first is the last told.
  static bool later(const Kept& a, const Kept& b) { return before(a.key, b.key); }
  void passOver(const Key& key) {
    if (!passed_ || before(key, next_)) next_ = key;
    passed_ = true;
  }

  std::vector<Kept> kept_;
  std::size_t count_ = 0;
  Key next_{0, 0, 0};  // the first not told
  bool passed_ = false;
};

}  // namespace

std::optional<Encoding> encodingNamed(std::string_view name) {
  const std::string key = lowered(name);
  if (key == "utf-8" || key == "utf8") return Encoding::Utf8;
  if (key == "cp932" || key == "shift_jis" || key == "shift-jis" || key == "sjis" ||
      key == "windows-31j")
    return Encoding::Cp932;
  return std::nullopt;
}

std::string_view choiceWithoutMark(std::string_view stored, std::size_t choice) {
  if (!beginsWithMark(stored, choice)) return stored;
  const std::string_view rest = stored.substr(kChoiceMarks[choice].size());
  // Taken off, the text would look marked to an import, which then would
  // not give it its mark back.
  if (beginsWithMark(rest, choice)) return stored;
  return rest;
}

std::string markedChoice(std::string_view choice, std::size_t index) {
  if (beginsWithMark(choice, index)) return std::string(choice);
  std::string out(kChoiceMarks[index]);
  out += choice;
  return out;
}

ExportResult exportQuestions(const std::vector<QuestionTexts>& questions,
                             const ExportSettings& settings) {
  ExportResult result;
  Utf8Maker utf8;
  Display display;
  const std::string formatShown(formatName(settings.format));
  // The texts as they go out; all converted at once unless one of them has
  // a problem, which the conversion one by one then tells.
  std::vector<std::string_view> views;
  views.reserve(questions.size() * kTableCount);
  for (const QuestionTexts& q : questions) {
    for (std::size_t t = 0; t < kTableCount; ++t) {
      std::string_view stored = q[t];
      if (isChoice(t) && !settings.keepMarks) stored = choiceWithoutMark(stored, t - kFirstChoice);
      views.push_back(stored);
    }
  }
  std::optional<std::vector<std::string>> all = utf8.makeAll(views);
  std::vector<ExportQuestion> exported;
  exported.reserve(questions.size());
  for (std::size_t n = 0; n < questions.size(); ++n) {
    const std::size_t number = n + 1;
    ExportQuestion e;
    e.number = number;
    for (std::size_t t = 0; t < kTableCount; ++t) {
      const std::string_view stored = views[n * kTableCount + t];
      if (all) {
        e.texts[t] = std::move((*all)[n * kTableCount + t]);
        // A document in CP932 keeps each character's own code
        // (tools/cp932_exact.h).
        if (settings.encoding == Encoding::Cp932 && hasCodesNotComingBack(stored))
          if (auto exact = cp932ToUtf8WithStandIns(stored)) e.texts[t] = std::move(*exact);
        continue;
      }
      if (const auto b = firstControlByte(stored)) {
        result.problems.push_back(
            questionAndText(number, t) + ": " +
            fill(tr("control byte {1} at byte {2}, which import would refuse"),
                 {escapedByte(static_cast<unsigned char>(stored[*b])), std::to_string(*b + 1)}));
      }
      Utf8Text text = utf8.make(stored);
      if (!text.invalid.empty()) {
        const std::size_t at = text.invalid.front();
        result.problems.push_back(
            questionAndText(number, t) + ": " +
            fill(tr("byte {1} at byte {2} starts no CP932 character, and no format can hold it"),
                 {escapedByte(static_cast<unsigned char>(stored[at])), std::to_string(at + 1)}));
      }
      e.texts[t] = std::move(text.bytes);
    }
    if (e.texts[kQuestionText].empty()) {
      result.problems.push_back(
          fill(tr("question {1}: empty question text, which import would refuse (the editor's "
                  "next save drops this question and those after it)"),
               {std::to_string(number)}));
    }
    for (const HoldProblem& p : cannotHold(settings.format, e)) {
      switch (p.kind) {
        case HoldProblem::Kind::AnswerNamesNoChoice:
          result.problems.push_back(fill(
              tr("question {1}: the answer \"{2}\" names no choice (1 to 5), and {3} keeps only "
                 "which choice is right"),
              {std::to_string(number), display.utf8(e.texts[kAnswerText]), formatShown}));
          break;
        case HoldProblem::Kind::EdgeBlank: {
          (settings.strict ? result.problems : result.warnings)
              .push_back(questionAndText(number, p.text) + ": " +
                         fill(tr("a blank at its start or end, which {1} drops"), {formatShown}));
          // What the format holds of it.
          std::string& text = e.texts[p.text];
          const std::size_t begin = text.find_first_not_of(" \t");
          text = begin == std::string::npos
                     ? std::string()
                     : text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
          // Blanks alone: nothing is left, which cannot go at all.
          if (text.empty())
            result.problems.push_back(questionAndText(number, p.text) + ": " +
                                      fill(tr("empty, which {1} cannot hold"), {formatShown}));
          break;
        }
        case HoldProblem::Kind::EmptyText:
          result.problems.push_back(questionAndText(number, p.text) + ": " +
                                    fill(tr("empty, which {1} cannot hold"), {formatShown}));
          break;
        case HoldProblem::Kind::LooksLikeTextFormat:
          result.problems.push_back(
              questionAndText(number, p.text) + ": " +
              tr("begins like a text format of GIFT (such as [html]), which GIFT would take it "
                 "for"));
          break;
      }
    }
    exported.push_back(std::move(e));
  }
  if (!result.problems.empty()) return result;

  std::string document;
  try {
    document = writeDocument(settings.format, exported);
  } catch (const WriteFailure& failure) {
    result.problems.push_back(failure.reason);
    return result;
  }
  if (formatRow(settings.format).bytes == FormatRow::Bytes::Binary) {
    // A workbook keeps its texts in the encoding of its own.
  } else if (settings.encoding == Encoding::Cp932) {
    std::optional<std::string> converted = utf8WithStandInsToCp932(document);
    if (!converted) {
      result.problems.push_back(tr("the document has a character that CP932 lacks"));
      return result;
    }
    document = std::move(*converted);
  } else if (settings.byteOrderMark) {
    document.insert(0, kByteOrderMark);
  }
  result.document = std::move(document);
  return result;
}

void sortByPlace(std::vector<Located>& problems) {
  std::stable_sort(problems.begin(), problems.end(), [](const Located& a, const Located& b) {
    return std::tie(a.line, a.column) < std::tie(b.line, b.column);
  });
}

ImportedTexts importTexts(std::string_view input, Format format, Encoding encoding,
                          const ReadSettings& settings) {
  ImportedTexts out;
  std::string utf8;
  bool exact = false;  // stand-ins to be made their own codes again
  const bool binary = formatRow(format).bytes == FormatRow::Bytes::Binary;
  if (binary) {
    // The reader takes the bytes as they are.
  } else if (beginsUtf16(input)) {
    // The byte-order mark tells the byte order, and is no part of the text.
    Iconv fromUtf16("UTF-8", "UTF-16");
    const Iconv::Result r = fromUtf16.convert(input, utf8);
    if (r.stop != Iconv::Stop::End) {
      const LineColumn at = LineMap(utf8).at(utf8.size());
      out.problems.push_back(
          {at.line, at.column,
           tr("no UTF-16 here, though the input begins with a UTF-16 byte-order mark")});
      return out;
    }
  } else if (encoding == Encoding::Utf8) {
    if (input.substr(0, kByteOrderMark.size()) == kByteOrderMark)
      input.remove_prefix(kByteOrderMark.size());
    if (const auto bad = firstInvalidUtf8(input)) {
      const LineColumn at = LineMap(input).at(*bad);
      out.problems.push_back({at.line, at.column,
                              tr("no UTF-8 here (a Shift-JIS input needs --encoding cp932)")});
      return out;
    }
    utf8 = std::string(input);
  } else {
    // Each character comes back as its own code, of the two or three CP932
    // gives some of them (tools/cp932_exact.h).
    Cp932Decoded decoded = decodeCp932Exactly(input);
    if (decoded.invalidAt) {
      Located at = placeInCp932(input, *decoded.invalidAt);
      at.message = fill(tr("byte {1} starts no CP932 character"),
                        {escapedByte(static_cast<unsigned char>(input[*decoded.invalidAt]))});
      out.problems.push_back(std::move(at));
      return out;
    }
    utf8 = std::move(decoded.utf8);
    exact = decoded.standIns;
  }

  ReadResult read = binary ? readDocument(format, input, settings)
                           : readDocument(format, utf8, settings);
  out.stopped = read.stopped;
  // A binary input's problems lie in its rows as text, by line alone (the
  // column of the text would be no column the user sees).
  const std::string_view placed = binary ? std::string_view(read.rowsText) : std::string_view(utf8);
  const LineMap map(placed);
  const auto column = [binary](const LineColumn& at) { return binary ? 0 : at.column; };
  FirstProblems problems;
  for (InputProblem& p : read.problems) {
    const LineColumn at = map.at(p.offset);
    problems.add({at.line, p.column ? column(at) : 0, std::move(p.message)});
  }
  for (InputProblem& p : read.warnings) {
    const LineColumn at = map.at(p.offset);
    out.warnings.push_back({at.line, p.column ? column(at) : 0, std::move(p.message)});
  }

  Cp932Maker maker;
  Display display;
  // All texts at once unless one of them has a problem, which the
  // conversion one by one then tells.
  std::vector<std::string_view> views;
  views.reserve(read.records.size() * kTableCount);
  for (const Record& record : read.records)
    for (const std::string& text : record.texts) views.push_back(text);
  std::optional<std::vector<std::string>> all =
      exact ? std::nullopt : maker.makeAll(views);
  out.questions.reserve(read.records.size());
  for (std::size_t r = 0; r < read.records.size(); ++r) {
    const Record& record = read.records[r];
    QuestionTexts texts;
    for (std::size_t t = 0; t < kTableCount; ++t) {
      Cp932Text made;
      if (all) {
        made.bytes = std::move((*all)[r * kTableCount + t]);
      } else {
        made = exact ? makeCp932Exactly(maker, record.texts[t]) : maker.make(record.texts[t]);
      }
      // The text's problems come in its order: their places are found in
      // one walk along its span, and the message is made only of those told.
      SpanOffsets offsets(placed, record.spans[t]);
      for (const Cp932Text::Problem& p : made.problems) {
        const LineColumn at = map.at(offsets.at(p.offset));
        if (!problems.wouldTell(at.line, column(at))) {
          problems.count(at.line, column(at));
          continue;
        }
        std::string message;
        switch (p.kind) {
          case Cp932Text::Kind::Unmappable: {
            const std::size_t length =
                std::max<std::size_t>(1, utf8SequenceLength(record.texts[t], p.offset));
            message = fill(tr("{1}: the character {2} ({3}) has no CP932 form"),
                           {textName(t), display.utf8(record.texts[t].substr(p.offset, length)),
                            codePointName(p.character)});
            break;
          }
          case Cp932Text::Kind::Control:
            message = fill(tr("{1}: the control character {2}"),
                           {textName(t), codePointName(p.character)});
            break;
          case Cp932Text::Kind::LineBreak:
            message = fill(tr("{1}: a line break (a text is one line)"), {textName(t)});
            break;
        }
        problems.add({at.line, column(at), std::move(message)});
      }
      std::string bytes = std::move(made.bytes);
      if (isChoice(t)) bytes = markedChoice(bytes, t - kFirstChoice);
      if (t == kQuestionText && record.texts[t].empty()) {
        problems.add({map.lineOf(record.begin), 0, tr("empty question text")});
      } else if (record.texts[t].empty()) {
        // As the editor, which asks again for an empty choice or answer.
        problems.add({map.at(record.spans[t].begin).line, 0,
                      fill(tr("{1} is empty (the editor takes no empty text)"), {textName(t)})});
      }
      const std::size_t typed = typedLength(bytes, t);
      if (typed > kLongestTyped) {
        const LineColumn at = map.at(record.spans[t].begin);
        problems.add(
            {at.line, 0,
             fill(tr("{1} is {2} bytes long in CP932, and the editor takes at most 255"),
                  {textName(t), std::to_string(typed)})});
      }
      texts[t] = std::move(bytes);
    }
    out.questions.push_back(std::move(texts));
    out.lines.push_back(map.lineOf(record.begin));
  }
  // Reading stopped past the input's 301st question: the import tells so
  // of a set that would hold it, but the questions go when there are
  // problems.
  if (read.stopped && problems.size() > 0 && read.records.size() > kMostQuestionsOfASet &&
      !read.problemsStop) {
    problems.add({map.lineOf(read.records[kMostQuestionsOfASet].begin), 0,
                  fill(tr("question {1}: a set holds at most 300 questions"),
                       {std::to_string(kMostQuestionsOfASet + 1)})});
  }
  std::optional<std::size_t> stopLine;
  if (read.problemsStop) stopLine = map.lineOf(*read.problemsStop);
  out.problems = problems.told(stopLine);
  if (!out.problems.empty()) {
    out.questions.clear();
    out.lines.clear();
  }
  return out;
}

}  // namespace quorle::tools
