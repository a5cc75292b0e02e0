// input and inkey over a scripted window: the prompt, the fields assigned
// to their targets, the refused line and its retry message, the overflow of
// a numeric target, and the single-key fetch that never waits.

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <variant>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

class InputTest : public testing::Test {
 protected:
  // Compares the raw bytes of the cell buffer with the drawn picture first, so each row a test
  // reads also checks that the drawing kept up.
  std::string row(int r) {
    EXPECT_EQ(console.rowBytes(r), window.screenRowBytes(r)) << "row " << r << " drawn";
    return screenRow(console, r);
  }
  // Only queues the keys. Nothing is read until console.input runs, so a test queues its answers
  // beforehand, the refused ones included.
  void line(std::string_view bytes) { window.keys(bytes).key(keys::Enter); }

  // Declared before the two references, since members are initialised in declaration order and
  // both bind to parts of it.
  ConsoleRig rig;
  platform::ScriptedWindow& window = rig.window;
  Console& console = rig.console;
  const std::string prompt = sj("ファイル名=");
};

TEST_F(InputTest, AStringTargetTakesTheTypedLine) {
  StringValue name;
  line(sj("  問題集 1  "));
  console.input(PromptMode::PromptAndQuestionMark, prompt, &name);
  EXPECT_EQ(name.view(), sj("問題集 1"));
  // Three blanks follow the question mark: one belongs to the prompt and two were typed. The echo
  // keeps them, while the value loses the blanks around it.
  EXPECT_EQ(row(0), "ファイル名=?   問題集 1");
  EXPECT_EQ(console.cursorColumn(), 0);
  EXPECT_EQ(console.cursorRow(), 1);
}

TEST_F(InputTest, TheModeSaysWhatThePromptShows) {
  StringValue a, b, c;
  line("1");
  line("2");
  line("3");
  // This mode leaves the prompt text out altogether, so row 0 starts with the question mark.
  console.input(PromptMode::QuestionMarkOnly, "ignored", &a);
  console.input(PromptMode::PromptOnly, "Go:", &b);
  console.input(PromptMode::PromptAndQuestionMark, "Go:", &c);
  EXPECT_EQ(row(0), "? 1");
  EXPECT_EQ(row(1), "Go:2");
  EXPECT_EQ(row(2), "Go:? 3");
  EXPECT_EQ(c.view(), "3");
}

TEST_F(InputTest, ARefusedLineIsFollowedByTheRetryMessageAndThePromptAgain) {
  StringValue name;
  // Without quotes the comma makes two fields for one target, so the line is refused. The same
  // text in quotes is one field.
  line("a,b");
  line("\"a,b\"");
  console.input(PromptMode::PromptAndQuestionMark, prompt, &name);
  EXPECT_EQ(name.view(), "a,b");
  EXPECT_EQ(row(0), "ファイル名=? a,b");
  EXPECT_EQ(row(1), "もう一度入力してください");
  EXPECT_EQ(row(2), "ファイル名=? \"a,b\"");
  EXPECT_EQ(console.cursorRow(), 3);
}

TEST_F(InputTest, NumericTargetsRefuseWhatIsNotOneNumber) {
  // Starts at a value none of the lines could give, so a 5 can only come from the accepted line.
  float number = -1;
  for (const char* refused : {"", "abc", "1 2", "\"5\"", "5,6"}) line(refused);
  line(" 5 ");
  console.input(PromptMode::PromptAndQuestionMark, "No.", &number);
  EXPECT_EQ(number, 5.0f);
  // Five refusals, each with its message, then the accepted line.
  for (int r = 1; r <= 9; r += 2) EXPECT_EQ(row(r), "もう一度入力してください") << r;
  EXPECT_EQ(row(10), "No.?  5");
}

// The target is a plain function pointer, so a case can name a variable of any kind; a lambda
// without captures converts to it.
struct KindCase {
  const char* name;
  std::string typed;
  InputTarget (*target)();
  double expected;  // read back through the target's kind
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// At namespace scope because the lambdas in the case tables capture nothing and so cannot reach
// fixture members. Values carry over from one case to the next within a process.
std::int16_t int16Target;
std::int32_t int32Target;
float singleTarget;
double doubleTarget;

// The numeric kinds used here all widen to double without loss, so exact comparison is sound. The
// string branch only completes the visit; no case in the tables uses it.
double readBack(const InputTarget& t) {
  return std::visit(
      [](auto* p) -> double {
        // Decided at compile time, so the cast to double is never instantiated for StringValue.
        if constexpr (std::is_same_v<std::remove_pointer_t<decltype(p)>, StringValue>) {
          return 0;
        } else {
          return static_cast<double>(*p);
        }
      },
      t);
}

class TargetKindTest : public InputTest, public testing::WithParamInterface<KindCase> {};

TEST_P(TargetKindTest, TheNumberIsStoredInTheTargetsKind) {
  const KindCase& c = GetParam();
  InputTarget target = c.target();
  line(c.typed);
  console.input(PromptMode::PromptAndQuestionMark, "", target);
  EXPECT_EQ(readBack(target), c.expected);
}

// The -2.5 case tells rounding away from zero (-3) from rounding to even (-2). 0.1f widened to
// double is about 0.1000000015, so the two DoubleFrom cases expect different values although both
// texts mean one tenth.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TargetKindTest,
    testing::Values(
        KindCase{"Int16HalfAwayFromZero", "-2.5", [] { return InputTarget{&int16Target}; }, -3},
        KindCase{"Int16Hex", "&H7FFF", [] { return InputTarget{&int16Target}; }, 32767},
        KindCase{"Int32", "2147483647", [] { return InputTarget{&int32Target}; }, 2147483647.0},
        KindCase{"Single", "0.1", [] { return InputTarget{&singleTarget}; },
                 static_cast<double>(0.1f)},
        // Fewer than 8 digits are read at single precision even for a
        // double target; 8 or more at double precision.
        KindCase{"DoubleFromShortText", "0.1", [] { return InputTarget{&doubleTarget}; },
                 static_cast<double>(0.1f)},
        KindCase{"DoubleFromLongText", "0.10000000", [] { return InputTarget{&doubleTarget}; },
                 0.1},
        KindCase{"DoubleLarge", "1D300", [] { return InputTarget{&doubleTarget}; }, 1e300}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

struct OverflowCase {
  const char* name;
  std::string typed;
  InputTarget (*target)();
};
void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class OverflowTest : public InputTest, public testing::WithParamInterface<OverflowCase> {};

TEST_P(OverflowTest, ANumberThatDoesNotFitIsError6AndLeavesTheTarget) {
  const OverflowCase& c = GetParam();
  // The targets are shared with other cases, so they are set again here. The 11 is what must still
  // be there after the failure; doubleTarget is left out because no overflow case uses it.
  int16Target = 11;
  int32Target = 11;
  singleTarget = 11;
  InputTarget target = c.target();
  line(c.typed);
  try {
    console.input(PromptMode::PromptAndQuestionMark, "", target);
    ADD_FAILURE() << "assigned";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, 6);
  }
  EXPECT_EQ(readBack(target), 11);
}

// -32768.5 rounds away from zero to -32769, one below the 16-bit range. &HFFFFFFFF counts as
// 4294967295 and does not wrap to -1, and 1D300 is far above the largest float, about 3.4E38.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OverflowTest,
    testing::Values(OverflowCase{"Int16", "40000", [] { return InputTarget{&int16Target}; }},
                    OverflowCase{"Int16Negative", "-32768.5",
                                 [] { return InputTarget{&int16Target}; }},
                    OverflowCase{"Int32", "&HFFFFFFFF", [] { return InputTarget{&int32Target}; }},
                    OverflowCase{"Single", "1D300", [] { return InputTarget{&singleTarget}; }}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return info.param.name; });

TEST_F(InputTest, SeveralTargetsTakeTheirFieldsInOrder) {
  StringValue text;
  std::int16_t count = 0;
  double size = 0;
  // The quoted comma is text, while the comma and the colon outside the quotes both separate
  // fields. Blanks around a field are dropped, and D marks an exponent, so 2.5D0 is 2.5.
  line(sj("\"日本, 語\" , 12: 2.5D0"));
  const std::vector<InputTarget> targets = {&text, &count, &size};
  console.input(PromptMode::PromptAndQuestionMark, "", targets);
  EXPECT_EQ(text.view(), sj("日本, 語"));
  EXPECT_EQ(count, 12);
  EXPECT_EQ(size, 2.5);
}

TEST_F(InputTest, TargetsAssignedBeforeARefusalKeepTheirValues) {
  std::int16_t first = 0, second = 0;
  line("7,x");  // first gets 7, the second field is refused
  line("y");    // the first field is refused now: first keeps 7
  // Ends the third prompt, which the second refusal brings up. The two echoes and their messages
  // fill rows 0 to 3.
  window.key(keys::Break);
  const std::vector<InputTarget> targets = {&first, &second};
  EXPECT_THROW(console.input(PromptMode::PromptAndQuestionMark, "", targets), BreakStop);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(row(1), "もう一度入力してください");
  EXPECT_EQ(row(3), "もう一度入力してください");
}

TEST_F(InputTest, TooFewFieldsAreRefused) {
  StringValue a, b;
  line("only");
  line("one,two");
  const std::vector<InputTarget> targets = {&a, &b};
  console.input(PromptMode::PromptAndQuestionMark, "", targets);
  EXPECT_EQ(row(1), "もう一度入力してください");
  // The retry starts over with the first target, so a holds the field of the second line whatever
  // the refused one did.
  EXPECT_EQ(a.view(), "one");
  EXPECT_EQ(b.view(), "two");
}

TEST_F(InputTest, ClosingTheWindowEndsTheProgramWithoutAssigning) {
  StringValue name(std::string_view("before"));
  // No Enter is queued, so the close arrives in the middle of the entry and the three typed
  // characters are never assigned.
  window.keys("abc").close();
  EXPECT_THROW(console.input(PromptMode::PromptAndQuestionMark, prompt, &name), ProgramEnd);
  EXPECT_EQ(name.view(), "before");
}

// --- inkey ---

class InkeyTest : public InputTest {
 protected:
  // Hands the key straight to the console, bypassing the window's script, so that inkey finds it
  // already in the queue.
  void press(std::uint8_t code) {
    ASSERT_TRUE(console.handleEvent(platform::Event{platform::EventKind::Key, code}));
  }
};

TEST_F(InkeyTest, AnEmptyQueueGivesTheEmptyStringWithoutWaiting) {
  window.keys("x");  // in the window, not yet in the queue
  EXPECT_TRUE(console.inkey().empty());
  // The key is still in the window: inkey looked only at the console's own queue and did not fetch
  // events.
  EXPECT_EQ(window.pending(), 1u);
}

TEST_F(InkeyTest, OneCodePerCallWithDeleteAs7F) {
  const std::string kanji = sj("ン");
  press(keys::Delete);
  press(keys::Right);
  press(static_cast<std::uint8_t>(kanji[0]));
  press(static_cast<std::uint8_t>(kanji[1]));
  press(0xDD);  // the half-width katakana is one byte
  // Delete comes back under a code of its own, while Right keeps its key code. The double-byte
  // character takes two calls, one for each byte.
  EXPECT_EQ(console.inkey().view(), keyBytes({keys::InkeyDelete}));
  EXPECT_EQ(console.inkey().view(), keyBytes({keys::Right}));
  EXPECT_EQ(console.inkey().view(), kanji.substr(0, 1));
  EXPECT_EQ(console.inkey().view(), kanji.substr(1, 1));
  EXPECT_EQ(console.inkey().view(), "\xDD");
  EXPECT_TRUE(console.inkey().empty());
}

TEST_F(InkeyTest, CtrlCIsNotReturnedButBreaks) {
  press(keys::Break);
  press('y');
  // The Break code is taken from the queue before the throw; otherwise the next call would break
  // again instead of returning the y.
  EXPECT_THROW(console.inkey(), BreakStop);
  EXPECT_EQ(console.inkey().view(), "y");  // only the Break code was taken
}

TEST_F(InkeyTest, AfterTheWindowIsGoneInputAndInkeyFailWith1000) {
  window.close();
  // Lets the console take in the close first, so the calls below start with the window already
  // gone and fail with an error number, unlike a close that arrives during an entry.
  EXPECT_FALSE(console.pumpPendingEvents());
  const auto errorOf = [](auto operation) {
    try {
      operation();
    } catch (const Failure& f) {
      return f.number;
    }
    // Zero stands for an operation that returned normally, so a missing failure shows up as a
    // mismatch with 1000.
    return 0;
  };
  EXPECT_EQ(errorOf([&] { console.inkey(); }), 1000);
  EXPECT_EQ(errorOf([&] { console.readLine(255); }), 1000);
}

}  // namespace
}  // namespace quorle
