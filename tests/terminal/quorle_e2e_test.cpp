// The editor in a real terminal: the built quorle program run inside tmux,
// in a directory of its own, its screens read back and its files checked
// byte for byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/encoding.h"
#include "store/dialogue_steps.h"
#include "store/family.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_locales.h"
#include "tests/terminal/tmux_session.h"

#ifndef QUORLE_PROGRAM
// Used when the build gives no path; the shell then looks the name up on its PATH.
#define QUORLE_PROGRAM "quorle"
#endif

namespace quorle::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitleLine = "ミルテカ 問題エデッタ for windows ver1.0";
constexpr const char* kPressAnyKey = "任意のキーを押してください";

// Where the dialogue puts its prompts and texts.
constexpr const DialoguePlaces& kPlaces = kDialoguePlaces;
constexpr int kNameRow = kPlaces.namePrompt.row;
constexpr int kNumberRow = kPlaces.numberPrompt.row;

// The break report at the name prompt.
const std::string kBreakAtName =
    "中断しました QUORLE[" + std::to_string(kDialogueSteps.startUp.namePrompt) + "行]";

class EditorInTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    folder_.emplace("/tmp/quorle-editor-");
    dir_ = folder_->path();
  }
  void TearDown() override {
    session.reset();
    folder_.reset();
  }

  // The program, after `environment` (assignments for env(1)).
  void start(TmuxSession::Options options = {}, const std::string& environment = "") {
    options.directory = dir_;
    std::string command = shellQuoted(QUORLE_PROGRAM);
    if (!environment.empty()) command = "env " + environment + " " + command;
    session = std::make_unique<TmuxSession>(command, options);
  }
  // Starts the program and answers the name prompt.
  void startWithName(const std::string& name, TmuxSession::Options options = {}) {
    start(options);
    ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
    session->type(name);
    session->key("Enter");
  }

  // Waits until the row starts with the text (the screen is read without
  // its trailing blanks, and so is the text).
  bool waitForRow(int row, std::string text, int timeoutMs = 10000) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Compares the start of the row only, so a prompt is still found when text already stands
    // behind it.
    return session->waitUntil([&] { return session->row(row).rfind(text, 0) == 0; }, timeoutMs);
  }
  // Types a line at a prompt once the prompt is on the screen.
  void answer(int row, const std::string& prompt, const std::string& text) {
    // Waiting for the prompt keeps the keys from reaching an earlier question that is still on the
    // screen.
    ASSERT_TRUE(waitForRow(row, prompt)) << "waiting for " << prompt << "\n" << screenText();
    session->type(text);
    session->key("Enter");
  }
  // The whole screen as one text, mostly for the messages of failed checks.
  std::string screenText() {
    std::string out;
    for (const std::string& r : session->screen()) out += r + "\n";
    return out;
  }

  std::string file(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // A set written by the editor: one line per question, the end marker.
  void writeSet(const std::string& base, const std::vector<std::vector<std::string>>& questions) {
    for (std::size_t t = 0; t < kTableCount; ++t) {
      std::string bytes;
      for (const auto& q : questions) bytes += utf8ToCp932(q[t]) + "\r\n";
      writeFile(base + std::string(kTableFiles[t]->extension), bytes + "\x1A");
    }
    writeFile(base + std::string(kCountFile.extension),
              " " + std::to_string(questions.size()) + "\r\n\x1A");
  }
  // The bytes of the set's eight files, in the family's order.
  std::vector<std::string> setBytes(const std::string& base) {
    std::vector<std::string> bytes;
    for (const FamilyFile& f : kFamily) bytes.push_back(file(base + std::string(f.extension)));
    return bytes;
  }
  // At the count screen of a set whose question 1 is written: question 1
  // chosen, and its yes/no question waiting.
  void chooseQuestionOne() {
    answer(kNumberRow, "何問目をエデットしますか? ", "1");
    ASSERT_TRUE(waitForRow(9, "この問題をエデットしますか(Y/N)")) << screenText();
  }

  std::optional<TempDir> folder_;
  std::string dir_;
  std::unique_ptr<TmuxSession> session;
};

TEST_F(EditorInTmux, TheTitleScreenThenTheNamePrompt) {
  start();
  ASSERT_TRUE(session->waitForText("-presents-")) << screenText();
  EXPECT_EQ(columnOf(session->row(kPlaces.bexl.row), "ＢＥＸＬproject"), kPlaces.bexl.column)
      << screenText();
  EXPECT_EQ(columnOf(session->row(kPlaces.presents.row), "-presents-"), kPlaces.presents.column);
  // Black on white (the nearest colours of a 256-colour terminal).
  std::string attributes = session->screenWithAttributes();
  EXPECT_NE(attributes.find("\x1B[38;5;16m"), std::string::npos);
  EXPECT_NE(attributes.find("\x1B[48;5;231m"), std::string::npos);
  EXPECT_TRUE(session->waitUntil([&] { return session->title() == "quorle"; })) << session->title();
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
  EXPECT_EQ(session->row(0), kTitleLine);
  EXPECT_EQ(screenText().find("-presents-"), std::string::npos);
}

TEST_F(EditorInTmux, AWholeEditTypedInJapanese) {
  startWithName("pan");
  ASSERT_TRUE(waitForRow(kPlaces.count.row, "現在問題は0問目まで作られています｡")) << screenText();
  answer(kNumberRow, "何問目をエデットしますか? ", "1");
  ASSERT_TRUE(waitForRow(0, "新規問題")) << screenText();
  ASSERT_TRUE(waitForRow(2, "この問題をエデットしますか(Y/N)")) << screenText();
  session->type("y");
  answer(0, "問題文? ", "パンはパンでも食べられないパンは？");
  answer(1, "選択 1? ", "フライパン");
  answer(2, "     2? ", "食パン");
  answer(3, "     3? ", "ｱﾝﾊﾟﾝ");
  answer(4, "     4? ", "①つき");
  answer(5, "     5? ", "\"パン,粉\"");
  answer(6, "解答? ", "1");
  ASSERT_TRUE(waitForRow(7, "これでいいですか(Y/N)")) << screenText();
  session->type("y");
  ASSERT_TRUE(waitForRow(0, "エデットを続けますか(Y/N)")) << screenText();
  session->type("n");
  ASSERT_TRUE(session->waitForExit()) << screenText();
  EXPECT_EQ(session->exitStatus(), 0);

  auto line = [](const std::string& utf8) { return utf8ToCp932(utf8) + "\r\n\x1A"; };
  EXPECT_EQ(file("pan.Q"), line("パンはパンでも食べられないパンは？"));
  EXPECT_EQ(file("pan.S1"), line("①フライパン"));
  EXPECT_EQ(file("pan.S2"), line("②食パン"));
  EXPECT_EQ(file("pan.S3"), line("③ｱﾝﾊﾟﾝ"));
  EXPECT_EQ(file("pan.S4"), line("④①つき"));
  EXPECT_EQ(file("pan.S5"), line("⑤パン,粉"));
  EXPECT_EQ(file("pan.A"), line("1"));
  EXPECT_EQ(file("pan.NO"), " 1\r\n\x1A");
}

// The parameter tells whether the terminal draws characters of ambiguous width, such as ①, in two
// columns or in one.
class MarkedChoices : public EditorInTmux, public testing::WithParamInterface<bool> {};

TEST_P(MarkedChoices, StayAlignedWhateverWidthTheTerminalGivesThem) {
  writeSet("quiz", {{"①と②のどちら？", "①ひだり", "②みぎ", "③うえ", "④した", "⑤なか", "2"}});
  TmuxSession::Options options;
  options.wideAmbiguous = GetParam();
  startWithName("quiz", options);
  answer(kNumberRow, "何問目をエデットしますか? ", "1");
  ASSERT_TRUE(waitForRow(7, "Ｎｏ. 1")) << screenText();
  bool wide = GetParam();
  EXPECT_EQ(columnOf(session->row(0), "と", wide), 2) << session->row(0);
  EXPECT_EQ(columnOf(session->row(0), "のどちら", wide), 6) << session->row(0);
  const char* choices[] = {"ひだり", "みぎ", "うえ", "した", "なか"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(columnOf(session->row(1 + i), choices[i], wide), 2) << session->row(1 + i);
  }
  EXPECT_EQ(session->row(6), "解答････2");
  ASSERT_TRUE(waitForRow(9, "この問題をエデットしますか(Y/N)")) << screenText();
  session->type("n");
  answer(kNumberRow, "何問目をエデットしますか? ", "999");
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MarkedChoices, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("TwoColumns") : std::string("OneColumn");
                         });

TEST_F(EditorInTmux, AFailureIsReportedAndEndsAfterAKey) {
  // A set of 301 questions: the load stops at the table's end.
  std::vector<std::vector<std::string>> questions(301, {"q", "a", "b", "c", "d", "e", "1"});
  writeSet("big", questions);
  // Kept to show at the end that a failed load leaves the file as it was.
  std::string before = file("big.Q");
  startWithName("big");
  ASSERT_TRUE(session->waitForText("QUORLE [47行]:エラー[9]")) << screenText();
  // The message line and the help topic come from the program's own library
  // and help file, found from where it lies.
  ASSERT_TRUE(session->waitForText("問題ファイル（.Q）が 300 行を超えています")) << screenText();
  ASSERT_TRUE(session->waitForText(kPressAnyKey)) << screenText();
  // F1 opens the help topic and does not count as the key that ends the program, which is why the
  // program must still be running afterwards. The Space then ends it.
  session->key("F1");
  ASSERT_TRUE(session->waitForText("1 つの問題集に入るのは 300 問までです")) << screenText();
  EXPECT_FALSE(session->exited());
  session->key("Space");
  ASSERT_TRUE(session->waitForExit());
  // A failure ends with 1, a break with 130 and a normal end with 0.
  EXPECT_EQ(session->exitStatus(), 1);
  EXPECT_EQ(file("big.Q"), before);
}

TEST_F(EditorInTmux, CtrlCAtTheNamePromptIsABreak) {
  start();
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
  session->type("ab");
  session->key("C-c");
  ASSERT_TRUE(session->waitForText(kBreakAtName)) << screenText();
  ASSERT_TRUE(session->waitForText(kPressAnyKey));
  EXPECT_FALSE(session->exited());
  session->type("x");
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 130);
}

TEST_F(EditorInTmux, CtrlCAtAYesNoQuestionIsABreak) {
  writeSet("quiz", {{"問", "1", "2", "3", "4", "5", "1"}});
  startWithName("quiz");
  chooseQuestionOne();
  session->key("C-c");
  ASSERT_TRUE(session->waitForText("中断しました QUORLE[7")) << screenText();
  ASSERT_TRUE(session->waitForText(kPressAnyKey));
  session->type("x");
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 130);
}

// Escape and "y" in one read (typed within the Escape delay) are two keys:
// the Escape answers the question (no: the set is read again), and the "y"
// waits for the next line, the number prompt.
TEST_F(EditorInTmux, EscapeThenAKeyAtAYesNoQuestionAreTwoKeys) {
  writeSet("quiz", {{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}});
  const std::vector<std::string> before = setBytes("quiz");
  startWithName("quiz");
  chooseQuestionOne();
  session->bytes("\x1By");
  ASSERT_TRUE(waitForRow(kNumberRow, "何問目をエデットしますか? y")) << screenText();
  EXPECT_EQ(session->row(kPlaces.count.row), "現在問題は 1問目まで作られています｡");
  session->key("BSpace");
  answer(kNumberRow, "何問目をエデットしますか? ", "999");
  ASSERT_TRUE(session->waitForExit()) << screenText();
  EXPECT_EQ(session->exitStatus(), 0);
  for (const FamilyFile& f : kFamily) {
    EXPECT_EQ(file("quiz" + std::string(f.extension)), before[familyIndex(f)]) << f.extension;
  }
}

// Ctrl+Z is no answer: it suspends the editor as it does any terminal
// program, and fg brings back the question, repainted and still waiting.
TEST_F(EditorInTmux, CtrlZAtAYesNoQuestionSuspendsAndFgBringsItBack) {
  writeSet("quiz", {{"問", "1", "2", "3", "4", "5", "1"}});
  TmuxSession::Options options;
  options.directory = dir_;
  session = std::make_unique<TmuxSession>("env PS1='$ ' bash --norc --noprofile -i", options);
  ASSERT_TRUE(session->waitForText("$")) << screenText();
  session->type(shellQuoted(QUORLE_PROGRAM));
  session->key("Enter");
  answer(kNameRow, "ファイル名=? ", "quiz");
  chooseQuestionOne();
  session->key("C-z");
  ASSERT_TRUE(session->waitForText("Stopped")) << screenText();
  EXPECT_EQ(screenText().find("この問題をエデットしますか"), std::string::npos)
      << "the shell's screen is back";
  session->type("fg");
  session->key("Enter");
  ASSERT_TRUE(waitForRow(9, "この問題をエデットしますか(Y/N)")) << screenText();
  EXPECT_TRUE(waitForRow(0, "問")) << "the whole screen is repainted\n" << screenText();
  // The question takes its answer now: the entry begins.
  session->type("y");
  ASSERT_TRUE(waitForRow(0, "問題文? ")) << screenText();
  EXPECT_FALSE(session->exited());
}

// A folder that its owner may write but not read (a drop box): the editor,
// run as that unprivileged owner, saves a question there, shows the save
// done, and loads it again.
TEST_F(EditorInTmux, ASaveInAFolderThatCannotBeRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as an unprivileged user";
  const std::string box = dir_ + "/box";
  ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);
  ASSERT_EQ(::mkdir(box.c_str(), 0700), 0);
  ASSERT_EQ(::chown(box.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(box.c_str(), 0333), 0);
  TmuxSession::Options options;
  options.directory = box;
  session = std::make_unique<TmuxSession>(
      "setpriv --reuid=65534 --regid=65534 --clear-groups " + shellQuoted(QUORLE_PROGRAM),
      options);
  answer(kNameRow, "ファイル名=? ", "box");
  answer(kNumberRow, "何問目をエデットしますか? ", "1");
  ASSERT_TRUE(waitForRow(2, "この問題をエデットしますか(Y/N)")) << screenText();
  session->type("y");
  answer(0, "問題文? ", "箱");
  answer(1, "選択 1? ", "c");
  for (int row = 2; row <= 5; ++row)
    answer(row, "     " + std::to_string(row) + "? ", "c");
  answer(6, "解答? ", "1");
  ASSERT_TRUE(waitForRow(7, "これでいいですか(Y/N)")) << screenText();
  session->type("y");
  ASSERT_TRUE(waitForRow(0, "エデットを続けますか(Y/N)")) << screenText();
  session->type("y");
  ASSERT_TRUE(waitForRow(kPlaces.count.row, "現在問題は 1問目まで作られています｡")) << screenText();
  answer(kNumberRow, "何問目をエデットしますか? ", "999");
  ASSERT_TRUE(session->waitForExit()) << screenText();
  EXPECT_EQ(session->exitStatus(), 0);
  ::chmod(box.c_str(), 0700);
  EXPECT_EQ(file("box/box.Q"), utf8ToCp932("箱") + "\r\n\x1A");
  EXPECT_EQ(file("box/box.NO"), " 1\r\n\x1A");
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(box)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 8) << "nothing beside the set";
}

TEST_F(EditorInTmux, ASmallerTerminalAndBack) {
  start();
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
  constexpr int kRows = 8;
  session->resize(40, kRows);
  // The rows up to the prompt's show: the prompt is on the last terminal row.
  ASSERT_TRUE(waitForRow(kRows - 1, "ファイル名=? ")) << screenText();
  session->type("abc");
  ASSERT_TRUE(waitForRow(kRows - 1, "ファイル名=? abc")) << screenText();
  session->resize(80, 24);
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? abc")) << screenText();
  EXPECT_EQ(session->row(0), kTitleLine);
}

TEST_F(EditorInTmux, AnInterruptFromOutsideIsTheBreakKey) {
  start();
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
  session->type("ab");
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ab")) << screenText();
  pid_t pid = session->pid();
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ASSERT_TRUE(session->waitForText(kBreakAtName)) << screenText();
  ASSERT_TRUE(session->waitForText(kPressAnyKey));
  EXPECT_FALSE(session->exited());
  session->type("x");
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 130);
}

// The C locale (and no locale at all) shows and types Japanese as UTF-8.
class TheCLocale : public EditorInTmux, public testing::WithParamInterface<const char*> {};

TEST_P(TheCLocale, ShowsAndTypesJapanese) {
  start({}, std::string("-u LC_ALL -u LC_CTYPE -u LANG ") + GetParam());
  ASSERT_TRUE(session->waitForText("-presents-")) << screenText();
  EXPECT_EQ(columnOf(session->row(kPlaces.bexl.row), "ＢＥＸＬproject"), kPlaces.bexl.column)
      << screenText();
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? ")) << screenText();
  EXPECT_EQ(session->row(0), kTitleLine);
  session->type("問題");
  ASSERT_TRUE(waitForRow(kNameRow, "ファイル名=? 問題")) << screenText();
  session->key("C-c");
  ASSERT_TRUE(session->waitForText(kPressAnyKey)) << screenText();
  session->type("x");
  ASSERT_TRUE(session->waitForExit());
}

INSTANTIATE_TEST_SUITE_P(Locales, TheCLocale, testing::Values("LANG=C", "LANG=POSIX", ""),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // Test names may not contain the equals sign, so LANG=C becomes C.
                           return name.empty() ? std::string("Unset") : name.substr(5);
                         });

TEST_F(EditorInTmux, ALocaleThatCannotShowJapaneseIsRefusedBeforeTheScreenStarts) {
  std::string skip;
  std::optional<TestLocale> latin = testLocale("en_US.ISO-8859-1", skip);
  if (!latin) GTEST_SKIP() << skip;
  TmuxSession::Options options;
  options.directory = dir_;
  // Runs in the same terminal when the program has ended, so the two stty listings can be
  // compared. This is also why the test builds its session itself instead of calling start().
  options.after = "stty -a > after.txt";
  session = std::make_unique<TmuxSession>(
      "stty -a > before.txt; env -u LC_ALL -u LC_CTYPE LANG=" + latin->name +
          " LOCPATH=" + shellQuoted(latin->directory) + " " + shellQuoted(QUORLE_PROGRAM),
      options);
  ASSERT_TRUE(session->waitForExit()) << screenText();
  EXPECT_EQ(session->exitStatus(), 2);
  // One line on the standard error, from the top of the terminal, nothing
  // else on it: no screen was drawn or cleared.
  std::vector<std::string> shown;
  // The history too: a pane that has only just started may be smaller.
  std::istringstream lines(session->tmux("capture-pane -p -J -S -"));
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // tmux itself writes the "Pane is dead" line once the command has ended, so it is not part of
    // the program's output.
    if (!line.empty() && line.rfind("Pane is dead", 0) != 0) shown.push_back(line);
  }
  ASSERT_EQ(shown.size(), 1u) << screenText();
  EXPECT_EQ(shown[0],
            "quorle: the locale's character set ISO-8859-1 cannot show Japanese text; use a "
            "UTF-8 locale, for example LC_ALL=C.UTF-8")
      << screenText();
  EXPECT_EQ(file("after.txt"), file("before.txt")) << "the terminal's modes changed";
}

TEST_F(EditorInTmux, ASmallTerminalFromTheStartShowsTheWholePrompt) {
  TmuxSession::Options options;
  options.columns = 40;
  options.rows = 10;
  start(options);
  // The rows up to the prompt's show (the title line moved the part shown up
  // to row 0, the prompt then down to its row), and the prompt's row from
  // column 0.
  ASSERT_TRUE(waitForRow(options.rows - 1, "ファイル名=? ")) << screenText();
  session->type("abc");
  ASSERT_TRUE(waitForRow(options.rows - 1, "ファイル名=? abc")) << screenText();
  session->key("C-c");
  ASSERT_TRUE(session->waitForText(kPressAnyKey)) << screenText();
  session->type("x");
  ASSERT_TRUE(session->waitForExit());
}

// The parameter is the signal to send.
class Hangup : public EditorInTmux, public testing::WithParamInterface<int> {};

TEST_P(Hangup, DuringAWaitEndsTheProgramWithTheFilesIntact) {
  writeSet("quiz", {{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}});
  const std::vector<std::string> before = setBytes("quiz");
  startWithName("quiz");
  chooseQuestionOne();
  pid_t pid = session->pid();
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 0);
  for (const FamilyFile& f : kFamily) {
    EXPECT_EQ(file("quiz" + std::string(f.extension)), before[familyIndex(f)]) << f.extension;
  }
}

// The texts typed when the terminal hangs up or SIGTERM comes, the one
// being typed included, go into a rescue file beside the set; the standard
// error names it once the terminal is restored, with the command that
// brings the question back, and that command gives the set the question as
// the editor's save would have written it.
TEST_P(Hangup, WhileTypingKeepsTheTextsForImport) {
  writeSet("quiz", {{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}});
  const std::vector<std::string> before = setBytes("quiz");
  start({}, "XDG_STATE_HOME=" + shellQuoted(dir_ + "/state"));
  ASSERT_TRUE(waitForRow(10, "ファイル名=? ")) << screenText();
  session->type("quiz");
  session->key("Enter");
  answer(10, "何問目をエデットしますか? ", "2");
  ASSERT_TRUE(waitForRow(2, "この問題をエデットしますか(Y/N)")) << screenText();
  session->type("Y");
  answer(0, "問題文? ", "なぞ\"なぞ\" ∵");
  answer(1, "選択 1? ", "①一");  // typed with its own mark
  answer(2, "     2? ", "\"二, 三\"");
  ASSERT_TRUE(waitForRow(3, "     3? ")) << screenText();
  session->type("さん");
  ASSERT_TRUE(waitForRow(3, "     3? さん")) << screenText();
  pid_t pid = session->pid();
  ASSERT_GT(pid, 1);
  ASSERT_EQ(::kill(pid, GetParam()), 0);
  ASSERT_TRUE(session->waitForExit());
  EXPECT_EQ(session->exitStatus(), 0);
  for (const FamilyFile& f : kFamily)
    EXPECT_EQ(file("quiz" + std::string(f.extension)), before[familyIndex(f)]) << f.extension;

  std::vector<std::string> rescued;
  for (const auto& entry : fs::directory_iterator(dir_))
    if (entry.path().filename().string().rfind("quiz.rescue-", 0) == 0)
      rescued.push_back(entry.path().filename().string());
  ASSERT_EQ(rescued.size(), 1u);
  EXPECT_EQ(file(rescued[0]),
            utf8ToCp932("number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n"
                        "2,\"なぞ\"\"なぞ\"\" ∵\",\"①①一\",\"二, 三\",\"さん\",,,\r\n"));
  EXPECT_FALSE(fs::exists(dir_ + "/state"));  // beside the set, not in the state folder
  const std::string path = dir_ + "/" + rescued[0];
  // The terminal's lines as written, wrapped rows joined, the history too.
  const std::string shown = session->tmux("capture-pane -p -J -S -");
  EXPECT_NE(shown.find("quorle: the texts typed for question 2 are not saved; they are kept in " +
                       path + "\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("quorle: the entry was cut short: choice 4, choice 5 and the answer are "
                       "empty there: fill them in in the file before the import, which takes no "
                       "empty text\n"),
            std::string::npos)
      << shown;
  const std::string command = "quorle import " + dir_ + "/quiz " + path + " --append --encoding cp932";
  EXPECT_NE(shown.find("question after the set's last one: " + command + "\n"), std::string::npos)
      << shown;

  // The command as it was given, run in another folder: refused while the
  // texts are empty, each by its line; then the author fills them in.
  const std::string run = "cd / && LC_ALL=C.UTF-8 " + shellQuoted(QUORLE_PROGRAM) +
                          command.substr(std::string("quorle").size());
  ASSERT_NE(std::system((run + " 2>" + dir_ + "/import.err").c_str()), 0);
  EXPECT_NE(file("import.err").find(path + ":2: error: choice 4 is empty"), std::string::npos)
      << file("import.err");
  EXPECT_NE(file("import.err").find(path + ":2: error: the answer is empty"), std::string::npos)
      << file("import.err");
  EXPECT_EQ(file("quiz.NO"), before[familyIndex(kCountFile)]);
  std::string filled = file(rescued[0]);
  ASSERT_EQ(filled.substr(filled.size() - 5), ",,,\r\n");
  filled.replace(filled.size() - 5, 5, utf8ToCp932(",四,五,1\r\n"));
  {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << filled;
  }
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_EQ(file("quiz.Q"), utf8ToCp932("問\r\nなぞ\"なぞ\" ∵\r\n\x1A"));
  EXPECT_EQ(file("quiz.S1"), utf8ToCp932("①1\r\n①①一\r\n\x1A"));
  EXPECT_EQ(file("quiz.S2"), utf8ToCp932("②2\r\n②二, 三\r\n\x1A"));
  EXPECT_EQ(file("quiz.S3"), utf8ToCp932("③3\r\n③さん\r\n\x1A"));
  EXPECT_EQ(file("quiz.S4"), utf8ToCp932("④4\r\n④四\r\n\x1A"));
  EXPECT_EQ(file("quiz.S5"), utf8ToCp932("⑤5\r\n⑤五\r\n\x1A"));
  EXPECT_EQ(file("quiz.A"), utf8ToCp932("1\r\n1\r\n\x1A"));
  EXPECT_EQ(file("quiz.NO"), " 2\r\n\x1A");
}

// A question file whose first line is tens of GiB of 00 bytes (a sparse
// file), which the load reads by its rule: the break key, SIGTERM and
// SIGHUP end the editor during the read as they do during a wait.
class LongRead : public EditorInTmux, public testing::WithParamInterface<int> {
 protected:
  static constexpr off_t kZeros = off_t{64} << 30;
  void writeSparseSet() {
    writeSet("quiz", {{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}});
    const std::string q = dir_ + "/quiz.Q";
    const std::string tail = utf8ToCp932("問") + "\r\n\x1A";
    ASSERT_EQ(::truncate(q.c_str(), 0), 0);
    ASSERT_EQ(::truncate(q.c_str(), kZeros), 0);
    std::ofstream(q, std::ios::binary | std::ios::app) << tail;
    for (const FamilyFile& f : kFamily) {
      if (f.extension != std::string_view(".Q")) before_.push_back(file("quiz" + std::string(f.extension)));
    }
  }
  void expectTheFilesIntact() {
    struct stat info;
    ASSERT_EQ(::stat((dir_ + "/quiz.Q").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, kZeros + 5);
    std::size_t i = 0;
    for (const FamilyFile& f : kFamily) {
      if (f.extension != std::string_view(".Q")) {
        EXPECT_EQ(file("quiz" + std::string(f.extension)), before_[i++]) << f.extension;
      }
    }
  }
  std::vector<std::string> before_;
};

TEST_P(LongRead, EndsTheEditorDuringTheRead) {
  writeSparseSet();
  startWithName("quiz");
  // Well into the read of the first line.
  ::usleep(300 * 1000);
  ASSERT_FALSE(session->exited()) << screenText();
  if (GetParam() == SIGINT) {
    session->key("C-c");
    ASSERT_TRUE(session->waitForText("中断しました QUORLE[")) << screenText();
    ASSERT_TRUE(session->waitForText(kPressAnyKey));
    session->type("x");
    ASSERT_TRUE(session->waitForExit());
    EXPECT_EQ(session->exitStatus(), 130);
  } else {
    pid_t pid = session->pid();
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid, GetParam()), 0);
    ASSERT_TRUE(session->waitForExit()) << screenText();
    EXPECT_EQ(session->exitStatus(), 0);
  }
  expectTheFilesIntact();
}

INSTANTIATE_TEST_SUITE_P(Signals, LongRead, testing::Values(SIGINT, SIGHUP, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGINT   ? std::string("BreakKey")
                                  : info.param == SIGHUP ? std::string("Sighup")
                                                         : std::string("Sigterm");
                         });

INSTANTIATE_TEST_SUITE_P(Signals, Hangup, testing::Values(SIGHUP, SIGTERM),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == SIGHUP ? std::string("Sighup")
                                                       : std::string("Sigterm");
                         });

}  // namespace
}  // namespace quorle::test
