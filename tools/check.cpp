#include "tools/check.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"
#include "runtime/string_value.h"
#include "store/dialogue_steps.h"
#include "store/family_bytes.h"
#include "store/question_set.h"
#include "tools/formats.h"
#include "tools/i18n.h"
#include "tools/report.h"
#include "tools/text.h"

namespace quorle::tools {
namespace {

// The formats that keep only which choice is right, joined as a list.
std::string choiceAnswerFormats() {
  std::vector<std::string_view> titles;
  for (const FormatRow& row : formatTable())
    if (row.choiceAnswer) titles.push_back(row.title);
  std::string out;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    if (i == 0) out = titles[i];
    else if (i + 1 == titles.size()) out = fill(tr("{1} or {2}"), {out, std::string(titles[i])});
    else out += tr(", ") + std::string(titles[i]);
  }
  return out;
}

// The count screen's range test, where the count text is read as a number.
constexpr std::uint16_t kCountTestStep = kDialogueSteps.count.rangeTest;
// The message in checkQuestionCount spells this bound out as 300, so the two have to change
// together.
constexpr std::size_t kMostQuestions = QuestionSet::kHighestIndex;

// From this share of the string space on, a set is nearly full.
constexpr unsigned kNearlyFull = 90;
// The cells of the bar that shows the share.
constexpr std::size_t kRoomBar = 20;

// Only the space counts as a blank; a tab stays in the text that goes to the scan.
bool isBlank(char c) { return c == ' '; }

// The count text reads as a number: blanks, a number, blanks.
bool readsAsNumber(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // A text of blanks alone is trimmed to nothing and is no number, so checkCountFile reports it as
  // an error.
  if (text.empty()) return false;
  const NumberScan scan = scanNumber(text);
  // The scan has to end where the text ends: in "12 x" a number stands at the front but does not
  // cover all four characters, so the text is refused.
  return scan.status == NumberScan::Status::Ok && scan.length == text.size();
}

class SetCheck {
 public:
  explicit SetCheck(const SetName& name) : name_(name) {}

  CheckReport run() {
    const FamilyOnDisk disk = readFamily(name_);
    if (disk.stop) {
      error(disk.stop->file, 0, fill(tr("cannot be read: {1}"), {stopDescription(*disk.stop)}),
            *disk.stop);
      return finish();
    }
    files_ = disk.files;
    reportInterruptedSave(disk.interrupted);
    if (disk.foreign > 0)
      warning(familyIndex(kQuestionFile), 0,
              tr("files of another user's lie beside the set under the names of its saves: "
                 "quorle leaves them alone"));
    if (const auto refusal = openPassRefusal(name_, files_))
      error(refusal->file, 0, stopDescription(*refusal), *refusal);
    for (std::size_t i = 0; i < kFamilySize; ++i) scan_[i] = fileLines(files_[i]);
    questions_ = scan_[familyIndex(kQuestionFile)].lines.size();
    read_ = std::min(questions_, kMostQuestions);

    for (std::size_t i = 0; i < kFamilySize; ++i)
      if (!scan_[i].present) error(i, 0, tr("missing (the editor would create it empty)"));
    checkQuestionCount();
    for (const FamilyFile* file : kTableFiles) checkTableFile(*file);
    checkCountFile();
    checkMarkers();
    checkStringSpace();
    return finish();
  }

 private:
  std::string_view lineBytes(std::size_t file, const FileLine& line) const {
    return std::string_view(*files_[file]).substr(line.begin, line.end - line.begin);
  }

  // Told on the question file, whose load finishes it.
  void reportInterruptedSave(InterruptedSave::State state) {
    const std::size_t q = familyIndex(kQuestionFile);
    if (state == InterruptedSave::State::Interrupted) {
      warning(q, 0,
              tr("a save was cut short while its files took their names: until the editor's "
                 "next load (or an import) finishes it, the files are part old, part new"));
    } else if (state == InterruptedSave::State::LeftBehind) {
      warning(q, 0, tr("files of saves cut short lie beside the set: the editor's next load "
                       "removes them"));
    }
  }

  void add(std::size_t file, std::size_t line, bool isError, std::string text) {
    findings_.push_back(Finding{file, line, isError, std::move(text)});
  }
  void error(std::size_t file, std::size_t line, std::string text) {
    add(file, line, true, std::move(text));
  }
  // An error that is one of the editor's stops: said once.
  void error(std::size_t file, std::size_t line, std::string text, const EditorStop& stop) {
    // File, line and error number identify a stop; its step and cause are not part of the key, so
    // the replay's stop matches even where those differ.
    stops_.insert({stop.file, stop.line, stop.error});
    add(file, line, true, std::move(text));
  }
  void warning(std::size_t file, std::size_t line, std::string text) {
    add(file, line, false, std::move(text));
  }

  CheckReport finish() {
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return CheckReport{std::move(findings_), room_};
  }

  void checkQuestionCount() {
    if (questions_ <= kMostQuestions) return;
    const std::size_t q = familyIndex(kQuestionFile);
    const EditorStop stop{kErrorSubscript, kQuestionFile.load.fill, q, kMostQuestions + 1, {}};
    error(q, kMostQuestions + 1,
          fill(tr("more than 300 questions ({1} lines): {2}"),
               {std::to_string(questions_), editorStops(stop)}),
          stop);
  }

  void checkTableFile(const FamilyFile& file) {
    const std::size_t i = familyIndex(file);
    const std::size_t t = static_cast<std::size_t>(
        std::find(kTableFiles.begin(), kTableFiles.end(), &file) - kTableFiles.begin());
    const std::vector<FileLine>& lines = scan_[i].lines;
    const std::size_t held = lines.size();
    // The lines converted at once: when that works, none of them holds a
    // control byte or a byte that is no CP932, and none is looked at again
    // for them (one conversion instead of one a line).
    std::vector<std::string_view> texts;
    for (std::size_t n = 1; n <= std::min(held, read_); ++n)
      if (!lines[n - 1].tooLong) texts.push_back(lineBytes(i, lines[n - 1]));
    const bool clean = utf8_.makeAll(texts).has_value();
    for (std::size_t n = 1; n <= std::min(held, read_); ++n)
      checkText(i, t, n, lines[n - 1], clean);
    if (&file == &kQuestionFile) return;
    if (held + 2 <= read_) {
      // The line after the last is read from the end marker, empty; the
      // one after that is past the end.
      const EditorStop stop{kErrorPastEnd, file.load.fill, i, held + 2, {}};
      error(i, held + 2,
            fill(tr("line missing ({1} lines for {2} questions): {3}"),
                 {std::to_string(held), std::to_string(read_), editorStops(stop)}),
            stop);
    } else if (held + 1 == read_) {
      warning(i, read_,
              fill(tr("line missing: question {1} gets an empty {2}"),
                   {std::to_string(read_), textName(t)}));
    } else if (held > read_ && questions_ <= kMostQuestions) {
      warning(i, read_ + 1, unreadLines(read_ + 1, held));
    }
  }

  std::string unreadLines(std::size_t from, std::size_t to) const {
    if (from == to)
      return fill(tr("line {1} is not read by the editor, and its next save drops it"),
                  {std::to_string(from)});
    return fill(tr("lines {1} to {2} are not read by the editor, and its next save drops them"),
                {std::to_string(from), std::to_string(to)});
  }

  // One line that the load reads into the table t as question n.
  void checkText(std::size_t file, std::size_t t, std::size_t n, const FileLine& line,
                 bool bytesClean) {
    if (line.tooLong) {
      const EditorStop stop{kErrorStringTooLong, kFamily[file].load.fill, file, n, {}};
      error(file, n,
            fill(tr("a line of {1} bytes (32768 or more): {2}"),
                 {grouped(line.text.size()), editorStops(stop)}),
            stop);
      return;  // what else it holds matters once it is cut
    }
    if (!bytesClean) checkBytes(file, n, lineBytes(file, line));
    const std::string& text = line.text;
    if (t == kQuestionText && text.empty() && n < read_) {
      warning(file, n,
              fill(tr("empty question text: the editor's next save drops questions {1} to {2}"),
                   {std::to_string(n), std::to_string(read_)}));
    }
    if (isChoice(t) && !beginsWithMark(text, t - kFirstChoice)) {
      warning(file, n,
              fill(tr("choice {1} lacks its mark {2}"),
                   {std::to_string(t), display_.cp932(kChoiceMarks[t - kFirstChoice])}));
    }
    if (t == kAnswerText && !text.empty()) {
      const Utf8Text answer = utf8_.make(text);
      if (answer.invalid.empty() && !choiceNamedBy(answer.bytes))
        warning(file, n,
                fill(tr("the answer {1} names no choice (1 to 5): an export to {2} refuses it"),
                     {display_.cp932(text), choiceAnswerFormats()}));
    }
    const std::size_t typed = typedLength(text, t);
    if (typed > kLongestTyped) {
      warning(file, n,
              fill(isChoice(t)
                       ? tr("{1} bytes after the mark: the editor takes at most 255 when it is "
                            "typed again")
                       : tr("{1} bytes: the editor takes at most 255 when it is typed again"),
                   {grouped(typed)}));
    }
  }

  // Control bytes, and bytes that are no CP932 character.
  void checkBytes(std::size_t file, std::size_t n, std::string_view bytes) {
    // Only the first control byte of a line is told, so a damaged line does not flood the report.
    // The offset counts from 0, the message from 1.
    if (const auto b = firstControlByte(bytes)) {
      const auto c = static_cast<unsigned char>(bytes[*b]);
      warning(file, n,
              fill(c == 0 ? tr("control byte {1} at byte {2} (the editor leaves it out)")
                          : tr("control byte {1} at byte {2}"),
                   {escapedByte(c), std::to_string(*b + 1)}));
    }
    const Utf8Text converted = utf8_.make(bytes);
    if (!converted.invalid.empty()) {
      const std::size_t at = converted.invalid.front();
      warning(file, n,
              fill(tr("byte {1} at byte {2} starts no CP932 character"),
                   {escapedByte(static_cast<unsigned char>(bytes[at])), std::to_string(at + 1)}));
    }
  }

  void checkCountFile() {
    const std::size_t c = familyIndex(kCountFile);
    const std::vector<FileLine>& lines = scan_[c].lines;
    std::string count = "0";
    if (!lines.empty()) {
      const FileLine& line = lines.front();
      if (line.tooLong) {
        const EditorStop stop{kErrorStringTooLong, kCountFile.load.fill, c, 1, {}};
        error(c, 1,
              fill(tr("a line of {1} bytes (32768 or more): {2}"),
                   {grouped(line.text.size()), editorStops(stop)}),
              stop);
        return;
      }
      checkBytes(c, 1, lineBytes(c, line));
      count = line.text;
      if (lines.size() > 1) warning(c, 2, unreadLines(2, lines.size()));
    }
    const std::size_t at = lines.empty() ? 0 : 1;
    double value = 0;
    try {
      value = textToNumber(count);
    } catch (const Failure& f) {
      const EditorStop stop{f.number, kCountTestStep, c, at, f.cause};
      error(c, at,
            fill(tr("the count \"{1}\" is too large a number: {2}"),
                 {display_.cp932(count), editorStops(stop)}),
            stop);
      return;
    }
    if (!readsAsNumber(count)) {
      error(c, at,
            fill(tr("the count \"{1}\" does not read as a number (the editor takes it as {2})"),
                 {display_.cp932(count), numberToText(value).substr(1)}));
      return;
    }
    if (questions_ <= kMostQuestions && value != static_cast<double>(questions_)) {
      warning(c, at,
              fill(tr("the count is {1}, but {2} holds {3} questions"),
                   {display_.cp932(count.substr(count.find_first_not_of(' '))),
                    shownFileName(name_, kQuestionFile), std::to_string(questions_)}));
    }
  }

  void checkMarkers() {
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      // A missing file has been reported by run; a missing end marker would be told on top of it.
      if (!scan_[i].present) continue;
      if (!scan_[i].endMarker)
        warning(i, 0, tr("no end marker at the end (the editor's next load adds it)"));
      for (std::size_t line : scan_[i].afterMarker)
        warning(i, line + 1, tr("bytes after an end marker: the editor reads them as text"));
    }
  }

  // The questions and the count as the load reads them, each text of a
  // line as the line gives it, a missing line or one too long empty: the
  // family the load would read once the errors of the files are mended.
  FamilyBytes mendedFamily() const {
    std::vector<QuestionTexts> questions(read_);
    for (std::size_t t = 0; t < kTableCount; ++t) {
      const std::vector<FileLine>& lines = scan_[familyIndex(*kTableFiles[t])].lines;
      for (std::size_t n = 1; n <= std::min(read_, lines.size()); ++n)
        // A line too long must be cut anyway: how long it will be is not known.
        if (!lines[n - 1].tooLong) questions[n - 1][t] = lines[n - 1].text;
    }
    const std::vector<FileLine>& count = scan_[familyIndex(kCountFile)].lines;
    std::optional<std::string_view> countLine;
    if (!count.empty()) countLine = count.front().tooLong ? std::string_view() : count.front().text;
    return familyBytes(questions, countLine);
  }

  void checkStringSpace() {
    // The set's need is that of the whole set, read as it is once its
    // errors are mended. A set as the editor saves it is its own mended set.
    const FamilyBytes mended = mendedFamily();
    const LoadedSet whole = firstLoad(name_.typed, mended);
    const std::size_t need = whole.space;
    if (!whole.stop || whole.stop->error == kErrorStringSpaceFull) {
      room_ = SetRoom{questions_, need};
      if (const auto nearlyFull = roomWarning(need))
        warning(familyIndex(kQuestionFile), 0, *nearlyFull);
    }

    const LoadedSet loaded = mended == files_ ? whole : firstLoad(name_.typed, files_);
    if (loaded.stop && loaded.stop->error == kErrorStringSpaceFull) {
      spaceError(*loaded.stop, need, false);
      return;
    }
    if (loaded.stop) {
      const EditorStop& stop = *loaded.stop;
      if (stops_.count({stop.file, stop.line, stop.error}) == 0)
        error(stop.file, stop.line, stopDescription(stop), stop);
      // Whether the texts fit is known once the load gets past that stop.
      if (whole.stop && whole.stop->error == kErrorStringSpaceFull)
        spaceError(*whole.stop, need, true);
    }
  }

  void spaceError(const EditorStop& stop, std::size_t need, bool mended) {
    const std::size_t capacity = StringSpace::kCapacity;
    // The need comes from the mended family and can lie within the capacity although the replay
    // ran out of space; the figures are then left out, as the subtraction would wrap around.
    std::string text =
        need > capacity
            ? fill(tr("the set does not fit in the editor's string space: its first load needs "
                      "{1} of {2} bytes, {3} too many: {4}"),
                   {grouped(need), grouped(capacity), grouped(need - capacity), editorStops(stop)})
            : fill(tr("the set does not fit in the editor's string space: {1}"),
                   {editorStops(stop)});
    if (mended) text += tr(" (once the errors above are mended)");
    error(stop.file, stop.line, std::move(text), stop);
  }

  const SetName& name_;
  FamilyBytes files_;
  std::array<FileLines, kFamilySize> scan_;
  std::size_t questions_ = 0;  // lines of the question file
  std::size_t read_ = 0;       // the questions the load reads (at most 300)
  std::vector<Finding> findings_;
  std::optional<SetRoom> room_;
  std::set<std::tuple<std::size_t, std::size_t, int>> stops_;
  Display display_;
  Utf8Maker utf8_;
};

}  // namespace

CheckReport checkReport(const SetName& name) { return SetCheck(name).run(); }

std::vector<Finding> checkSet(const SetName& name) { return checkReport(name).findings; }

unsigned roomPercent(std::size_t space) {
  const std::size_t capacity = StringSpace::kCapacity;
  // To the nearest whole percent, but 100 only when the space is exactly
  // full: a set that fits never reads as full, one that does not never as
  // fitting.
  const auto percent = static_cast<unsigned>((space * 200 + capacity) / (2 * capacity));
  if (space < capacity) return std::min(percent, 99u);
  if (space > capacity) return std::max(percent, 101u);
  return 100;
}

std::optional<std::string> roomWarning(std::size_t space) {
  const unsigned percent = roomPercent(space);
  if (percent < kNearlyFull || space > StringSpace::kCapacity) return std::nullopt;
  // xgettext:no-c-format
  return fill(tr("the set fills {1} % of the editor's text space: a few more questions, or longer "
                 "texts, and the editor can no longer open it (error 82)"),
              {std::to_string(percent)});
}

std::string roomLine(const SetName& name, const SetRoom& room, bool bar) {
  const std::size_t capacity = StringSpace::kCapacity;
  const unsigned percent = roomPercent(room.space);
  std::string line =
      // xgettext:no-c-format
      fill(tr("{1}: {2} of {3} questions; {4} of {5} bytes of the editor's text space ({6} %)"),
           {Display::localeText(name.given), std::to_string(room.questions),
            std::to_string(kMostQuestions), grouped(room.space), grouped(capacity),
            std::to_string(percent)});
  if (bar) {
    const std::size_t filled = std::min(kRoomBar, room.space * kRoomBar / capacity);
    line += " [" + std::string(filled, '#') + std::string(kRoomBar - filled, '-') + "]";
  }
  return line + "\n";
}

std::string findingLine(const SetName& name, const Finding& finding) {
  // A finding on the file as a whole prints its line as 0.
  return shownFileName(name, kFamily[finding.file]) + ":" + std::to_string(finding.line) + ": " +
         (finding.error ? "error: " : "warning: ") + finding.text + "\n";
}

}  // namespace quorle::tools
