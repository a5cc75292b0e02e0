// The dialogue's assignments of intermediate results (the marked choices,
// the formed file names, the fetched key), each run with the string space
// filled so that exactly what the assignment needs is left, and one byte
// less: an intermediate result counts until the copy stored from it has
// been made, as for every other assignment.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "tests/dialogue/dialogue_script.h"
#include "tests/support/test_support.h"

namespace quorle::testing {
namespace {

constexpr std::size_t kOverhead = StringSpace::kOverhead;

// What storing an intermediate result of n bytes needs: the result itself
// and its copy, each n + 8.
constexpr std::size_t copyNeed(std::size_t length) { return 2 * (length + kOverhead); }

class StringSpaceInTheDialogue : public DialogueTest {
 protected:
  // Owned values that leave exactly `bytes` of the space for new values
  // (after compaction). Called at a wait, where no intermediate is pending.
  void leaveFree(std::size_t bytes) {
    StringSpace& space = space_.space();
    for (;;) {
      const std::size_t free = StringSpace::kCapacity - space.owned();
      ASSERT_GE(free, bytes);
      if (free == bytes) return;
      const std::size_t rest = free - bytes;
      ASSERT_GT(rest, kOverhead) << "cannot fill " << rest << " bytes with one value";
      std::size_t length = std::min(rest - kOverhead, StringValue::kMaxLength);
      // Never leave a rest that no value can take (1 to 8 bytes).
      const std::size_t left = rest - (length + kOverhead);
      if (left > 0 && left <= kOverhead) length -= kOverhead + 1;
      filler_.emplace_back(std::string(length, 'f'));
    }
  }

  void leaveFreeAtNextWait(std::size_t bytes) {
    window.atNextWait("fill the string space", [this, bytes] { leaveFree(bytes); });
  }

  // The run failed with 82 at this line, the screen showing its report.
  void expectStringSpaceFull(std::uint16_t line) {
    EXPECT_EQ(run.endKind(), EndKind::Failure);
    EXPECT_EQ(run.errorNumber(), 82);
    EXPECT_EQ(run.errorLine(), line);
  }

  std::vector<StringValue> filler_;
};

std::string reportAt(int line) { return "QUORLE [" + std::to_string(line) + "行]:エラー[82]"; }

// --- a typed text without room ---

// A text typed whole that the string space has no room for fails the input
// with 82; the text is still what the author typed, kept for the rescue
// with the texts before it, and so are the confirmed texts when the marking
// fails.
TEST_F(StringSpaceInTheDialogue, ATypedTextWithoutRoomIsKeptForTheRescue) {
  const std::string long3(200, 'c');
  startWith();
  window.type("1");
  window.press("Y");
  window.type("q");
  window.type("a");
  window.type("b");
  leaveFreeAtNextWait(100);
  window.type(long3);
  window.press("x");
  runDialogue();
  expectStringSpaceFull(static_cast<std::uint16_t>(kSteps.entry.prompts + 3));  // choice 3
  const std::optional<UnsavedQuestion> q = dialogue.unsavedQuestion();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->texts, (std::array<std::string, kTableCount>{"q", "a", "b", long3, "", "", ""}));
}

// --- the marking of the choices ---

struct MarkingCase {
  const char* name;
  bool oneByteShort;
};
void PrintTo(const MarkingCase& c, std::ostream* os) { *os << c.name; }

class Marking : public StringSpaceInTheDialogue,
                public ::testing::WithParamInterface<MarkingCase> {};

TEST_P(Marking, StoresEachMarkedChoiceAsACopyOfTheJoinedText) {
  const std::string choice(20, 'c');  // "①" and 20 bytes: an intermediate of 22
  const std::array<std::string, kTableCount> typed = {"q", choice, "b", "c", "d", "e", "f"};
  // At the confirmation "Y" is still to come as the key (1 byte, kept in
  // lastKey); then the first mark's step stores the first marked choice.
  const std::size_t need = copyNeed(2 + choice.size());
  const std::size_t free = (1 + kOverhead) + need - (GetParam().oneByteShort ? 1 : 0);

  startWith();
  window.type("1");
  window.press("Y");
  for (const std::string& t : typed) window.type(t);
  leaveFreeAtNextWait(free);
  if (GetParam().oneByteShort) {
    Rows rows = {{0, "問題文? q"}, {1, "選択 1? " + choice}, {2, "     2? b"}, {3, "     3? c"},
                 {4, "     4? d"}, {5, "     5? e"},        {6, "解答? f"},  {7, kAskConfirm},
                 {9, reportAt(kSteps.marks)}, {10, kPressAnyKey}};
    window.press("Y");
    expectScreen("the report", {kSteps.marks}, rows);
    window.press("x");
    runDialogue();
    expectStringSpaceFull(kSteps.marks);
    Family fresh;
    for (const FamilyFile& file : kFamily) fresh[std::string(file.extension)] = "\x1A";
    EXPECT_EQ(readFamily("quiz"), fresh) << "nothing saved";
  } else {
    window.press("Y");
    expectScreen("saved", kAtAskContinue, {{0, kAskContinue}});
    window.press("N");
    EXPECT_EQ(runDialogue(), 0);
    EXPECT_EQ(run.endKind(), EndKind::Dialogue);
    EXPECT_EQ(readFamily("quiz"),
              familyOf({Question{"q", "①" + choice, "②b", "③c", "④d", "⑤e", "f"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, Marking,
                         ::testing::Values(MarkingCase{"ExactlyTheNeed", false},
                                           MarkingCase{"OneByteShort", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the forming of the names ---

struct NameCase {
  std::uint16_t line;  // the step that forms the name
  std::string extension;
  bool oneByteShort;
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.line << " " << c.extension << (c.oneByteShort ? " one byte short" : " exactly");
}

std::vector<NameCase> nameCases() {
  std::vector<NameCase> cases;
  for (const FamilyFile& file : kFamily) {
    const std::uint16_t line =
        &file == &kCountFile ? kSteps.reload.countName
                             : static_cast<std::uint16_t>(kSteps.startUp.names + familyIndex(file));
    for (bool shortOfOne : {false, true}) {
      cases.push_back(NameCase{line, std::string(file.extension), shortOfOne});
    }
  }
  return cases;
}

class FormingNames : public StringSpaceInTheDialogue,
                     public ::testing::WithParamInterface<NameCase> {};

TEST_P(FormingNames, StoresEachNameAsACopyOfTheJoinedText) {
  const NameCase& c = GetParam();
  const std::string base = "quiz";
  // At the name prompt: the typed base name is still to be stored, then the
  // names before this one, each kept, then this one's need.
  std::size_t free = base.size() + kOverhead;
  for (const FamilyFile& file : kFamily) {
    if (file.extension == c.extension) break;
    free += base.size() + file.extension.size() + kOverhead;
  }
  free += copyNeed(base.size() + c.extension.size());
  if (c.oneByteShort) --free;

  window.wait(kTitleTime);
  leaveFreeAtNextWait(free);
  window.type(base);
  window.closeLater();  // at the report's key wait, or at the count screen
  runDialogue();

  if (c.oneByteShort) {
    expectStringSpaceFull(c.line);
    // Below the name typed at its prompt and the empty line after it.
    EXPECT_EQ(screenRow(console, kPlaces.namePrompt.row + 2), reportAt(c.line))
        << screenDump(console);
  } else if (c.line < kSteps.reload.countName) {
    // What is left after this name cannot hold the next one and its copy.
    expectStringSpaceFull(static_cast<std::uint16_t>(c.line + 1));
  } else {
    EXPECT_EQ(run.endKind(), EndKind::WindowClosed);
    EXPECT_EQ(dialogue.baseName().view(), base);
  }
}

INSTANTIATE_TEST_SUITE_P(Dialogue, FormingNames, ::testing::ValuesIn(nameCases()),
                         [](const auto& info) {
                           std::string ext = info.param.extension.substr(1);
                           return "Line" + std::to_string(info.param.line) + "_" + ext +
                                  (info.param.oneByteShort ? "_OneByteShort" : "_Exactly");
                         });

// --- the key fetched into lastKey ---

struct KeyCase {
  const char* name;
  std::uint16_t line;  // where the key is fetched
  bool typedAhead;     // the key waits in the queue as the question comes (the drain)
  bool oneByteShort;
  int reportRow;  // where a report stands
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class FetchedKey : public StringSpaceInTheDialogue,
                   public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FetchedKey, IsStoredAsACopyOfTheFetchedText) {
  const KeyCase& c = GetParam();
  const std::size_t free = copyNeed(1) - (c.oneByteShort ? 1 : 0);
  startWith();
  if (c.typedAhead) {
    // The drain of the question whether to edit fetches the typed-ahead key.
    leaveFreeAtNextWait(free);
    window.type("1").ahead('x');
  } else {
    window.type("1");
    leaveFreeAtNextWait(free);
    window.press("Y");
  }
  if (!c.oneByteShort) {
    if (c.typedAhead) {
      expectScreen("the question waits", kAtAskEdit, {{0, "新規問題"}, {2, kAskEdit}});
    } else {
      expectScreen("the entry", kAtQuestionText, {{0, "問題文?"}});
    }
  }
  window.closeLater();
  runDialogue();
  if (c.oneByteShort) {
    expectStringSpaceFull(c.line);
    EXPECT_EQ(screenRow(console, c.reportRow), reportAt(c.line)) << screenDump(console);
  } else {
    EXPECT_EQ(run.endKind(), EndKind::WindowClosed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogue, FetchedKey,
    // The drain fails before the question is printed, the answer after.
    ::testing::Values(KeyCase{"DrainExactly", kSteps.askEdit.drain, true, false, 3},
                      KeyCase{"DrainOneByteShort", kSteps.askEdit.drain, true, true, 3},
                      KeyCase{"AnswerExactly", kSteps.askEdit.fetch, false, false, 4},
                      KeyCase{"AnswerOneByteShort", kSteps.askEdit.fetch, false, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorle::testing
