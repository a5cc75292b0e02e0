// Whole runs of the editor over a scripted window: screens where it waits,
// the files afterwards, the end and its exit status.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "runtime/message_library.h"
#include "tests/dialogue/dialogue_script.h"
#include "tests/support/test_support.h"

namespace quorle::testing {
namespace {

const std::filesystem::path kMessagesLibrary = QUORLE_TEST_MESSAGES_LIBRARY;

// An n of zero or less gives an empty string.
std::string repeat(std::string_view text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

// Both rows are indented with blanks so that the title's first character lands in column 32, the
// cell whose colours the first test reads.
const Rows kTitleScreen = {{11, std::string(32, ' ') + "ＢＥＸＬproject"},
                           {12, std::string(34, ' ') + "-presents-"}};

// The texts of one entry as typed (one per table file), and the screen once
// they are in.
using Texts = std::array<std::string, kTableCount>;
const Texts kTyped = {"なぞなぞ", "いち", "に", "さん", "し", "ご", "こたえ"};

// Row i holds the prompt of table i followed by what was typed, so this picture fits only an entry
// in which no line was refused. A refused line would push the later prompts down by two rows. Rows
// 7 and up stay free for the confirmation and the save's progress line.
Rows entryRows(const Texts& texts) {
  const Texts prompts = {"問題文", "選択 1", "     2", "     3", "     4", "     5", "解答"};
  Rows rows;
  for (std::size_t i = 0; i < kTableCount; ++i) {
    rows[static_cast<int>(i)] = prompts[i] + "? " + texts[i];
  }
  return rows;
}

// The editor puts the circled numbers before the choices itself; question text and answer are
// stored as typed. With kTyped, "いち" becomes "①いち" while "なぞなぞ" and "こたえ" stay bare.
Question savedAs(const Texts& t) {
  return Question{t[0], "①" + t[1], "②" + t[2], "③" + t[3], "④" + t[4], "⑤" + t[5], t[6]};
}

// The question screen of an existing question.
Rows questionRows(const Question& q, const std::string& numberRow) {
  // Row 8 is left out on purpose: a row not named here is expected to be blank, so stray text
  // there fails the check.
  return {{0, q.q},  {1, q.s1},  {2, q.s2},      {3, q.s3},  {4, q.s4},
          {5, q.s5}, {6, "解答････" + q.a}, {7, numberRow}, {9, kAskEdit}};
}

// The name prompt's screen.
const Rows kNameScreen = {{0, kTitle}, {10, kNamePrompt}};

// The count goes in exactly as the screen shows it, leading blank included: "0" for a set just
// created, " 2" for one read from a count file the editor wrote.
Rows countScreen(std::string_view countText) {
  return {{0, kTitle}, {2, countRow(countText)}, {10, kNumberPrompt}};
}

// A set just created holds nothing but the end marker in each file, the count file too. This
// differs from familyOf({}), whose count file has a line " 0" before the marker.
Family freshFamily() {
  Family family;
  for (const FamilyFile& file : kFamily) family[std::string(file.extension)] = "\x1A";
  return family;
}

class Dialogue : public DialogueTest {
 protected:
  // For runs of answers that are not one full entry, for example the six that remain when the
  // question text has already been ended by a key typed ahead.
  void typeAll(std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) window.type(t);
  }
  void typeEntry(const Texts& texts) {
    for (const std::string& t : texts) window.type(t);
  }
  // From the start to the confirmation of a new question 1 of a new set.
  void enterFirstQuestion(const Texts& texts = kTyped) {
    // The set does not exist yet, so its count is 0 and number 1 is the one number it accepts; the
    // Y then opens the entry.
    startWith();
    window.type("1");
    window.press("Y");
    typeEntry(texts);
  }
};

// --- a new set, from the title to the files ---

TEST_F(Dialogue, NewSetFromTitleToSavedFiles) {
  expectScreen("title screen", kAtTitle, kTitleScreen);
  window.atNextWait("title colours", [this] {
    EXPECT_EQ(console.background(), 15);
    EXPECT_EQ(console.cells().at(kPlaces.bexl.row, kPlaces.bexl.column).foreground, 0);
    const platform::Cell& text = window.screen()[kPlaces.bexl.row][kPlaces.bexl.column];
    const platform::Cell& blank = window.screen()[0][0];
    EXPECT_EQ(text.ink, (platform::Rgb{0, 0, 0}));
    EXPECT_EQ(text.paper, (platform::Rgb{255, 255, 255}));
    EXPECT_EQ(blank.paper, (platform::Rgb{255, 255, 255}));
  });
  window.wait(kTitleTime);
  expectScreen("name prompt", kAtName, kNameScreen);
  window.type("quiz");
  expectScreen("count screen of a new set", kAtNumber, countScreen("0"));
  window.type("1");
  expectScreen("question 1 is new", kAtAskEdit, {{0, "新規問題"}, {2, kAskEdit}});
  window.press("Y");
  expectScreen("entry", kAtQuestionText, {{0, "問題文?"}});
  typeEntry(kTyped);
  Rows confirmation = entryRows(kTyped);
  confirmation[7] = kAskConfirm;
  expectScreen("confirmation", kAtAskConfirm, confirmation);
  window.press("Y");
  expectScreen("go on?", kAtAskContinue, {{0, kAskContinue}});
  window.press("N");

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(run.endKind(), EndKind::Dialogue);
  EXPECT_EQ(run.currentLine(), kSteps.askContinue.answerTest);

  // The title stands from the clear before it until the clear after the
  // pause, two seconds later.
  const auto& clearings = window.clearings();
  const auto after = std::find_if(clearings.begin(), clearings.end(),
                                  [](const auto& c) { return c.tick > 0; });
  ASSERT_NE(after, clearings.end());
  EXPECT_EQ(after->tick, kTitleTime);
  expectPicture("the screen as the pause ends", after->before, kTitleScreen);

  // The save's progress line stands below the confirmation until the clear
  // of the question whether to go on.
  Rows saved = confirmation;
  saved[8] = "保存中" + repeat("･", 17) + "!";
  expectPicture("the screen as the save ends", clearings.back().before, saved);

  EXPECT_EQ(readFamily("quiz"), familyOf({savedAs(kTyped)}));
}

TEST_F(Dialogue, NameIsAskedUntilGivenAndNamesTheEightFiles) {
  std::filesystem::create_directory("sets");
  window.wait(kTitleTime);
  window.type("");
  expectScreen("after an empty name", kAtName, kNameScreen);
  window.type("   ");
  expectScreen("after a name of blanks", kAtName, kNameScreen);
  window.type("sets/a.b");
  expectScreen("count screen", kAtNumber, countScreen("0"));
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(u8(dialogue.baseName().view()), "sets/a.b");
  EXPECT_EQ(readFamily("sets/a.b"), freshFamily());
}

// --- the question number ---

struct RangeCase {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  int setSize;
  const char* countLine;  // the count file's line; nullptr: as the editor writes it
  const char* typed;
  enum Outcome { Refused, Shows, New, Ends } outcome;
  int entry = 0;  // Shows: the question shown
  const char* numberRow = "";
};

class QuestionNumber : public Dialogue, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(QuestionNumber, IsTestedAsARealAndSelectsTheRoundedEntry) {
  const RangeCase& c = GetParam();
  const std::vector<Question> questions = numberedQuestions(c.setSize);
  if (c.setSize > 0) {
    writeFamily("quiz", familyOf(questions, c.countLine ? std::optional<std::string>(c.countLine)
                                                        : std::nullopt));
  }
  const std::string countText =
      c.countLine ? c.countLine : c.setSize > 0 ? " " + std::to_string(c.setSize) : "0";
  const Family before = c.setSize > 0 ? readFamily("quiz") : freshFamily();

  startWith();
  window.type(c.typed);
  switch (c.outcome) {
    case RangeCase::Refused: {
      Rows rows = countScreen(countText);
      rows[kPlaces.numberPrompt.row] = kNumberPrompt + " " + c.typed;  // the prompt again, over the refused number
      expectScreen("refused", kAtNumber, rows);
      break;
    }
    case RangeCase::Shows:
      expectScreen("question shown", kAtAskEdit, questionRows(questions.at(c.entry - 1), c.numberRow));
      break;
    case RangeCase::New:
      expectScreen("new question", kAtAskEdit, {{0, "新規問題"}, {2, kAskEdit}});
      break;
    case RangeCase::Ends:
      break;
  }
  if (c.outcome != RangeCase::Ends) window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  if (c.outcome == RangeCase::Ends) {
    EXPECT_EQ(run.endKind(), EndKind::Dialogue);
    EXPECT_EQ(run.currentLine(), kSteps.count.endTest);
  } else {
    EXPECT_EQ(run.endKind(), EndKind::WindowClosed);
  }
  EXPECT_EQ(readFamily("quiz"), before);
}

// The limits apply to the number before rounding: it must lie from 1 to the count plus one. With
// five questions 5.6 passes and rounds to 6, a new question, while 6.4 is refused although it
// would also round to 6, and 0.7 although it would round to 1. A set of 300 has no room for a new
// one, so 301 is refused there. A count of "abc" acts as 0: 2 is refused, but 1 passes and shows
// the question that is stored.
INSTANTIATE_TEST_SUITE_P(
    Dialogue, QuestionNumber,
    ::testing::Values(
        RangeCase{"EmptySetTakesOne", 0, nullptr, "1", RangeCase::New},
        RangeCase{"EmptySetRefusesZero", 0, nullptr, "0", RangeCase::Refused},
        RangeCase{"EmptySetRefusesTwo", 0, nullptr, "2", RangeCase::Refused},
        RangeCase{"Zero", 5, nullptr, "0", RangeCase::Refused},
        RangeCase{"BelowOne", 5, nullptr, "0.7", RangeCase::Refused},
        RangeCase{"Negative", 5, nullptr, "-1", RangeCase::Refused},
        RangeCase{"HalfRoundsAwayFromZero", 5, nullptr, "2.5", RangeCase::Shows, 3, "Ｎｏ. 2.5"},
        RangeCase{"BelowHalfRoundsDown", 5, nullptr, "1.4", RangeCase::Shows, 1, "Ｎｏ. 1.4"},
        RangeCase{"CountPlusOneIsNew", 5, nullptr, "6", RangeCase::New},
        RangeCase{"RoundsToCountPlusOne", 5, nullptr, "5.6", RangeCase::New},
        RangeCase{"AboveCountPlusOne", 5, nullptr, "6.4", RangeCase::Refused},
        RangeCase{"CountPlusTwo", 5, nullptr, "7", RangeCase::Refused},
        RangeCase{"EndNumber", 5, nullptr, "999", RangeCase::Ends},
        RangeCase{"NearEndNumber", 5, nullptr, "999.5", RangeCase::Refused},
        RangeCase{"FullSetLast", 300, nullptr, "300", RangeCase::Shows, 300, "Ｎｏ. 300"},
        RangeCase{"FullSetRefusesMore", 300, nullptr, "301", RangeCase::Refused},
        RangeCase{"CountNotANumberRefusesTwo", 2, "abc", "2", RangeCase::Refused},
        RangeCase{"CountNotANumberTakesOne", 2, "abc", "1", RangeCase::Shows, 1, "Ｎｏ. 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the yes/no questions ---

struct KeyCase {
  // What GoogleTest prints of the case, and so CTest lists: its name.
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
  const char* name;
  std::string key;  // UTF-8
  bool yes;
  const char* leftOver = "";  // what the key leaves queued for the number prompt
};

class YesNoKey : public Dialogue, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(YesNoKey, OnlyYLowerYAndKanaNMeanYes) {
  const KeyCase& c = GetParam();
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  const Family before = readFamily("quiz");
  startWith();
  window.type("1");
  window.press(c.key);
  if (c.yes) {
    expectScreen("entry", kAtQuestionText, {{0, "問題文?"}});
  } else {
    Rows rows = countScreen(" 1");  // read from disk again
    rows[kPlaces.numberPrompt.row] += c.leftOver;
    expectScreen("back at the count screen", kAtNumber, rows);
  }
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, YesNoKey,
    ::testing::Values(KeyCase{"Y", "Y", true}, KeyCase{"LowerY", "y", true},
                      KeyCase{"KanaN", "ﾝ", true}, KeyCase{"N", "N", false},
                      KeyCase{"Enter", keyBytes({keys::Enter}), false},
                      KeyCase{"Blank", " ", false},
                      // The first byte of the full-width Ｙ answers; the second stays queued.
                      KeyCase{"FullWidthY", "Ｙ", false, " x"},
                      // Escape and y typed within the terminal's Escape delay
                      // come as the two keys: the Escape answers.
                      KeyCase{"EscapeThenY", keyBytes({keys::Escape, 'y'}), false, " y"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dialogue, NoToConfirmAsksAllSevenAgainAndYesToGoOnReadsTheSetAgain) {
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  startWith();
  window.type("2");
  window.press("Y");
  typeEntry(kTyped);
  window.press("N");
  expectScreen("entry again", kAtQuestionText, {{0, "問題文?"}});
  const Texts second = {"二度目", "a", "b", "c", "d", "e", "f"};
  typeEntry(second);
  window.press("Y");
  window.press("Y");
  expectScreen("count screen after the save", kAtNumber, countScreen(" 2"));
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  std::vector<Question> expected = numberedQuestions(1);
  expected.push_back(savedAs(second));
  EXPECT_EQ(readFamily("quiz"), familyOf(expected));
}

// --- the entry ---

TEST_F(Dialogue, EmptyQuestionTextDropsTheEntry) {
  writeFamily("quiz", familyOf(numberedQuestions(2)));
  const Family before = readFamily("quiz");
  startWith();
  window.type("1");
  window.press("Y");
  typeAll({"", "a", "b", "c", "d", "e", "f"});
  expectScreen("count screen", kAtNumber, countScreen(" 2"));
  window.type("1");
  expectScreen("question 1 unchanged", kAtAskEdit,
               questionRows(numberedQuestions(1)[0], "Ｎｏ. 1"));
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"), before);
}

TEST_F(Dialogue, EmptyChoiceAsksAllSevenAgain) {
  enterFirstQuestion(Texts{"問", "a", "", "c", "d", "e", "f"});
  expectScreen("entry again", kAtQuestionText, {{0, "問題文?"}});
  typeEntry(kTyped);
  window.press("Y");
  window.press("N");

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"), familyOf({savedAs(kTyped)}));
}

TEST_F(Dialogue, CommaOrColonNeedsQuotes) {
  startWith();
  window.type("1");
  window.press("Y");
  window.type("a,b");
  expectScreen("comma refused", kAtQuestionText, {{0, "問題文? a,b"}, {1, kRetry}, {2, "問題文?"}});
  window.type("\"a,b\"");
  window.type("x:y");
  expectScreen("colon refused", kAtFirstChoice,
               {{0, "問題文? a,b"}, {1, kRetry}, {2, "問題文? \"a,b\""}, {3, "選択 1? x:y"},
                {4, kRetry}, {5, "選択 1?"}});
  window.type("\"x:y\"");
  typeAll({"  blanks dropped  ", "c", "d", "e", "\" kept \""});
  window.press("Y");
  window.press("N");

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"),
            familyOf({Question{"a,b", "①x:y", "②blanks dropped", "③c", "④d", "⑤e", " kept "}}));
}

// --- keys typed ahead of the next question ---

TEST_F(Dialogue, EnterAfterYesToEditEndsTheQuestionTextAtOnce) {
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  const Family before = readFamily("quiz");
  startWith();
  window.type("1");
  window.press("Y").ahead(keys::Enter);
  expectScreen("question text already empty", kAtFirstChoice, {{0, "問題文?"}, {1, "選択 1?"}});
  typeAll({"a", "b", "c", "d", "e", "f"});  // the question text is not asked for
  expectScreen("dropped", kAtNumber, countScreen(" 1"));
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"), before);
}

TEST_F(Dialogue, EnterAfterNoToEditReachesTheNumberPrompt) {
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  startWith();
  window.type("1");
  window.press("N").ahead(keys::Enter);
  Rows rows = countScreen(" 1");
  rows[kPlaces.numberPrompt.row + 1] = kRetry;
  rows[kPlaces.numberPrompt.row + 2] = kNumberPrompt;
  expectScreen("empty number refused", kAtNumber, rows);
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
}

TEST_F(Dialogue, EnterAfterNoToConfirmEndsTheQuestionTextAtOnce) {
  enterFirstQuestion();
  window.press("N").ahead(keys::Enter);
  expectScreen("question text already empty", kAtFirstChoice, {{0, "問題文?"}, {1, "選択 1?"}});
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  EXPECT_EQ(readFamily("quiz"), freshFamily());
}

TEST_F(Dialogue, KeysAfterYesToConfirmAreDrainedBeforeTheNextQuestion) {
  enterFirstQuestion();
  // Enter, and even an N, typed before the next question shows do not answer it.
  window.press("Y").ahead(keys::Enter).ahead('N');
  // If the N were still queued, it would answer this question and end the run without a wait, and
  // this check would be reported as never reached.
  expectScreen("go on? still waits", kAtAskContinue, {{0, kAskContinue}});
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  // The save is finished before the question whether to go on, so closing the window there loses
  // nothing.
  EXPECT_EQ(readFamily("quiz"), familyOf({savedAs(kTyped)}));
}

TEST_F(Dialogue, EnterAfterYesToGoOnReachesTheNumberPrompt) {
  enterFirstQuestion();
  window.press("Y");
  window.press("Y").ahead(keys::Enter);
  Rows rows = countScreen(" 1");
  rows[kPlaces.numberPrompt.row + 1] = kRetry;
  rows[kPlaces.numberPrompt.row + 2] = kNumberPrompt;
  expectScreen("empty number refused", kAtNumber, rows);
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
}

// --- failure, break, closed window ---

TEST_F(Dialogue, QuestionFileOf301LinesFailsAtLine47WithError9) {
  writeFamily("quiz", familyOf(numberedQuestions(301), " 300"));
  const Family before = readFamily("quiz");
  startWith();
  expectScreen("failure report", {kQuestionFile.load.fill},
               {{0, kTitle}, {2, "QUORLE [47行]:エラー[9]"}, {3, kPressAnyKey}});
  window.press("x");

  EXPECT_EQ(runDialogue(), RunState::kExitFailure);
  EXPECT_EQ(run.endKind(), EndKind::Failure);
  EXPECT_EQ(run.errorNumber(), 9);
  EXPECT_EQ(run.errorLine(), kQuestionFile.load.fill);
  EXPECT_EQ(readFamily("quiz"), before);
}

// A base name with a "(...)" part: the first open of the set fails, and the
// message line says in the author's terms what cannot stand in the name.
TEST_F(Dialogue, AnOptionInTheBaseNameIsReportedInTheAuthorsTerms) {
  MessageLibrary library({kMessagesLibrary});
  run.setMessages(&library);
  startWith("x(3)");
  window.atNextWait("the report", [this] {
    EXPECT_EQ(run.currentLine(), kQuestionFile.load.openAppend);
    EXPECT_EQ(screenRow(console, 2), "QUORLE [27行]:エラー[51]") << screenDump(console);
    // The message is longer than a row: the console wraps it onto the next.
    EXPECT_EQ(screenRow(console, 3) + screenRow(console, 4),
              "「x(3).Q」：ファイル名に「(...)」は書けません。かっこの部分を取った名前を入力して"
              "ください。")
        << screenDump(console);
    EXPECT_EQ(screenRow(console, 5), kPressAnyKey) << screenDump(console);
  });
  window.press("x");

  EXPECT_EQ(runDialogue(), RunState::kExitFailure);
  EXPECT_EQ(run.errorNumber(), 51);
  EXPECT_EQ(run.errorLine(), kQuestionFile.load.openAppend);
  EXPECT_FALSE(std::filesystem::exists("x(3).Q"));
}

TEST_F(Dialogue, CtrlCAtAYesNoQuestionBreaksAtTheLineJustFinished) {
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  const Family before = readFamily("quiz");
  startWith();
  window.type("1");
  window.press(keys::Break);
  window.atNextWait("break report", [this] {
    // The break can fall on either of the two lines of the key loop. The report has to name the
    // one the run stopped at, so the expected text is built from it at run time.
    const std::uint16_t line = run.currentLine();
    EXPECT_TRUE(kAtAskEdit.contains(line)) << line;
    // The break does not clear the screen: the question stays and the report goes below it.
    Rows rows = questionRows(numberedQuestions(1)[0], "Ｎｏ. 1");
    rows[11] = "中断しました QUORLE[" + std::to_string(line) + "行]";
    rows[12] = kPressAnyKey;
    std::vector<std::string> shown, expected(Console::kRows);
    for (const auto& [r, text] : rows) expected[r] = text;
    for (int r = 0; r < Console::kRows; ++r) shown.push_back(screenRow(console, r));
    EXPECT_EQ(shown, expected) << screenDump(console);
  });
  window.press("x");  // the Break code itself does not end the wait

  EXPECT_EQ(runDialogue(), RunState::kExitBreak);
  EXPECT_EQ(run.endKind(), EndKind::Break);
  // Both keys were used up, the Break by the question and the x by the report.
  EXPECT_EQ(window.pending(), 0u);
  EXPECT_EQ(readFamily("quiz"), before);
}

TEST_F(Dialogue, ClosedWindowAtAYesNoQuestionEndsThereWithFilesClosed) {
  writeFamily("quiz", familyOf(numberedQuestions(1)));
  const Family before = readFamily("quiz");
  startWith();
  window.type("1");
  window.closeLater();

  EXPECT_EQ(runDialogue(), 0);
  // A closed window is an ordinary end with status 0, told apart from a finished dialogue only by
  // its kind.
  EXPECT_EQ(run.endKind(), EndKind::WindowClosed);
  EXPECT_TRUE(kAtAskEdit.contains(run.currentLine())) << run.currentLine();
  EXPECT_EQ(readFamily("quiz"), before);
  // Nothing is left open or locked: another program can take every file.
  QuestionFiles other;
  // Opening for append through a second object succeeds only if the run let go of each file.
  for (const FamilyFile& file : kFamily) {
    EXPECT_NO_THROW(other.openAppend("quiz" + std::string(file.extension), file.number))
        << file.extension;
  }
  other.closeAll();
}

}  // namespace
}  // namespace quorle::testing
