#include "platform/terminal_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "runtime/encoding.h"
#include "tests/terminal/fake_terminal.h"

namespace quorle::platform {
namespace {

using test::ansi;
using test::FakeTerminal;
using test::withoutSequences;

// Paper colours tell the layers apart in the checks: cells are white unless asked otherwise, the
// help box and the menu silver, the highlighted menu entry navy, and teal is the background
// cleared before the pattern is drawn.
const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kNavy{0, 0, 128}, kSilver{192, 192, 192},
    kTeal{0, 128, 128};

TerminalDescription ansiTerminal() {
  TerminalDescription d;
  d.capabilities = ansi();
  // The title tests compare whole byte strings, so they depend on these two sequences being put
  // around the title.
  d.titleStart = "\x1B]2;";
  d.titleEnd = "\a";
  return d;
}

// One cell per byte, so a two-byte CP932 character fills two cells and grid columns can be counted
// in bytes: "ファイル名=" takes 5 * 2 + 1 = 11 cells, and a caret after it stands at column 11.
std::vector<Cell> cells(std::string_view cp932, Rgb ink = kBlack, Rgb paper = kWhite) {
  std::vector<Cell> out;
  for (char b : cp932) out.push_back(Cell{static_cast<std::uint8_t>(b), ink, paper});
  return out;
}

// A whole row of the grid: the text, then blanks.
std::vector<Cell> wholeRow(const std::string& text) {
  std::string row = text;
  // The length counts CP932 bytes, which are cells here. A text longer than the grid would be cut.
  row.resize(Window::kColumns, ' ');
  return cells(row);
}

const DecodedInput kMenu{DecodedInput::Kind::Menu};
const DecodedInput kHelp{DecodedInput::Kind::Help};
const DecodedInput kRefused{DecodedInput::Kind::Refused};
const DecodedInput kDoubleClick{DecodedInput::Kind::DoubleClick};
DecodedInput key(std::uint8_t code) { return DecodedInput{DecodedInput::Kind::Key, code}; }

// Turns an event into text, so that expected lists are easy to write and a mismatch prints
// readably. The key code is in hex: 'a' gives "key 61". Kinds without a name here all become
// "other", so a test cannot tell those apart.
std::string describe(const Event& e) {
  char code[8];
  std::snprintf(code, sizeof code, "%02X", e.code);
  switch (e.kind) {
    case EventKind::Key: return std::string("key ") + code;
    case EventKind::HelpKey: return "help";
    case EventKind::DoubleClick: return "double-click";
    case EventKind::CopyText: return "copy text";
    case EventKind::CopyPicture: return "copy picture";
    default: return "other";
  }
}

// A view and the fake terminal it draws on. What the view renders goes to
// the terminal; what an input sends at once (a bell) is kept apart.
class ViewRig {
 public:
  // The terminal does not exist until resize makes it, so the constructor goes through resize
  // rather than setting the size itself.
  explicit ViewRig(int columns = 80, int rows = 24) : view("UTF-8", ansiTerminal()) {
    resize(columns, rows);
  }

  // A terminal of another size, as after SIGWINCH: a new screen.
  void resize(int columns, int rows) {
    // The old terminal is thrown away with its picture and its count of scrolls. What the view
    // wants shown has to be sent again, and a view that relied on the old screen would fail the
    // next comparison.
    terminal = std::make_unique<FakeTerminal>(columns, rows, false);
    std::string out;
    view.resize(columns, rows, out);
    terminal->feed(out);
  }

  // The window's render as it waits: returns what was sent.
  std::string render() {
    std::string out;
    view.render(out);
    terminal->feed(out);
    return out;
  }
  // The window's flush.
  std::string flush() {
    std::string out;
    view.flush(out);
    terminal->feed(out);
    return out;
  }

  // Inputs as the window hands them over; the events they give.
  std::vector<std::string> input(const std::vector<DecodedInput>& inputs) {
    std::vector<std::string> events;
    for (const DecodedInput& d : inputs) {
      // An input that the view deals with itself, such as a menu key, gives no event and leaves no
      // entry in the list. Bytes sent at once are appended to sentAtOnce and are not fed to the
      // terminal.
      if (std::optional<Event> e = view.input(d, nowMs, sentAtOnce)) {
        events.push_back(describe(*e));
      }
    }
    return events;
  }

  // Every row of the terminal as text.
  std::vector<std::string> shown() const {
    std::vector<std::string> rows;
    for (int y = 0; y < terminal->rows(); ++y) rows.push_back(terminal->text(y));
    return rows;
  }

  // Looks within single rows; a text that runs over the end of a row is not found.
  bool shows(const std::string& utf8) const {
    for (const std::string& row : shown()) {
      if (row.find(utf8) != std::string::npos) return true;
    }
    return false;
  }

  TerminalView view;
  std::unique_ptr<FakeTerminal> terminal;
  // Grows over several calls of input; a test that checks it step by step has to clear it first.
  std::string sentAtOnce;
  std::uint64_t nowMs = 1000;  // the time inputs come in
};

// --- the part of the grid a terminal shows ------------------------------------

// The test picture: each row its own letter, every fifth column a digit, so
// that any part of it shows where it lies.
std::string patternRow(int row) {
  std::string text;
  for (int c = 0; c < Window::kColumns; ++c) {
    // Row 0 reads "0aaaa1aaaa2aaaa", row 3 "0dddd1dddd2dddd". The letter gives the row and the
    // digits the column, though they repeat after 50 columns.
    text += c % 5 == 0 ? static_cast<char>('0' + (c / 5) % 10) : static_cast<char>('a' + row);
  }
  return text;
}

// The clear comes first because it also sets the paper outside the grid. The rows are drawn at
// full width, which the view takes as a repaint, so drawing the pattern does not move the part
// shown.
void drawPattern(ViewRig& rig) {
  rig.view.clear(kTeal);
  for (int r = 0; r < Window::kRows; ++r) rig.view.drawCells(r, 0, wholeRow(patternRow(r)));
}

// The terminal's rows when it shows the pattern from grid cell (x, y).
std::vector<std::string> patternFrom(int x, int y, int columns, int rows) {
  // A terminal larger than the grid shows all of it and blanks beyond: at 100 x 30 the first 24
  // rows hold 80 pattern columns and 20 spaces, and the last 6 rows are blank.
  auto shownColumns = static_cast<std::size_t>(std::min(columns, Window::kColumns));
  int shownRows = std::min(rows, Window::kRows);
  std::vector<std::string> out;
  for (int t = 0; t < rows; ++t) {
    std::string row;
    // Rows below the grid skip this, as the pattern has no letters for them, and are filled with
    // blanks by the resize.
    if (t < shownRows) row = patternRow(y + t).substr(static_cast<std::size_t>(x), shownColumns);
    row.resize(static_cast<std::size_t>(columns), ' ');
    out.push_back(row);
  }
  return out;
}

struct ViewportStep {
  const char* what;
  std::function<void(ViewRig&)> act;
  int x, y;  // the grid cell then at the terminal's top-left corner
};

std::function<void(ViewRig&)> caretAt(int column, int row) {
  // Captured by value, since the step runs long after this function has returned.
  return [=](ViewRig& rig) { rig.view.setCaret(true, column, row); };
}

// Output that ends at (column, row) with the caret hidden; it draws what the
// pattern has there, so that the picture stays the pattern.
std::function<void(ViewRig&)> outputEndingAt(int column, int row) {
  return [=](ViewRig& rig) {
    rig.view.setCaret(false, 0, 0);
    // Three cells that end just before the column: for (5, 3) columns 2 to 4 of row 3 are drawn,
    // and the position after them is (5, 3). The column must be at least 3.
    std::string text = patternRow(row).substr(static_cast<std::size_t>(column - 3), 3);
    rig.view.drawCells(row, column - 3, cells(text));
  };
}

std::function<void(ViewRig&)> terminalSize(int columns, int rows) {
  return [=](ViewRig& rig) { rig.resize(columns, rows); };
}

TEST(ViewShownPart, FollowsTheCaretOrTheLastOutputAndComesBackWithTheFullSize) {
  ViewRig rig(40, 12);
  drawPattern(rig);
  // The part shown moves by the least that brings the caret in. With 40 x 12, a caret at (70, 20)
  // gives 70 - 39 = 31 and 20 - 11 = 9. A caret at (40, 15) lies within columns 31 to 70 and rows
  // 9 to 20, so nothing moves. At (10, 5) it is left of and above the part, which then starts
  // right there.
  const ViewportStep steps[] = {
      {"the caret at the top-left", caretAt(0, 0), 0, 0},
      {"the caret far right and down", caretAt(70, 20), 31, 9},
      {"the caret inside the part shown: it stays", caretAt(40, 15), 31, 9},
      {"up and left: only as far as needed", caretAt(10, 5), 10, 5},
      {"the bottom-right cell", caretAt(79, 23), 40, 12},
      {"the caret hidden: the end of the last output", outputEndingAt(5, 3), 5, 3},
      {"a whole row drawn is a repaint, not output",
       [](ViewRig& r) { r.view.drawCells(23, 0, wholeRow(patternRow(23))); }, 5, 3},
      {"the full size: all of the grid", terminalSize(80, 24), 0, 0},
      {"a larger terminal: the grid at the top-left", terminalSize(100, 30), 0, 0},
      {"small again, the output inside the part shown", terminalSize(40, 12), 0, 0},
      {"small again, the caret shown at the far end", caretAt(79, 23), 40, 12},
  };
  for (const ViewportStep& step : steps) {
    SCOPED_TRACE(step.what);
    // The steps share one rig, so their order matters: the expected corner often depends on where
    // the step before left the part shown.
    step.act(rig);
    rig.render();
    EXPECT_EQ(rig.shown(),
              patternFrom(step.x, step.y, rig.terminal->columns(), rig.terminal->rows()));
  }
}

TEST(ViewShownPart, ARowThatFitsIsShownFromItsStartOnceTheCaretAllowsIt) {
  ViewRig rig(40, 10);
  // The title screen, with the caret hidden: the part shown goes right to
  // the end of "-presents-".
  rig.view.clear(kWhite);
  rig.view.drawCells(11, 32, cells(utf8ToCp932("ＢＥＸＬproject")));
  // This is the last output: it fills columns 34 to 43, beyond the 40 that show at first, so the
  // part shown has to move right.
  rig.view.drawCells(12, 34, cells("-presents-"));
  rig.render();
  ASSERT_TRUE(rig.shows("-presents-"));
  // The name prompt, then a name typed.
  rig.view.clear(kWhite);
  rig.view.drawCells(0, 0, cells(utf8ToCp932("ミルテカ 問題エデッタ for windows ver1.0")));
  rig.view.drawCells(10, 0, cells(utf8ToCp932("ファイル名=? ")));
  // The prompt takes 13 cells, 10 for the five wide characters and 3 for "=? ". With the name
  // typed it still fits in 40 columns, so the part shown should return to column 0.
  rig.view.setCaret(true, 13, 10);
  rig.render();
  rig.view.drawCells(10, 13, cells("abc"));
  rig.view.setCaret(true, 16, 10);
  rig.render();
  std::vector<std::string> rows = rig.shown();
  auto prompt = std::find_if(rows.begin(), rows.end(),
                             [](const std::string& r) { return r.find("abc") != std::string::npos; });
  ASSERT_NE(prompt, rows.end()) << testing::PrintToString(rows);
  // rfind with position 0 matches at the start of the row only, so a prompt cut on its left would
  // fail.
  EXPECT_EQ(prompt->rfind("ファイル名=? abc", 0), 0u) << *prompt;
  EXPECT_EQ(rig.terminal->cursor().first, 16);

  // A caret past the part shown moves it only as far as the caret needs.
  rig.view.drawCells(10, 16, cells(std::string(40, 'x')));
  // The caret at 56 must be the last of 40 columns, so the part starts at 56 - 39 = 17. The x's
  // lie in columns 16 to 55: one is cut off, 39 show, and the blank under the caret follows.
  rig.view.setCaret(true, 56, 10);
  rig.render();
  rows = rig.shown();
  prompt = std::find_if(rows.begin(), rows.end(),
                        [](const std::string& r) { return r.find("xxx") != std::string::npos; });
  ASSERT_NE(prompt, rows.end());
  EXPECT_EQ(*prompt, std::string(39, 'x') + " ") << "from column 17";
  EXPECT_EQ(rig.terminal->cursor().first, 39);
}

TEST(ViewShownPart, TheCaretIsShownWhereItIsOnTheTerminal) {
  ViewRig rig(40, 12);
  drawPattern(rig);
  rig.view.setCaret(true, 70, 20);
  rig.render();
  EXPECT_TRUE(rig.terminal->cursorShown());
  // The cursor is counted from the part shown, as (column, row). Here it is (39, 11), the last
  // cell of a 40 x 12 terminal. At the full size the part starts at (0, 0) and both positions
  // agree.
  EXPECT_EQ(rig.terminal->cursor(), std::make_pair(70 - 31, 20 - 9));
  rig.resize(80, 24);
  rig.render();
  EXPECT_EQ(rig.terminal->cursor(), std::make_pair(70, 20));
  rig.view.setCaret(false, 70, 20);
  rig.render();
  EXPECT_FALSE(rig.terminal->cursorShown());
}

// A key typed at a prompt is drawn and flushed, then the caret moves on and
// the window waits: what is sent at each step, and where the cursor is.
struct EchoCase {
  const char* name;
  int column;  // where the key's cell is drawn (the caret stands at 11)
  bool caretAfterFlush;  // the caret is still shown when the flush comes
  // The exact bytes of the two steps. An empty string is a check too: nothing may be sent again
  // when the cursor already stands right.
  std::string flushed, rendered;
  std::pair<int, int> cursorAfterFlush;  // (column, row); shown iff caretAfterFlush
};

// Lets the test framework print a failing case by its name.
std::ostream& operator<<(std::ostream& os, const EchoCase& c) { return os << c.name; }

class ViewEcho : public testing::TestWithParam<EchoCase> {};

TEST_P(ViewEcho, AKeyAtTheCursorIsItsOwnByteAndTheCursorIsHiddenOnlyToMove) {
  const EchoCase& c = GetParam();
  ViewRig rig;
  rig.view.clear(kWhite);
  // Sends the cleared screen now, and the prompt with the render below, so that the flush later
  // holds nothing but the key.
  rig.render();
  rig.view.drawCells(10, 0, cells(utf8ToCp932("ファイル名=")));
  rig.view.setCaret(true, 11, 10);
  rig.render();
  ASSERT_EQ(rig.terminal->cursor(), std::make_pair(11, 10));

  rig.view.drawCells(10, c.column, cells("a"));
  // The caret goes away between the drawing and the flush, which must then hide the cursor as
  // well.
  if (!c.caretAfterFlush) rig.view.setCaret(false, 11, 10);
  EXPECT_EQ(rig.flush(), c.flushed);
  EXPECT_EQ(rig.terminal->cursorShown(), c.caretAfterFlush);
  EXPECT_EQ(rig.terminal->cursor(), c.cursorAfterFlush);

  // The caret moves to the cell after the key, as it does once the program has taken the key in.
  rig.view.setCaret(c.caretAfterFlush, c.column + 1, 10);
  EXPECT_EQ(rig.render(), c.rendered);
  EXPECT_EQ(rig.terminal->cursorShown(), c.caretAfterFlush);
  if (c.caretAfterFlush) {
    EXPECT_EQ(rig.terminal->cursor(), std::make_pair(c.column + 1, 10));
  }
  EXPECT_TRUE(rig.shows("ファイル名="));
}

// Positions in the sequences count from 1 with the row first: grid cell (30, 10) is "11;31". In
// the second case the flush returns to the old caret at column 11, "11;12", and the render then
// moves to the new one at column 31, "11;32".
INSTANTIATE_TEST_SUITE_P(
    Keys, ViewEcho,
    testing::Values(
        // Written where the cursor stands, which moves on with it to where
        // the caret goes next.
        EchoCase{"AtTheCaret", 11, true, "a", "", {12, 10}},
        // Drawn elsewhere: hidden to move there, then shown at the caret.
        EchoCase{"ElsewhereOnTheRow", 30, true, "\x1B[?25l\x1B[11;31Ha\x1B[11;12H\x1B[?25h",
                 "\x1B[11;32H", {11, 10}},
        // The caret went away meanwhile: hidden at once.
        EchoCase{"CaretHidden", 11, false, "a\x1B[?25l", "", {12, 10}}),
    [](const testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.name); });

TEST(ViewEcho, AFlushWithNothingDrawnPlacesTheCaret) {
  ViewRig rig;
  rig.view.drawCells(10, 0, cells("name="));
  rig.view.setCaret(true, 5, 10);
  rig.render();
  rig.view.setCaret(true, 20, 12);
  // Just the move, to row 12 + 1 and column 20 + 1. The cursor was shown already and is not hidden
  // for it, as no cell is written.
  EXPECT_EQ(rig.flush(), "\x1B[13;21H");
  EXPECT_TRUE(rig.terminal->cursorShown());
  EXPECT_EQ(rig.terminal->cursor(), std::make_pair(20, 12));
}

// Cells drawn on a row already shown are composed and compared alone: the
// terminal ends up showing what one drawing of the whole grid shows, whatever
// halves of characters the cells cover, on a terminal narrower than the grid
// too.
struct CellDraw {
  int column;
  const char* utf8;
  Rgb paper;
};
struct ChangedCellsCase {
  const char* name;
  int columns;
  std::vector<CellDraw> draws;  // on row 10, each rendered with the caret after it
};

std::ostream& operator<<(std::ostream& os, const ChangedCellsCase& c) { return os << c.name; }

class ViewChangedCells : public testing::TestWithParam<ChangedCellsCase> {};

TEST_P(ViewChangedCells, ShowWhatDrawingTheWholeGridShows) {
  const ChangedCellsCase& c = GetParam();
  auto drawAll = [&](ViewRig& rig, bool renderEach) {
    rig.view.clear(kWhite);
    rig.view.drawCells(10, 0, cells(utf8ToCp932("ファイル名=漢字の行ABC")));
    rig.view.drawCells(11, 0, cells(utf8ToCp932("次の行")));
    if (renderEach) rig.render();
    for (const CellDraw& d : c.draws) {
      const std::string bytes = utf8ToCp932(d.utf8);
      rig.view.drawCells(10, d.column, cells(bytes, kBlack, d.paper));
      rig.view.setCaret(true, std::min(d.column + static_cast<int>(bytes.size()), 79), 10);
      if (renderEach) rig.render();
    }
  };
  ViewRig inTurns(c.columns, 24);
  drawAll(inTurns, true);
  ViewRig atOnce(c.columns, 24);
  drawAll(atOnce, false);
  atOnce.render();
  EXPECT_EQ(inTurns.shown(), atOnce.shown());
  EXPECT_EQ(inTurns.terminal->cursor(), atOnce.terminal->cursor());
}

INSTANTIATE_TEST_SUITE_P(
    Draws, ViewChangedCells,
    testing::Values(
        ChangedCellsCase{"KeysTypedAfterAPrompt", 80,
                         {{6, "a", kWhite}, {7, "b", kWhite}, {8, "漢", kWhite}, {10, "c", kWhite}}},
        ChangedCellsCase{"TheSecondHalfOfACharacterCovered", 80, {{7, "x", kWhite}, {9, "y", kWhite}}},
        ChangedCellsCase{"TheFirstHalfOfACharacterCovered", 80, {{6, "x", kWhite}, {10, "z", kWhite}}},
        ChangedCellsCase{"ACharacterOverTwoHalves", 80, {{7, "字", kWhite}, {0, "ー", kWhite}}},
        ChangedCellsCase{"ALeadByteInTheLastColumn", 80, {{79, "字", kWhite}, {78, "漢", kWhite}}},
        ChangedCellsCase{"AnotherPaper", 80, {{2, "イ", kTeal}, {13, " ", kNavy}}},
        ChangedCellsCase{"ANarrowTerminalShowingTheRowsEnd", 30,
                         {{70, "漢字", kWhite}, {71, "x", kWhite}, {76, "ab", kWhite}}},
        ChangedCellsCase{"ACharacterAtTheEdgeOfTheShownPart", 30,
                         {{40, "x", kWhite}, {49, "漢", kWhite}, {50, "y", kWhite}}}),
    [](const testing::TestParamInfo<ChangedCellsCase>& info) {
      return std::string(info.param.name);
    });

TEST(ViewShownPart, BeyondTheGridALargerTerminalShowsThePaperOfTheLastClear) {
  ViewRig rig(100, 30);
  drawPattern(rig);
  rig.render();
  // paper takes the row first and the column second, the reverse of cursor(). Column 79 is the
  // last of the grid, with the white paper of the drawn cells; column 80 lies outside it.
  EXPECT_EQ(rig.terminal->paper(0, 79), kWhite);
  EXPECT_EQ(rig.terminal->paper(0, 80), kTeal);
  EXPECT_EQ(rig.terminal->paper(29, 99), kTeal);
  rig.view.clear(kNavy);
  rig.render();
  EXPECT_EQ(rig.terminal->paper(0, 0), kNavy);
  EXPECT_EQ(rig.terminal->paper(29, 99), kNavy);
}

// --- scrolling -------------------------------------------------------------------

// The console's rows as the test expects them.
using Lines = std::vector<std::string>;

// What a scroll does to the expected rows: the region moves up by one, its first row is lost and
// its last becomes empty. With top 1 and count 3, A B C D becomes A C D and an empty row. The
// count must be at least 1.
void scrollLines(Lines& lines, int top, int count) {
  auto first = lines.begin() + top, last = first + count;
  std::rotate(first, first + 1, last);
  (last - 1)->clear();
}

// One run of the scroll test. before is followed by a render of its own, after acts while the
// scrolls are still unsent, and cleanUp runs once the number of terminal scrolls has been checked.
struct ScrollCase {
  const char* what;
  int columns, rows;
  int caretRow;                           // the part shown holds it
  int top, count;                         // the region scrolled, three times
  std::function<void(ViewRig&)> before;   // before the scrolls
  std::function<void(ViewRig&, const Lines&)> after;  // after them, before the flush
  std::function<void(ViewRig&)> cleanUp;  // what closes an overlay
  int terminalScrolls;                    // 0: the rows are drawn again instead
};

TEST(ViewScrolling, ScrollsInARowAreTheTerminalsScrollUnlessEverythingIsDrawnAnyway) {
  auto nothing = [](ViewRig&) {};
  auto nothingAfter = [](ViewRig&, const Lines&) {};
  const ScrollCase cases[] = {
      {"nothing else changed", 80, 24, 23, 0, 24, nothing, nothingAfter, nothing, 3},
      {"a small terminal showing the bottom rows", 40, 12, 23, 0, 24, nothing, nothingAfter,
       nothing, 3},
      {"a small terminal showing the top rows", 40, 12, 11, 0, 24, nothing, nothingAfter, nothing,
       3},
      {"a region of the grid", 80, 24, 23, 2, 20, nothing, nothingAfter, nothing, 3},
      {"a clear, then everything drawn again", 80, 24, 23, 0, 24, nothing,
       [](ViewRig& r, const Lines& lines) {
         r.view.clear(kWhite);
         for (int i = 0; i < Window::kRows; ++i) {
           // Draws the same rows that the scrolls would leave, so the final picture is equal
           // either way and the count of scrolls alone tells which way was taken.
           r.view.drawCells(i, 0, wholeRow(lines[static_cast<std::size_t>(i)]));
         }
       },
       nothing, 0},
      {"a new terminal size", 80, 24, 23, 0, 24, nothing,
       [](ViewRig& r, const Lines&) { r.resize(80, 24); }, nothing, 0},
      {"the help topic over the console", 80, 24, 23, 0, 24,
       [](ViewRig& r) {
         // The topic is sent at once through its own string and not by render, so the step has to
         // feed the terminal itself. Closing it works the same way.
         std::string out;
         r.view.showHelp("T", "text", out);
         r.terminal->feed(out);
       },
       nothingAfter,
       [](ViewRig& r) {
         std::string out;
         r.view.closeHelp(out);
         r.terminal->feed(out);
       },
       0},
      {"the copy menu open", 80, 24, 23, 0, 24, [](ViewRig& r) { r.input({kMenu}); }, nothingAfter,
       [](ViewRig& r) { r.input({key(keys::Escape)}); }, 0},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRig rig(c.columns, c.rows);
    // Set before anything is drawn, so that the first render already shows the wanted rows of a
    // small terminal.
    rig.view.setCaret(true, 0, c.caretRow);
    rig.view.clear(kWhite);
    Lines lines;
    for (int i = 0; i < Window::kRows; ++i) {
      lines.push_back(std::string("line ") + static_cast<char>('A' + i));
      rig.view.drawCells(i, 0, wholeRow(lines.back()));
    }
    rig.render();
    c.before(rig);
    rig.render();
    for (int k = 0; k < 3; ++k) {
      // No render comes between the three scrolls, so the view has to remember all of them along
      // with the new bottom rows until the one render below.
      rig.view.scrollUp(c.top, c.count, kWhite);
      scrollLines(lines, c.top, c.count);
      int bottom = c.top + c.count - 1;
      lines[static_cast<std::size_t>(bottom)] = "new " + std::to_string(k);
      rig.view.drawCells(bottom, 0, wholeRow(lines[static_cast<std::size_t>(bottom)]));
    }
    c.after(rig, lines);
    std::string sent = rig.render();
    EXPECT_EQ(rig.terminal->scrolled(), c.terminalScrolls);
    int shownRows = std::min(c.rows, Window::kRows);
    // The first grid row that shows: a caret in row 23 on 12 rows gives 23 - 12 + 1 = 12, a caret
    // in row 11 gives 0.
    int firstRow = std::max(0, c.caretRow - shownRows + 1);
    if (c.terminalScrolls > 0) {
      // The first row of the region that shows: a row that only moved.
      const std::string& moved = lines[static_cast<std::size_t>(std::max(c.top, firstRow))];
      EXPECT_EQ(withoutSequences(sent).find(moved), std::string::npos)
          << moved << " is not sent again: " << testing::PrintToString(sent);
    }
    c.cleanUp(rig);
    rig.render();
    for (int y = 0; y < shownRows; ++y) {
      // The count and the bytes alone would not show a wrong picture, so the visible rows are
      // compared as well, cut or padded to the terminal's width. For the overlays this happens
      // after they are closed.
      std::string expected = lines[static_cast<std::size_t>(firstRow + y)];
      expected.resize(static_cast<std::size_t>(c.columns), ' ');
      EXPECT_EQ(rig.terminal->text(y), expected) << "row " << y;
    }
  }
}

// --- the help topic ------------------------------------------------------------

TEST(ViewHelp, TheTopicLiesOverTheConsoleAndItsRemovalRestoresThePicture) {
  ViewRig rig;
  drawPattern(rig);
  rig.view.setCaret(true, 10, 20);
  rig.render();
  std::vector<std::string> before = rig.shown();

  std::string out;
  // Title and text go in as CP932, like the console's own text, and the terminal shows them in
  // UTF-8.
  rig.view.showHelp(utf8ToCp932("ヘルプ 9"), utf8ToCp932("添字が範囲を超えています。"), out);
  rig.terminal->feed(out);
  EXPECT_NE(rig.terminal->text(2).find("ヘルプ 9"), std::string::npos) << rig.terminal->text(2);
  EXPECT_NE(rig.terminal->text(4).find("添字が範囲を超えています。"), std::string::npos);
  // The box starts at row 1, column 1, so column 0 still shows the pattern's "0" before the
  // corner.
  EXPECT_EQ(rig.terminal->text(1).substr(0, 3), patternRow(1).substr(0, 1) + "+-");
  EXPECT_EQ(rig.terminal->paper(5, 5), kSilver);
  EXPECT_EQ(rig.shown()[0], before[0]) << "the console shows around the box";

  // Output under the topic shows once it is gone.
  rig.view.drawCells(12, 20, cells("under"));
  rig.render();
  EXPECT_FALSE(rig.shows("under"));
  // The expected picture takes in the new output, because closing must bring back the console as
  // it is now and not as it was when the topic opened. The row is ASCII, so byte 20 is column 20.
  before[12].replace(20, 5, "under");

  out.clear();
  rig.view.closeHelp(out);
  rig.terminal->feed(out);
  EXPECT_EQ(rig.shown(), before);
  EXPECT_EQ(rig.terminal->paper(5, 5), kWhite);

  out.clear();
  rig.view.closeHelp(out);
  EXPECT_EQ(out, "") << "closed already: nothing sent";
}

TEST(ViewHelp, TheBoxFitsThePartATerminalShows) {
  ViewRig rig;
  drawPattern(rig);
  std::string out;
  rig.view.showHelp("T", "text", out);
  // The size changes while the topic is open, so the box has to be laid out again. At 40 x 12 it
  // spans columns 1 to 38 and rows 1 to 10, which leaves one cell of console on each side.
  rig.resize(40, 12);
  rig.render();
  EXPECT_EQ(rig.terminal->text(1), patternRow(1).substr(0, 1) + "+" + std::string(36, '-') + "+" +
                                       patternRow(1).substr(39, 1));
  EXPECT_EQ(rig.terminal->text(10).substr(1, 38), "+" + std::string(36, '-') + "+");
  out.clear();
  rig.view.closeHelp(out);
  rig.terminal->feed(out);
  EXPECT_EQ(rig.shown(), patternFrom(0, 0, 40, 12));
}

// --- the keys --------------------------------------------------------------------

struct RouteCase {
  const char* what;
  // Whether mouse reporting is switched on before the inputs; without it a double-click gives no
  // event.
  bool mouse;
  std::vector<DecodedInput> inputs;
  std::vector<std::string> events;
  int bells;
  bool menuOpenAfter;
};

TEST(ViewKeys, TheMenuTakesItsKeysAndCtrlCAlwaysReachesTheProgram) {
  using Events = std::vector<std::string>;
  // Each case has a view of its own with the menu closed. Expected keys are hex codes: 61 is 'a',
  // 54 is 'T', and Ctrl+C is 03. The menu opens on its first entry and has two, so Up goes round
  // to the second and another Up returns to the first, whose event is "copy text".
  const RouteCase cases[] = {
      {"a key", false, {key('a')}, {"key 61"}, 0, false},
      {"F1", false, {kHelp}, {"help"}, 0, false},
      {"a character CP932 lacks", false, {kRefused, key('b')}, {"key 62"}, 1, false},
      {"a double-click, reporting off", false, {kDoubleClick}, {}, 0, false},
      {"a double-click, reporting on", true, {kDoubleClick}, {"double-click"}, 0, false},
      {"the menu's key opens it", false, {kMenu}, {}, 0, true},
      {"and closes it", false, {kMenu, kMenu, key('a')}, {"key 61"}, 0, false},
      {"T", false, {kMenu, key('T')}, {"copy text"}, 0, false},
      {"t", false, {kMenu, key('t')}, {"copy text"}, 0, false},
      {"M", false, {kMenu, key('M')}, {"copy picture"}, 0, false},
      {"m", false, {kMenu, key('m')}, {"copy picture"}, 0, false},
      {"Enter on the first entry", false, {kMenu, key(keys::Enter)}, {"copy text"}, 0, false},
      {"Down, Enter", false, {kMenu, key(keys::Down), key(keys::Enter)}, {"copy picture"}, 0, false},
      {"Up, Up, Enter", false, {kMenu, key(keys::Up), key(keys::Up), key(keys::Enter)}, {"copy text"}, 0, false},
      {"Escape", false, {kMenu, key(keys::Escape)}, {}, 0, false},
      {"Escape, then keys are the console's", false, {kMenu, key(keys::Escape), key('T')}, {"key 54"}, 0,
       false},
      {"Y: the menu is open already", false, {kMenu, key('Y')}, {}, 0, true},
      {"another key beeps", false, {kMenu, key('q')}, {}, 1, true},
      {"a refused character beeps", false, {kMenu, kRefused}, {}, 1, true},
      {"Ctrl+C passes and closes the menu", false, {kMenu, key(keys::Break)}, {"key 03"}, 0, false},
      {"Ctrl+C, then keys are the console's", false, {kMenu, key(keys::Break), key('m')},
       Events{"key 03", "key 6D"}, 0, false},
      {"F1 is nothing in the menu", false, {kMenu, kHelp}, {}, 0, true},
      {"a double-click is nothing in the menu", true, {kMenu, kDoubleClick}, {}, 0, true},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ViewRig rig;
    drawPattern(rig);
    rig.view.setCaret(true, 10, 20);
    std::string modes;
    rig.view.setMouseReporting(c.mouse, modes);
    rig.render();
    EXPECT_EQ(rig.input(c.inputs), c.events);
    // The whole string is compared, so this counts the bells and also shows that the inputs sent
    // nothing else at once.
    EXPECT_EQ(rig.sentAtOnce, std::string(static_cast<std::size_t>(c.bells), '\a'));
    rig.render();
    EXPECT_EQ(rig.shows("コピー(Y)"), c.menuOpenAfter);
    // The caret is hidden while the menu is up.
    EXPECT_EQ(rig.terminal->cursorShown(), !c.menuOpenAfter);
    // With the menu closed, the render above must have restored the cells it covered and put the
    // cursor back at the caret.
    if (!c.menuOpenAfter) {
      EXPECT_EQ(rig.shown(), patternFrom(0, 0, 80, 24)) << "the menu leaves no trace";
      EXPECT_EQ(rig.terminal->cursor(), std::make_pair(10, 20));
    }
  }
}

TEST(ViewBell, EveryRefusalBeepsButTheTerminalGetsAtMostOneBellIn100Ms) {
  struct Step {
    const char* what;
    std::uint64_t at;
    int beeps;    // the window's beeps (the console's refusals)
    int refused;  // refused keys the decoder hands over
    int bells;    // what the terminal is sent
  };
  // The window's beeps and refused keys share one pace, counted from the last bell that was sent.
  // Those swallowed at 1099 do not delay the bell at 1100, and those at 1150 do not delay the one
  // at 1200. At exactly 100 ms a bell is allowed again.
  const Step steps[] = {
      {"a paste into a full line: thousands of refusals at once", 1000, 3800, 0, 1},
      {"within 100 ms of that bell", 1099, 10, 3, 0},
      {"100 ms after it", 1100, 1, 0, 1},
      {"refused keys keep the same pace", 1150, 0, 5, 0},
      {"and beep again after 100 ms", 1200, 0, 2, 1},
      {"much later", 60000, 1, 1, 1},
  };
  ViewRig rig;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::string out;
    for (int i = 0; i < step.beeps; ++i) rig.view.beep(step.at, out);
    rig.nowMs = step.at;
    // Emptied for each step, then joined to the beeps' own output, so that the two sources
    // together are held to the expected number.
    rig.sentAtOnce.clear();
    rig.input(std::vector<DecodedInput>(static_cast<std::size_t>(step.refused), kRefused));
    out += rig.sentAtOnce;
    EXPECT_EQ(out, std::string(static_cast<std::size_t>(step.bells), '\a'));
  }
}

TEST(ViewKeys, TheArrowsMoveTheMenusHighlight) {
  ViewRig rig;
  drawPattern(rig);
  rig.input({kMenu});
  struct Step {
    std::vector<DecodedInput> inputs;
    int highlightedRow;  // the text entry's row 4, the picture entry's row 5
  };
  // The menu stays open throughout, so the highlight carries over: it starts on row 4, goes down
  // to 5, back up to 4, and one more Up takes it round to 5.
  const Step steps[] = {{{}, 4}, {{key(keys::Down)}, 5}, {{key(keys::Up)}, 4}, {{key(keys::Up)}, 5}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.highlightedRow);
    rig.input(step.inputs);
    rig.render();
    int other = step.highlightedRow == 4 ? 5 : 4;
    EXPECT_EQ(rig.terminal->paper(step.highlightedRow, 3), kNavy);
    EXPECT_EQ(rig.terminal->paper(other, 3), kSilver);
  }
}

TEST(ViewKeys, MouseReportingIsSwitchedOnlyWhenItChanges) {
  // The first step expects nothing, so a new view counts reporting as off already. A repeated
  // value must send nothing either way.
  const std::pair<bool, std::string_view> steps[] = {
      {false, ""},
      {true, TerminalView::kMouseOn},
      {true, ""},
      {false, TerminalView::kMouseOff},
      {false, ""},
  };
  TerminalView view("UTF-8", ansiTerminal());
  for (auto [on, sent] : steps) {
    std::string out;
    view.setMouseReporting(on, out);
    EXPECT_EQ(out, sent) << on;
    EXPECT_EQ(view.mouseReporting(), on);
  }
}

// --- the title ---------------------------------------------------------------------

TEST(ViewTitle, ControlBytesNeverReachTheTerminalAndALongTitleIsCutWhole) {
  struct Case {
    const char* what;
    std::string cp932;
    std::string sent;
  };
  // The limit counts CP932 bytes. After 127 of them a two-byte character starts at the 128th and
  // ends at the 129th; it is sent whole, and the "z" after it is dropped.
  const std::string x127(127, 'x'), x128(128, 'x');
  // Control bytes become "?" while the printable rest of a sequence stays as text. In that case
  // the literal is split before "c", since "\x07c" would be read as one longer hex escape.
  const Case cases[] = {
      {"plain", "quorle", "\x1B]2;quorle\a"},
      {"Japanese, in the terminal's set", utf8ToCp932("問題集"), "\x1B]2;問題集\a"},
      {"control bytes", "a\x1B]0;b\x07" "c", "\x1B]2;a?]0;b?c\a"},
      {"cut at 128 bytes", x128 + "yz", "\x1B]2;" + x128 + "\a"},
      {"a character at the cut stays whole", x127 + utf8ToCp932("あ") + "z",
       "\x1B]2;" + x127 + "あ\a"},
  };
  TerminalView view("UTF-8", ansiTerminal());
  for (const Case& c : cases) {
    std::string out;
    view.setTitle(c.cp932, out);
    EXPECT_EQ(out, c.sent) << c.what;
  }

  TerminalDescription untitled = ansiTerminal();
  // The end sequence is still set: an empty start alone must keep the view from sending a title.
  untitled.titleStart.clear();
  TerminalView noTitle("UTF-8", untitled);
  std::string out;
  noTitle.setTitle("quorle", out);
  EXPECT_EQ(out, "") << "a terminal without a title line";
}

}  // namespace
}  // namespace quorle::platform
