#include "tests/dialogue/dialogue_script.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "store/family_bytes.h"
#include "tests/support/family_files.h"
#include "tests/support/test_support.h"

namespace quorle::testing {

namespace fs = std::filesystem;

// --- ScriptWindow ---

ScriptWindow& ScriptWindow::type(std::string_view utf8) {
  wait(kLater);
  keys(utf8ToCp932(utf8));
  key(keys::Enter);
  return *this;
}

ScriptWindow& ScriptWindow::press(std::string_view utf8) {
  wait(kLater);
  keys(utf8ToCp932(utf8));
  return *this;
}

ScriptWindow& ScriptWindow::press(std::uint8_t code) {
  wait(kLater);
  key(code);
  return *this;
}

// Without a wait the key comes at the same moment as the one before it.
ScriptWindow& ScriptWindow::ahead(std::uint8_t code) {
  key(code);
  return *this;
}

ScriptWindow& ScriptWindow::closeLater() {
  wait(kLater);
  close();
  return *this;
}

// The mark is the amount of script queued so far. With 4 events queued of a final 10, the check
// becomes due once 6 or fewer are left.
void ScriptWindow::atNextWait(std::string label, std::function<void()> check) {
  checks_.push_back(Check{pending(), std::move(label), std::move(check)});
}

std::vector<std::string> ScriptWindow::checksNotRun() const {
  std::vector<std::string> labels;
  for (const Check& c : checks_) {
    if (!c.done) labels.push_back(c.label);
  }
  return labels;
}

std::optional<platform::Event> ScriptWindow::nextEvent(std::optional<int> timeoutMs) {
  // Fixed at the first request, when the script is complete; events added later would spoil the
  // count of what has happened.
  if (!total_) total_ = pending();
  // Only a wait is a moment at which the program has done all it can with
  // what it was given; a poll (timeout 0) is not.
  if (!timeoutMs || *timeoutMs > 0) {
    const std::size_t happened = *total_ - pending();
    for (Check& c : checks_) {
      // A check whose moment passed without a wait is still due at the next one, where a wrong
      // line or screen makes it fail.
      if (c.done || c.mark > happened) continue;
      c.done = true;
      c.run();
    }
  }
  // Fetched after the checks, so that they see the screen before the next key changes it.
  std::optional<platform::Event> event = ScriptedWindow::nextEvent(timeoutMs);
  const bool emptyPoll = timeoutMs && *timeoutMs == 0 && !event;
  // A wait or a delivered event resets the count; only an unbroken series of empty polls is a
  // spin.
  emptyPolls_ = emptyPoll ? emptyPolls_ + 1 : 0;
  if (emptyPolls_ > kSpinLimit) throw SpinDetected();
  return event;
}

void ScriptWindow::clear(platform::Rgb paper) {
  // The picture has to be copied before the base class wipes it.
  clearings_.push_back(Clearing{tickMs(), screen()});
  ScriptedWindow::clear(paper);
}

std::string pictureRow(const Picture& picture, int row) {
  std::string bytes;
  for (const platform::Cell& c : picture.at(row)) bytes.push_back(static_cast<char>(c.byte));
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased. Decoding
  // comes last because a full-width character spans two cells.
  bytes.erase(bytes.find_last_not_of(' ') + 1);
  return cp932ToUtf8(bytes);
}

// --- question-set files ---

std::vector<Question> numberedQuestions(int n) {
  std::vector<Question> questions;
  for (int i = 1; i <= n; ++i) {
    const std::string k = std::to_string(i);
    questions.push_back(Question{"問題" + k, "①選択" + k + "の1", "②選択" + k + "の2",
                                 "③選択" + k + "の3", "④選択" + k + "の4", "⑤選択" + k + "の5",
                                 "答" + k});
  }
  return questions;
}

namespace {

// The question's text that each table file holds, in the family's order.
constexpr auto kQuestionTexts =
    std::to_array<std::string Question::*>({&Question::q, &Question::s1, &Question::s2,
                                            &Question::s3, &Question::s4, &Question::s5,
                                            &Question::a});
// familyOf uses one index for both arrays.
static_assert(kQuestionTexts.size() == kTableCount, "a text of Question for each table file");

}  // namespace

Family familyOf(const std::vector<Question>& questions, std::optional<std::string> countLine) {
  std::vector<QuestionTexts> texts;
  for (const Question& q : questions) {
    QuestionTexts& out = texts.emplace_back();
    for (std::size_t t = 0; t < kTableCount; ++t) out[t] = utf8ToCp932(q.*kQuestionTexts[t]);
  }
  return test::byExtension(familyBytes(
      texts, utf8ToCp932(countLine.value_or(" " + std::to_string(questions.size())))));
}

void writeFamily(const std::string& base, const Family& family) {
  test::writeFamily(base, test::fromExtensions(family));
}

Family readFamily(const std::string& base) {
  Family family = test::byExtension(test::readFamily(base));
  for (const FamilyFile& file : kFamily) family.try_emplace(std::string(file.extension), "<missing>");
  return family;
}

std::string countRow(std::string_view countText) {
  return "現在問題は" + std::string(countText) + "問目まで作られています｡";
}

// --- DialogueTest ---

DialogueTest::DialogueTest()
    : previousDir_(fs::current_path()),
      folder_((fs::temp_directory_path() / "quorle-dialogue-").string()),
      dir_(folder_.path()) {
  fs::current_path(dir_);
  run.setEventPump(&console);
  run.setConsole(&console);
  run.setFileCloser(&files);
}

DialogueTest::~DialogueTest() {
  std::error_code ignored;
  fs::current_path(previousDir_, ignored);
}

int DialogueTest::runDialogue() {
  // Stays -1 if the script runs out or the editor spins, which no expected status matches.
  int status = -1;
  try {
    status = run.run([&] { dialogue.run(); });
  } catch (const platform::ScriptExhausted&) {
    ADD_FAILURE() << "the dialogue waited for more than the script gives, at line "
                  << run.currentLine() << screenDump(console);
  } catch (const SpinDetected&) {
    ADD_FAILURE() << "the dialogue spins instead of waiting, at line " << run.currentLine()
                  << screenDump(console);
  }
  for (const std::string& label : window.checksNotRun()) {
    ADD_FAILURE() << "the program never waited at: " << label;
  }
  return status;
}

namespace {

std::string linesText(const std::set<std::uint16_t>& lines) {
  std::string text;
  for (std::uint16_t l : lines) text += (text.empty() ? "" : " or ") + std::to_string(l);
  return text;
}

std::vector<std::string> expectedRows(const Rows& rows) {
  std::vector<std::string> all(Console::kRows);
  // A row outside the screen makes at() throw.
  for (const auto& [row, text] : rows) all.at(row) = text;
  return all;
}

}  // namespace

void DialogueTest::expectScreen(std::string label, std::set<std::uint16_t> lines, Rows rows) {
  // Captured by copy, since the check runs later, inside runDialogue.
  window.atNextWait(label, [this, label, lines, rows] {
    EXPECT_TRUE(lines.contains(run.currentLine()))
        << label << ": waits at line " << run.currentLine() << ", not " << linesText(lines);
    std::vector<std::string> shown;
    for (int r = 0; r < Console::kRows; ++r) shown.push_back(screenRow(console, r));
    EXPECT_EQ(shown, expectedRows(rows)) << label << screenDump(console);
  });
}

// Compares at once, so it is called after the run.
void DialogueTest::expectPicture(const std::string& label, const Picture& picture,
                                 const Rows& rows) {
  std::vector<std::string> shown;
  std::string dump;
  for (int r = 0; r < Console::kRows; ++r) {
    shown.push_back(pictureRow(picture, r));
    dump += "\n" + std::to_string(r) + "|" + shown.back();
  }
  EXPECT_EQ(shown, expectedRows(rows)) << label << dump;
}

void DialogueTest::startWith(std::string_view name) {
  window.wait(kTitleTime);
  window.type(name);
}

}  // namespace quorle::testing
