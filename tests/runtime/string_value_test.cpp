#include "runtime/string_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/string_table.h"
#include "store/family.h"
#include "tests/runtime/runtime_test_support.h"

namespace quorle {
namespace {

using quorle::testing::bytesOf;
using quorle::testing::FailingAllocations;

constexpr std::size_t kCapacity = StringSpace::kCapacity;
constexpr std::size_t kOverhead = StringSpace::kOverhead;

// Owned values, charged to the active space, that leave exactly `freeBytes`
// in its tail.
std::vector<StringValue> fillTo(StringSpace& space, std::size_t freeBytes) {
  std::vector<StringValue> fill;
  while (space.freeTail() > freeBytes) {
    const std::size_t rest = space.freeTail() - freeBytes;
    EXPECT_GT(rest, kOverhead) << "cannot fill " << rest << " bytes with one value";
    if (rest <= kOverhead) break;
    std::size_t length = std::min(rest - kOverhead, StringValue::kMaxLength);
    // Never leave a rest that no value can take (1 to 8 bytes).
    const std::size_t left = rest - (length + kOverhead);
    if (left > 0 && left <= kOverhead) length -= kOverhead + 1;
    fill.emplace_back(bytesOf(length));
  }
  EXPECT_EQ(space.freeTail(), freeBytes);
  return fill;
}

// Every test gets a fresh, empty space of its own.
class StringSpaceTest : public ::testing::Test {
 protected:
  StringSpace& space() { return scope_.space(); }
  std::vector<StringValue> fillTo(std::size_t freeBytes) {
    return quorle::fillTo(space(), freeBytes);
  }

 private:
  StringSpace::Scope scope_;
};

TEST_F(StringSpaceTest, ValuesAreByteExactAndChargedAtLengthPlusEight) {
  const std::string bytes("a\0b\0\0c", 6);
  StringValue value(bytes);
  EXPECT_EQ(value.bytes(), bytes);
  EXPECT_EQ(value.size(), 6U);
  EXPECT_EQ(space().owned(), 6 + kOverhead);
  EXPECT_EQ(space().tail(), 6 + kOverhead);

  StringValue empty("");
  StringValue never;
  EXPECT_EQ(space().owned(), 6 + kOverhead) << "an empty value occupies nothing";
  EXPECT_TRUE(textEquals(empty, never));
}

TEST_F(StringSpaceTest, ReleasedValuesAreOrphanedUntilCompaction) {
  std::optional<StringValue> first(std::in_place, bytesOf(100));
  StringValue second(bytesOf(50));
  first.reset();
  EXPECT_EQ(space().owned(), 50 + kOverhead);
  EXPECT_EQ(space().tail(), 100 + 50 + 2 * kOverhead) << "an orphan keeps its place";
  EXPECT_EQ(space().compactions(), 0U);
}

TEST_F(StringSpaceTest, MovesHandTheChargeOver) {
  StringValue source(bytesOf(40));
  StringValue moved(std::move(source));
  StringValue target(bytesOf(10));
  target = std::move(moved);
  EXPECT_EQ(target.bytes(), bytesOf(40));
  EXPECT_TRUE(source.empty());
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(space().owned(), 40 + kOverhead);
  EXPECT_EQ(space().tail(), 40 + 10 + 2 * kOverhead) << "a move makes no new bytes";
}

TEST_F(StringSpaceTest, Error82ArisesAtTheExactByte) {
  struct Case {
    std::size_t length;
    bool fits;
  };
  // The first value takes 32775 bytes; 32755 are left for the second.
  for (const Case c : {Case{32746, true}, Case{32747, true}, Case{32748, false}}) {
    SCOPED_TRACE(c.length);
    StringSpace::Scope scope;
    StringValue first(bytesOf(StringValue::kMaxLength));
    if (c.fits) {
      StringValue second(bytesOf(c.length));
      EXPECT_EQ(scope.space().freeTail(), kCapacity - 32775 - (c.length + kOverhead));
    } else {
      EXPECT_FAILURE(82, StringValue second(bytesOf(c.length)));
      EXPECT_EQ(scope.space().owned(), 32775U) << "a failed value is not charged";
      EXPECT_EQ(scope.space().compactions(), 1U) << "compaction ran before giving up";
    }
  }
}

// The peak is the most the owned values and a value being charged came to:
// the same run fails in the editor's space exactly when it passes the
// capacity, and a larger space lets the run go on and count.
TEST_F(StringSpaceTest, ThePeakIsWhatARunNeedsOfTheSpace) {
  const auto run = [] {
    StringValue kept(bytesOf(30002));          // 30,010 owned
    StringValue gone(bytesOf(20000));          // 50,018 at its charge
    gone = StringValue();                      // orphaned: back to 30,010
    StringValue line(bytesOf(11831));          // 41,849
    assignText(line, concatText(line, "ab"));  // the result and its copy, 11,841 each
  };
  const std::size_t need = 30010 + (11831 + kOverhead) + 2 * (11833 + kOverhead);
  ASSERT_EQ(need, kCapacity + 1);
  {
    StringSpace::Scope larger(10 * kCapacity);
    run();
    EXPECT_EQ(larger.space().peak(), need);
    EXPECT_EQ(larger.space().owned(), 0u);
    EXPECT_EQ(larger.space().capacity(), 10 * kCapacity);
  }
  {
    StringSpace::Scope editors;
    EXPECT_EQ(editors.space().capacity(), kCapacity);
    EXPECT_FAILURE(82, run());
    EXPECT_EQ(editors.space().peak(), need);
  }
  {
    StringSpace::Scope justLargeEnough(need);
    run();  // fits, compaction and all
    EXPECT_EQ(justLargeEnough.space().peak(), need);
  }
}

TEST_F(StringSpaceTest, CompactionReclaimsOrphansAndKeepsOwnedTexts) {
  StringValue a(bytesOf(20000, 1));
  std::optional<StringValue> b(std::in_place, bytesOf(20000, 2));
  StringValue c(bytesOf(20000, 3));
  b.reset();
  ASSERT_EQ(space().freeTail(), kCapacity - 3 * 20008);  // 5506: too small for 10008

  StringValue d(bytesOf(10000, 4));
  EXPECT_EQ(space().compactions(), 1U);
  EXPECT_EQ(space().tail(), 2 * 20008 + 10008U);
  EXPECT_EQ(space().owned(), space().tail());
  EXPECT_EQ(a.bytes(), bytesOf(20000, 1));
  EXPECT_EQ(c.bytes(), bytesOf(20000, 3));
  EXPECT_EQ(d.bytes(), bytesOf(10000, 4));
}

TEST_F(StringSpaceTest, CompactionRunsOnlyWhenTheTailIsTooSmall) {
  std::optional<StringValue> orphan(std::in_place, bytesOf(1000));
  orphan.reset();
  auto fill = fillTo(108);
  StringValue fits(bytesOf(100));  // exactly 108
  EXPECT_EQ(space().compactions(), 0U);
  EXPECT_EQ(space().freeTail(), 0U);
  StringValue next(bytesOf(1));  // needs 9: compaction frees the orphan's 1008
  EXPECT_EQ(space().compactions(), 1U);
  EXPECT_EQ(space().freeTail(), 1008U - 9U);
}

// Assignment makes the copy while the old value still counts: replacing 100
// bytes by 1000 needs 1008 free bytes, whatever the old value gives back. An
// intermediate result used up by the assignment is charged the same way (its
// bytes move, but the space sees a copy).
TEST_F(StringSpaceTest, FailedAssignmentLeavesTheTargetAsItWas) {
  for (const bool intermediate : {false, true}) {
    for (const std::size_t freeBytes : {std::size_t{1008}, std::size_t{1007}}) {
      SCOPED_TRACE(std::to_string(freeBytes) + (intermediate ? " intermediate" : " variable"));
      StringSpace::Scope scope;
      StringValue target(bytesOf(100, 9));
      StringValue source(bytesOf(1000, 5));
      auto fill = quorle::fillTo(scope.space(), freeBytes);
      const std::size_t ownedBefore = scope.space().owned();
      const auto assign = [&] {
        if (intermediate)
          assignText(target, std::move(source));
        else
          assignText(target, source);
      };
      if (freeBytes == 1008) {
        assign();
        EXPECT_EQ(target.bytes(), bytesOf(1000, 5));
        EXPECT_EQ(scope.space().owned(), ownedBefore - 108 + 1008 - (intermediate ? 1008 : 0));
        EXPECT_EQ(scope.space().freeTail(), 0U) << "the old value is an orphan now";
        if (intermediate) {
          EXPECT_TRUE(source.empty());
        }
      } else {
        EXPECT_FAILURE(82, assign());
        EXPECT_EQ(target.bytes(), bytesOf(100, 9));
        EXPECT_EQ(source.bytes(), bytesOf(1000, 5));
        EXPECT_FAILURE(82, assignText(target, source.view()));
        EXPECT_EQ(target.bytes(), bytesOf(100, 9));
        EXPECT_EQ(scope.space().owned(), ownedBefore);
      }
    }
  }
}

TEST_F(StringSpaceTest, AssignmentCopies) {
  StringValue source("ABC");
  StringValue target;
  assignText(target, source);
  assignText(source, "XYZW");
  EXPECT_EQ(target.view(), "ABC");
  EXPECT_EQ(source.view(), "XYZW");

  assignText(target, target);  // a value assigned to itself keeps its bytes
  EXPECT_EQ(target.view(), "ABC");
  assignText(target, target.view().substr(1));  // a view into the target itself
  EXPECT_EQ(target.view(), "BC");
  assignText(target, "");
  EXPECT_TRUE(target.empty());
  EXPECT_EQ(space().owned(), 4 + kOverhead);
}

TEST_F(StringSpaceTest, IntermediateResultsCountWhileTheyLive) {
  const StringValue mark(utf8ToCp932("①"));
  const StringValue choice(bytesOf(20));
  StringValue target;
  {
    StringValue joined = concatText(mark, choice);
    EXPECT_EQ(space().owned(), (2 + 8) + (20 + 8) + (22 + 8U));
    assignText(target, joined);
    EXPECT_EQ(space().owned(), (2 + 8) + (20 + 8) + 2 * (22 + 8U));
  }
  EXPECT_EQ(space().owned(), (2 + 8) + (20 + 8) + (22 + 8U)) << "the used result is orphaned";
  EXPECT_EQ(space().tail(), (2 + 8) + (20 + 8) + 2 * (22 + 8U));
  EXPECT_EQ(target.bytes(), mark.bytes() + choice.bytes());
}

// A constant of the program (a choice mark, an extension) joined to a value
// is no value of the space: only the result is charged.
TEST_F(StringSpaceTest, AConstantJoinedToAValueChargesOnlyTheResult) {
  const std::string mark = utf8ToCp932("①");
  const StringValue choice(bytesOf(20));
  const StringValue front = concatText(mark, choice);
  EXPECT_EQ(space().owned(), (20 + 8) + (22 + 8U));
  const StringValue back = concatText(choice, std::string_view(".S1"));
  EXPECT_EQ(space().owned(), (20 + 8) + (22 + 8) + (23 + 8U));
  EXPECT_EQ(front.bytes(), mark + choice.bytes());
  EXPECT_EQ(back.bytes(), choice.bytes() + ".S1");

  StringSpace::Scope scope;
  const StringValue longest(bytesOf(32766));
  EXPECT_FAILURE(15, concatText(mark, longest));
  EXPECT_FAILURE(15, concatText(longest, mark));
  EXPECT_EQ(scope.space().owned(), 32766 + 8U) << "nothing is made";
}

TEST_F(StringSpaceTest, ValuesOverTheLengthLimitFailWith15) {
  EXPECT_FAILURE(15, StringValue(bytesOf(StringValue::kMaxLength + 1)));
  EXPECT_FAILURE(15, StringValue::fromBytes(bytesOf(StringValue::kMaxLength + 1)));
  StringValue target("kept");
  EXPECT_FAILURE(15, assignText(target, bytesOf(StringValue::kMaxLength + 1)));
  EXPECT_EQ(target.view(), "kept");
  EXPECT_EQ(StringValue(bytesOf(StringValue::kMaxLength)).size(), StringValue::kMaxLength);
}

TEST_F(StringSpaceTest, ConcatenationLimits) {
  const std::string circledOne = utf8ToCp932("①");
  struct Case {
    std::string a;
    std::size_t bLength;
    int error;  // 0: fits
  };
  const std::vector<Case> cases = {
      {bytesOf(32767), 0, 0},
      {bytesOf(32767), 1, 15},
      {circledOne, 32765, 0},
      {circledOne, 32766, 15},
      {"", 0, 0},
      {"", 32767, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a.size() << " + " << c.bLength);
    // The operands in one space, the result in another: two values of
    // 32767 bytes never fit in one space together.
    StringSpace::Scope operands;
    const StringValue a(c.a);
    const StringValue b(bytesOf(c.bLength, 3));
    StringSpace::Scope results;
    if (c.error == 0) {
      const StringValue joined = concatText(a, b);
      EXPECT_EQ(joined.bytes(), c.a + bytesOf(c.bLength, 3));
    } else {
      EXPECT_FAILURE(c.error, concatText(a, b));
      EXPECT_EQ(results.space().tail(), 0U) << "nothing is made";
    }
  }
}

TEST_F(StringSpaceTest, AValueOf32767BytesAndItsCopyDoNotFitTogether) {
  // 2 x (32767 + 8) = 65550: the copy fails, the longest value that can be
  // copied beside its source has (65530 - 16) / 2 = 32757 bytes.
  const StringValue longest(bytesOf(StringValue::kMaxLength));
  EXPECT_FAILURE(82, concatText(longest, StringValue()));
  StringValue copy;
  EXPECT_FAILURE(82, assignText(copy, longest));
  EXPECT_TRUE(copy.empty());

  StringSpace::Scope scope;
  const StringValue source(bytesOf(32757));
  assignText(copy, source);
  EXPECT_EQ(scope.space().freeTail(), 0U);
  copy = StringValue();  // give the copy back before the scope ends
}

TEST_F(StringSpaceTest, ConcatenationWithoutRoomFailsWith82) {
  const StringValue a(bytesOf(30000));
  const StringValue b(bytesOf(2000));
  auto fill = fillTo(32000 + kOverhead - 1);
  EXPECT_FAILURE(82, concatText(a, b));
  fill.pop_back();
  EXPECT_EQ(concatText(a, b).size(), 32000U);
}

// A line read and stored at once (assignNewText) is charged, and fails, as
// the new value made of it and assigned: the same error, the same target,
// the same bytes owned and placed, the same compactions.
TEST(AssignNewTextTest, ChargesAndFailsAsANewValueAssigned) {
  struct Case {
    const char* what;
    std::size_t oldLength;  // the target's value before
    std::size_t length;     // the bytes stored
    std::size_t freeBytes;  // the free tail before
    std::size_t orphan;     // an orphan placed before (0: none)
  };
  const std::vector<Case> cases = {
      {"room for both", 100, 1000, 2016, 0},
      {"room for the value but not its copy", 100, 1000, 2015, 0},
      {"no room for the value", 100, 1000, 1007, 0},
      {"room for the copy only after compaction", 100, 1000, 1500, 1500},
      {"room for neither before compaction", 100, 1000, 900, 1500},
      {"an empty target", 0, 30, 500, 0},
      {"the empty text", 40, 0, 500, 0},
      {"a shorter text", 500, 20, 100, 0},
      {"too long", 5, StringValue::kMaxLength + 1, 0, 0},
  };
  struct Outcome {
    int error;
    std::string target;
    std::size_t owned, tail, compactions;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = bytesOf(c.length, 3);
    auto run = [&](auto&& store) {
      StringSpace::Scope scope;
      StringValue target(bytesOf(c.oldLength, 7));
      // An orphan for a compaction to find, then the free tail the case asks.
      if (c.orphan > 0) StringValue orphan(bytesOf(c.orphan));
      auto fill = quorle::fillTo(scope.space(), c.freeBytes);
      Outcome out;
      try {
        store(target);
        out.error = 0;
      } catch (const Failure& failure) {
        out.error = failure.number;
      }
      out.target = std::string(target.view());
      out.owned = scope.space().owned();
      out.tail = scope.space().tail();
      out.compactions = scope.space().compactions();
      return out;
    };
    const Outcome expected = run([&](StringValue& t) { assignText(t, StringValue(bytes)); });
    const Outcome got = run([&](StringValue& t) { assignNewText(t, bytes); });
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.target, expected.target);
    EXPECT_EQ(got.owned, expected.owned);
    EXPECT_EQ(got.tail, expected.tail);
    EXPECT_EQ(got.compactions, expected.compactions);
  }
}

TEST_F(StringSpaceTest, OutOfMemoryIsError7AndChargesNothing) {
  StringValue target("old");
  const StringValue half(bytesOf(1000));
  const std::string big = bytesOf(2000);
  const std::size_t ownedBefore = space().owned();
  {
    FailingAllocations failing(1000);
    EXPECT_FAILURE(7, StringValue value(big));
    EXPECT_FAILURE(7, assignText(target, big));
    EXPECT_FAILURE(7, assignText(target, half));
    EXPECT_FAILURE(7, concatText(half, half));
    EXPECT_FAILURE(7, assignNewText(target, big));
  }
  EXPECT_EQ(target.view(), "old");
  EXPECT_EQ(space().owned(), ownedBefore);
  EXPECT_EQ(space().tail(), ownedBefore);
}

TEST(TextEqualsTest, ComparesBytesExactly) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"Y", "Y", true},
      {"Y", "y", false},
      {"Y", utf8ToCp932("Ｙ"), false},
      {"Y", "Y ", false},
      {"\xDD", utf8ToCp932("ﾝ"), true},
      {utf8ToCp932("ﾝ"), utf8ToCp932("ン"), false},
      {std::string("a\0b", 3), std::string("a\0c", 3), false},
      {std::string("a\0", 2), "a", false},
  };
  StringSpace::Scope scope;
  for (const Case& c : cases) {
    SCOPED_TRACE(cp932ToUtf8(c.a) + " / " + cp932ToUtf8(c.b));
    EXPECT_EQ(textEquals(StringValue(c.a), StringValue(c.b)), c.equal);
    EXPECT_EQ(textEquals(StringValue(c.a), c.b), c.equal);
  }
}

TEST(TextEqualsTest, EmptyStringEqualsAnEntryNeverAssigned) {
  StringTable table;
  createTable(table, 300);
  EXPECT_TRUE(textEquals(tableEntry(table, 17), StringValue("")));
  EXPECT_TRUE(textEquals(tableEntry(table, 17), ""));
}

// A set of 300 questions: a 60-byte question text, five 20-byte choices and a
// 2-byte answer each, filled as the load does it (each line an intermediate
// value, then copied into its entry).
class FullQuestionSetTest : public StringSpaceTest {
 protected:
  void SetUp() override {
    for (StringTable& table : tables_) createTable(table, 300);
  }

  // Returns the number of the question whose lines did not all fit.
  std::optional<int> load() {
    const std::array<std::size_t, kTableCount> lengths = {60, 20, 20, 20, 20, 20, 2};
    for (int n = 1; n <= 300; ++n) {
      for (std::size_t t = 0; t < kTableCount; ++t) {
        try {
          StringValue line = StringValue(bytesOf(lengths[t], static_cast<unsigned char>(n)));
          assignText(tableEntry(tables_[t], n), line);
        } catch (const Failure& failure) {
          EXPECT_EQ(failure.number, 82);
          EXPECT_TRUE(tableEntry(tables_[t], n).empty()) << "the failing entry keeps its value";
          return n;
        }
      }
    }
    return std::nullopt;
  }

  StringTable tables_[kTableCount];
};

TEST_F(FullQuestionSetTest, TablesAloneNeed65400Bytes) {
  EXPECT_EQ(load(), std::nullopt);
  EXPECT_EQ(space().owned(), 65400U);
  EXPECT_EQ(tableEntry(tables_[0], 300).bytes(), bytesOf(60, 44));  // 300 & 0xFF
}

TEST_F(FullQuestionSetTest, WithTheFileNamesTheLoadFailsWith82) {
  std::vector<StringValue> names;
  names.emplace_back("RIDDLES");
  // As the dialogue forms them.
  for (const FamilyFile& file : kFamily) names.push_back(familyName(names[0], file));
  const std::optional<int> failedAt = load();
  ASSERT_TRUE(failedAt.has_value());
  EXPECT_EQ(*failedAt, 300);
  for (const StringValue& name : names) EXPECT_FALSE(name.empty());
}

}  // namespace
}  // namespace quorle
