#pragma once
// What the dialogue's scenario tests are made of: a scripted window that
// knows when the program waits for its user (where the screen is checked),
// the whole editor wired over it in a temporary directory, and question-set
// files built from readable texts.
//
//   DialogueTest:
//     window.wait(kTitleTime);
//     window.type("quiz");                       // a line, some time later
//     expectScreen("count screen", {59}, {{0, kTitle}, {2, "..."}, {10, kNumberPrompt}});
//     window.press("N");                         // a key, some time later
//     EXPECT_EQ(runDialogue(), 0);

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "dialogue/editor_dialogue.h"
#include "platform/scripted_window.h"
#include "runtime/run_state.h"
#include "runtime/string_value.h"
#include "store/dialogue_steps.h"
#include "store/family.h"
#include "store/question_file.h"
#include "tests/store/faulty_file_system.h"
#include "tests/support/temp_folder.h"

namespace quorle::testing {

// A screen as rows of UTF-8 text, trailing blanks dropped; rows not given are
// blank.
using Rows = std::map<int, std::string>;
using Picture = std::vector<std::vector<platform::Cell>>;

// Thrown when the program keeps polling for events that do not come instead
// of waiting for them: it spins.
struct SpinDetected : std::runtime_error {
  SpinDetected() : std::runtime_error("scripted window: polled without waiting, over and over") {}
};

class ScriptWindow : public platform::ScriptedWindow {
 public:
  // Polls that find nothing, one after another with no wait between them,
  // beyond which the program counts as spinning. Loading and saving a full
  // set polls a few hundred times at its statement boundaries.
  static constexpr int kSpinLimit = 100000;

  // How long the user takes before each line or key of the script.
  static constexpr std::uint64_t kLater = 10;

  // Some time later the user types the text (UTF-8) and presses Enter.
  ScriptWindow& type(std::string_view utf8);
  // Some time later the user presses these keys (UTF-8), no Enter.
  ScriptWindow& press(std::string_view utf8);
  // Some time later the user presses this key (a key code).
  ScriptWindow& press(std::uint8_t code);
  // A key that follows the previous ones at once (typed ahead).
  ScriptWindow& ahead(std::uint8_t code);
  // Some time later the window is closed.
  ScriptWindow& closeLater();

  // The check runs the next time the program waits for its user (a line, a
  // key, the pause, a report's key wait) after everything scripted so far
  // has happened. All checks are to be set before the run.
  void atNextWait(std::string label, std::function<void()> check);
  // Labels of checks whose moment never came.
  std::vector<std::string> checksNotRun() const;

  // Every clear of the window: when, and the picture it wiped out.
  struct Clearing {
    std::uint64_t tick;
    Picture before;
  };
  const std::vector<Clearing>& clearings() const { return clearings_; }

  std::optional<platform::Event> nextEvent(std::optional<int> timeoutMs) override;
  void clear(platform::Rgb paper) override;

 private:
  struct Check {
    std::size_t mark;
    std::string label;
    std::function<void()> run;
    bool done = false;
  };
  std::vector<Check> checks_;
  std::optional<std::size_t> total_;
  int emptyPolls_ = 0;
  std::vector<Clearing> clearings_;
};

// A picture's row as UTF-8, trailing blanks dropped.
std::string pictureRow(const Picture& picture, int row);

// One question as its lines in the table files (UTF-8): the choices as
// stored, with their marks.
struct Question {
  std::string q, s1, s2, s3, s4, s5, a;
};
// Questions 1..n with texts that name their number: "問題3", "①選択3の1", "答3".
std::vector<Question> numberedQuestions(int n);

// The files of a set by extension (".Q" .. ".NO"), CP932 bytes.
using Family = std::map<std::string, std::string>;
// The files as the editor writes them: one line per question, the count
// line (a blank and the number unless given), each file with its end marker.
Family familyOf(const std::vector<Question>& questions,
                std::optional<std::string> countLine = std::nullopt);
void writeFamily(const std::string& base, const Family& family);
// The files on disk; a missing one reads as "<missing>".
Family readFamily(const std::string& base);

// The editor over a scripted window, run in a fresh temporary directory that
// is the current one for the test.
class DialogueTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kTitleTime = 2000;

  DialogueTest();
  ~DialogueTest() override;

  // The whole dialogue inside the run state, as the program runs it; fails
  // the test for every check whose moment never came. The exit status.
  int runDialogue();

  // At the next wait: the program waits at one of these lines, and the
  // console shows exactly these rows.
  void expectScreen(std::string label, std::set<std::uint16_t> lines, Rows rows);
  // The same, for a picture the window drew.
  static void expectPicture(const std::string& label, const Picture& picture, const Rows& rows);

  // The usual start: the title's two seconds pass, the name is typed.
  void startWith(std::string_view name = "quiz");

  StringSpace::Scope space_;
  std::filesystem::path previousDir_;
  test::TempDir folder_;  // the current directory during the test
  std::filesystem::path dir_;
  ScriptWindow window;
  RunState run;
  Console console{window, run};
  // The files' calls go through it, so that a test can make them fail.
  quorle::test::FaultyFileSystem fileSystem;
  QuestionFiles files{fileSystem};
  EditorDialogue dialogue{console, run, files};
};

// The fixed texts as the screen shows them (UTF-8).
inline const std::string kTitle = "ミルテカ 問題エデッタ for windows ver1.0";
inline const std::string kNamePrompt = "ファイル名=?";
inline const std::string kNumberPrompt = "何問目をエデットしますか?";
inline const std::string kAskEdit = "この問題をエデットしますか(Y/N)";
inline const std::string kAskConfirm = "これでいいですか(Y/N)";
inline const std::string kAskContinue = "エデットを続けますか(Y/N)";
inline const std::string kRetry = "もう一度入力してください";
inline const std::string kPressAnyKey = "任意のキーを押してください";
std::string countRow(std::string_view countText);

// The dialogue's steps and the places of its prompts, by name.
inline constexpr const DialogueSteps& kSteps = kDialogueSteps;
inline constexpr const DialoguePlaces& kPlaces = kDialoguePlaces;

// The lines at which the dialogue waits for its user: the title's pause,
// the two prompts, the first two of the entry's seven.
inline const std::set<std::uint16_t> kAtTitle = {kSteps.startUp.pause};
inline const std::set<std::uint16_t> kAtName = {kSteps.startUp.namePrompt};
inline const std::set<std::uint16_t> kAtNumber = {kSteps.count.numberPrompt};
inline const std::set<std::uint16_t> kAtQuestionText = {kSteps.entry.prompts};
inline const std::set<std::uint16_t> kAtFirstChoice = {
    static_cast<std::uint16_t>(kSteps.entry.prompts + 1)};

// The lines at which a yes/no question waits for its key (the fetch and the
// empty test).
inline std::set<std::uint16_t> waitingAt(const AskSteps& ask) { return {ask.fetch, ask.emptyTest}; }
inline const std::set<std::uint16_t> kAtAskEdit = waitingAt(kSteps.askEdit);
inline const std::set<std::uint16_t> kAtAskConfirm = waitingAt(kSteps.askConfirm);
inline const std::set<std::uint16_t> kAtAskContinue = waitingAt(kSteps.askContinue);

}  // namespace quorle::testing
