// The texts typed for a question that no save wrote: what the dialogue
// keeps of them on each way the run ends, the rescue file they go into, and
// the import that brings the question back as the editor's save would have
// written it, byte for byte.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogue/rescue_file.h"
#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "store/file_system.h"
#include "tests/dialogue/dialogue_script.h"
#include "tests/support/test_support.h"
#include "tools/import_set.h"

namespace quorle::testing {
namespace {

namespace fs = std::filesystem;
using quorle::test::Op;

std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Texts of CP932 that UTF-8 cannot carry back: ∵ as NEC's 879A, 纊 as the
// NEC-selected IBM ED40, ≒ as NEC's 8790, ￢ as IBM's FA54.
const std::string kNecIbm = "\x87\x9A\xED\x40\x87\x90\xFA\x54";

class Rescue : public DialogueTest {
 public:
  ScriptWindow& keys() { return window; }
  // Types the bytes of a line (CP932) key by key, then Enter.
  void typeBytes(std::string_view cp932) {
    for (char c : cp932) window.press(static_cast<std::uint8_t>(c));
    window.press(keys::Enter);
  }
  // The set of one question, question 2 chosen and its entry begun.
  void beginSecondQuestion() {
    writeFamily("quiz", familyOf({{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}}));
    startWith();
    window.type("2");
    window.press("Y");
  }
  // The typed texts of the tests: the question with the codes above, a
  // choice typed with its own mark, one with a comma in quotes.
  void typeAll() {
    typeBytes(utf8ToCp932("なぞ") + kNecIbm);
    window.type("①一");
    window.type("\"二, 三\"");
    window.type("さん");
    window.type("し");
    window.type("ご");
    window.type("1");
  }

 protected:
  RescueSetting setting() const {
    RescueSetting s;
    s.currentDirectory = dir_.string();
    s.stateHome = (dir_ / "state").string();
    s.now = 1798675200;  // any fixed time
    return s;
  }
  Family before;
};

// The save of a confirmed question fails on a full disk: the report and its
// key wait are as ever, the set's files as they were; the texts are kept
// as typed, without the marks the save gave them, and their rescue file
// imported gives the set what that save would have written.
TEST_F(Rescue, ASaveThatFailsKeepsTheConfirmedQuestionForImport) {
  beginSecondQuestion();
  typeAll();
  window.atNextWait("confirmation", [this] { fileSystem.failAll(Op::Pwrite, ENOSPC); });
  window.press("Y");
  const std::uint16_t firstWrite = kQuestionFile.save.write;
  window.atNextWait("failure report", [this, firstWrite] {
    EXPECT_EQ(run.currentLine(), firstWrite);
    EXPECT_EQ(screenRow(console, 9), "QUORLE [" + std::to_string(firstWrite) + "行]:エラー[67]")
        << screenDump(console);
  });
  window.press("x");
  before = familyOf({{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}});
  EXPECT_EQ(runDialogue(), RunState::kExitFailure);
  fileSystem.clearFaults();
  EXPECT_EQ(readFamily("quiz"), before);

  const std::optional<UnsavedQuestion> q = dialogue.unsavedQuestion();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->number, 2u);
  EXPECT_TRUE(q->added);
  EXPECT_TRUE(q->confirmed);
  EXPECT_EQ(q->texts[0], utf8ToCp932("なぞ") + kNecIbm);
  EXPECT_EQ(q->texts[1], utf8ToCp932("①一"));  // as typed: the save's mark is not kept
  EXPECT_EQ(q->texts[2], utf8ToCp932("二, 三"));

  const quorle::Rescue rescue = rescueQuestion(*q, "quiz", realFileSystem(), setting());
  ASSERT_TRUE(rescue.path) << rescue.report;
  EXPECT_EQ(fs::path(*rescue.path).parent_path(), dir_);
  const std::string document = readAll(*rescue.path);
  EXPECT_EQ(document, "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n2,\"" +
                          utf8ToCp932("なぞ") + kNecIbm + "\",\"" + utf8ToCp932("①①一") +
                          "\",\"" + utf8ToCp932("二, 三") + "\",\"" + utf8ToCp932("さん") +
                          "\",\"" + utf8ToCp932("し") + "\",\"" + utf8ToCp932("ご") +
                          "\",\"1\"\r\n");
  struct stat info;
  ASSERT_EQ(::stat(rescue.path->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // Into the set as it is on disk (a copy: this run's editor still holds
  // the set, as it does until its end).
  fs::create_directory(dir_ / "later");
  for (const FamilyFile& f : kFamily)
    fs::copy_file(dir_ / ("quiz" + std::string(f.extension)),
                  dir_ / "later" / ("quiz" + std::string(f.extension)));
  const tools::ImportOutcome imported =
      tools::importSet(tools::SetName{"later/quiz", "later/quiz"}, document, tools::Format::Csv,
                       tools::Encoding::Cp932, tools::ImportMode::Append, false);
  ASSERT_TRUE(imported.written) << (imported.refusals.empty() ? imported.problems.at(0).message
                                                              : imported.refusals[0]);
  Family expected = familyOf({{"問", "①1", "②2", "③3", "④4", "⑤5", "1"},
                              {"", "①①一", "②二, 三", "③さん", "④し", "⑤ご", "1"}});
  expected[".Q"] = utf8ToCp932("問\r\nなぞ") + kNecIbm + "\r\n\x1A";
  EXPECT_EQ(readFamily("later/quiz"), expected);
}

// The break key, the window closed, at the entry or its confirmation: what
// was typed is kept, the line being typed as its Enter would have given it,
// the texts not yet typed empty.
struct Stop {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const Stop& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::function<void(Rescue&)> script;
  std::array<std::string, kTableCount> texts;  // UTF-8; "{typed}" the question typeAll types
};

class RescueAtAStop : public Rescue, public ::testing::WithParamInterface<Stop> {};

TEST_P(RescueAtAStop, KeepsWhatIsTyped) {
  const Stop& c = GetParam();
  beginSecondQuestion();
  c.script(*this);
  runDialogue();
  const std::optional<UnsavedQuestion> q = dialogue.unsavedQuestion();
  ASSERT_TRUE(q);
  for (std::size_t i = 0; i < kTableCount; ++i) {
    const std::string expected = c.texts[i] == "{typed}" ? utf8ToCp932("なぞ") + kNecIbm
                                                         : utf8ToCp932(c.texts[i]);
    EXPECT_EQ(q->texts[i], expected) << "text " << i;
  }
  EXPECT_FALSE(q->confirmed);
  EXPECT_EQ(readFamily("quiz"), familyOf({{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Stops, RescueAtAStop,
    ::testing::Values(
        Stop{"BreakWhileAChoiceIsTyped",
             [](Rescue& t) {
               t.keys().type("なぞ");
               t.keys().type("いち");
               t.keys().type("に");
               t.keys().press("\"さ,ん");  // an open quote: the comma is the text's
               t.keys().press(keys::Break);
               t.keys().press("x");  // the break report's key
             },
             {"なぞ", "いち", "に", "さ,ん", "", "", ""}},
        Stop{"ClosedAtTheConfirmation",
             [](Rescue& t) {
               t.typeAll();
               t.keys().closeLater();
             },
             {"{typed}", "①一", "二, 三", "さん", "し", "ご", "1"}},
        Stop{"ClosedWhileTheQuestionTextIsTyped",
             [](Rescue& t) {
               t.keys().press("なぞ");
               t.keys().closeLater();
             },
             {"なぞ", "", "", "", "", "", ""}},
        Stop{"ClosedInASecondRound",
             [](Rescue& t) {
               t.typeAll();
               t.keys().press("N");  // all seven again
               t.keys().type("なぞ2");
               t.keys().closeLater();
             },
             {"なぞ2", "①一", "二, 三", "さん", "し", "ご", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Nothing is kept once the save has named its files, after an entry that
// was dropped (an empty question text), or when no entry began.
TEST_F(Rescue, NothingIsKeptOnceSaved) {
  beginSecondQuestion();
  typeAll();
  window.press("Y");
  window.closeLater();  // at "エデットを続けますか": the save is done
  runDialogue();
  EXPECT_FALSE(dialogue.unsavedQuestion());
}

TEST_F(Rescue, NothingIsKeptAfterADroppedEntry) {
  beginSecondQuestion();
  window.type("");  // the question text empty: the six others, then dropped
  for (int i = 0; i < 6; ++i) window.type("x");
  window.closeLater();  // at the count screen
  runDialogue();
  EXPECT_FALSE(dialogue.unsavedQuestion());
}

TEST_F(Rescue, NothingIsKeptBeforeAnEntryBegins) {
  writeFamily("quiz", familyOf({{"問", "①1", "②2", "③3", "④4", "⑤5", "1"}}));
  startWith();
  window.type("1");
  window.press("N");  // not edited
  window.press("x");
  window.closeLater();
  runDialogue();
  EXPECT_FALSE(dialogue.unsavedQuestion());
}

// --- The rescue file ---

UnsavedQuestion someQuestion() {
  UnsavedQuestion q;
  q.number = 4;
  q.texts = {"q", "a", "b", "c", "", "", ""};
  q.typed = {true, true, true, true, false, false, false};
  return q;
}

// Two rescues of one second: neither replaces the other.
TEST_F(Rescue, NeverReplacesAFile) {
  const quorle::Rescue first = rescueQuestion(someQuestion(), "quiz", realFileSystem(), setting());
  const quorle::Rescue second = rescueQuestion(someQuestion(), "quiz", realFileSystem(), setting());
  ASSERT_TRUE(first.path && second.path);
  EXPECT_NE(*first.path, *second.path);
  EXPECT_EQ(fs::path(*second.path).filename().string(),
            fs::path(*first.path).stem().string() + "-2.csv");
  EXPECT_EQ(readAll(*first.path), readAll(*second.path));
}

// Where the set's folder takes no file (the disk that has just filled, a
// folder that may not be written), the file goes under the state folder,
// made 0700; what was begun beside the set is taken away.
TEST_F(Rescue, GoesUnderTheStateFolderWhereTheSetsFolderTakesNone) {
  struct Case {
    const char* name;
    std::function<void(quorle::test::FaultyFileSystem&)> fault;
    bool stateHome;  // $XDG_STATE_HOME, else $HOME/.local/state
  };
  const std::vector<Case> cases = {
      {"full disk", [](auto& f) { f.failNth(Op::Pwrite, 1, ENOSPC); }, true},
      {"full disk at the flush", [](auto& f) { f.failNth(Op::Fsync, 1, ENOSPC); }, true},
      {"no write permission", [](auto& f) { f.failNth(Op::Open, 1, EACCES); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    quorle::test::FaultyFileSystem faulty;
    c.fault(faulty);
    RescueSetting s = setting();
    if (!c.stateHome) {
      s.stateHome.reset();
      s.home = (dir_ / "home").string();
      fs::create_directory(dir_ / "home");
    }
    const fs::path folder = c.stateHome ? dir_ / "state" / "quorle" : dir_ / "home/.local/state/quorle";
    const quorle::Rescue r = rescueQuestion(someQuestion(), "quiz", faulty, s);
    ASSERT_TRUE(r.path) << r.report;
    EXPECT_EQ(fs::path(*r.path).parent_path(), folder);
    EXPECT_EQ(fs::path(*r.path).filename().string().rfind("quiz.rescue-", 0), 0u);
    struct stat info;
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(readAll(*r.path), rescueDocument(someQuestion()));
    EXPECT_NE(r.report.find("kept in " + *r.path + "\n"), std::string::npos) << r.report;
    EXPECT_NE(r.report.find("quorle import " + (dir_ / "quiz").string() + " " + *r.path +
                            " --append --encoding cp932\n"),
              std::string::npos)
        << r.report;
    for (const auto& entry : fs::directory_iterator(dir_))
      EXPECT_NE(entry.path().extension(), ".csv") << "left beside the set: " << entry.path();
    fs::remove_all(dir_ / "state");
    fs::remove_all(dir_ / "home");
  }
}

TEST_F(Rescue, SaysSoWhenNoPlaceTakesIt) {
  quorle::test::FaultyFileSystem faulty;
  faulty.failAll(Op::Pwrite, ENOSPC);
  UnsavedQuestion q = someQuestion();
  q.texts[1] = utf8ToCp932("なぞ") + "\x1B[2J" + kNecIbm;
  const quorle::Rescue r = rescueQuestion(q, "quiz", faulty, setting());
  EXPECT_FALSE(r.path);
  // The texts themselves then, for the author to copy, no byte a control.
  EXPECT_EQ(r.report,
            "quorle: the texts typed for question 4 are not saved, and no rescue file could be "
            "written (beside the set: No space left on device; in " +
                (dir_ / "state/quorle").string() +
                ": No space left on device); here they are:\n"
                "quorle:   the question text: q\n"
                "quorle:   choice 1: なぞ\\x1b[2J∵纊≒￢\n"
                "quorle:   choice 2: b\n"
                "quorle:   choice 3: c\n"
                "quorle:   choice 4: \n"
                "quorle:   choice 5: \n"
                "quorle:   the answer: \n");
  EXPECT_TRUE(fs::is_empty(dir_ / "state/quorle"));
  EXPECT_FALSE(fs::exists(dir_ / ("quiz.rescue-")));
}

// The report for a question cut short, one that was to replace a question.
TEST_F(Rescue, TellsWhatIsEmptyAndWhatItWasFor) {
  UnsavedQuestion q = someQuestion();
  const quorle::Rescue r = rescueQuestion(q, "quiz", realFileSystem(), setting());
  ASSERT_TRUE(r.path);
  EXPECT_EQ(r.report,
            "quorle: the texts typed for question 4 are not saved; they are kept in " + *r.path +
                "\nquorle: the entry was cut short: choice 4, choice 5 and the answer are empty "
                "there: fill them in in the file before the import, which takes no empty text"
                "\nquorle: they were typed to replace question 4, which the set still holds "
                "as it was\nquorle: to add the question after the set's last one: quorle import " +
                (dir_ / "quiz").string() + " " + *r.path + " --append --encoding cp932\n");
}

// The words of the command give back their bytes in a shell, and none of
// them reaches the terminal as a control.
TEST(ShellWord, QuotesAndEscapes) {
  struct Case {
    std::string bytes;
    bool utf8;
    std::string word;
  };
  const std::vector<Case> cases = {
      {"/tmp/quiz.rescue-1.csv", true, "/tmp/quiz.rescue-1.csv"},
      {"my quiz", true, "'my quiz'"},
      {"it's", true, "'it'\\''s'"},
      {"$HOME`x`", true, "'$HOME`x`'"},
      {"なぞ", true, "'なぞ'"},
      {"", true, "''"},
      {"a\x1B[2Jb", true, "$'a\\x1b[2Jb'"},
      {"a\x7F'\\", true, "$'a\\x7f\\'\\\\'"},
      {"c1\xC2\x9B", true, "$'c1\\xc2\\x9b'"},
      {"bad\x9B", true, "$'bad\\x9b'"},
      {"bad\x9B", false, "'bad\x9B'"},  // a byte of the locale's own character set
  };
  for (const Case& c : cases) EXPECT_EQ(shellWord(c.bytes, c.utf8), c.word) << c.bytes;
}

}  // namespace
}  // namespace quorle::testing
