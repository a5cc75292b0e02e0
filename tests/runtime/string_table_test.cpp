/*
 * Checks the path from a number to a table entry: the number is rounded to a 32-bit index, halves
 * away from zero, and then held against the table's bounds. Each stage has its own error, 6 for a
 * number that does not convert and 9 for an index without an entry. Creating a table is tested for
 * the order of its checks and for leaving the table as it was on failure.
 */
#include "runtime/string_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/runtime/runtime_test_support.h"

namespace quorle {
namespace {

using quorle::testing::FailingAllocations;

TEST(IndexFromNumberTest, RoundsHalvesAwayFromZero) {
  struct Case {
    long double value;
    std::int32_t index;
  };
  // The neighbours of a half rule out shortcuts: adding 0.5 to the value just below 0.5 rounds to
  // 1 in extended arithmetic, and passing through double would turn the one just below 2.5 into
  // 2.5 and give 3.
  const std::vector<Case> cases = {
      {0.4L, 0},
      {0.5L, 1},
      {1.4L, 1},
      {1.5L, 2},
      {2.5L, 3},
      {299.5L, 300},
      {300.4L, 300},
      {-0.4L, 0},
      {-0.5L, -1},
      {-1.5L, -2},
      {0.0L, 0},
      {-0.0L, 0},
      // The largest extended value below one half, and the smallest above.
      {std::nextafter(0.5L, 0.0L), 0},
      {std::nextafter(2.5L, 0.0L), 2},
      {std::nextafter(2.5L, 3.0L), 3},
      {2147483647.0L, 2147483647},
      {2147483647.4L, 2147483647},
      {-2147483648.0L, -2147483647 - 1},
      {-2147483648.4L, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(indexFromNumber(c.value), c.index);
  }
}

// The range applies to the rounded index: 2147483647.4 still converts, but 2147483647.5 becomes
// 2147483648 and fails.
TEST(IndexFromNumberTest, OutsideThe32BitRangeIsError6) {
  for (const long double value :
       {1e12L, -1e12L, 2147483647.5L, 2147483648.0L, -2147483648.5L,
        std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN()}) {
    SCOPED_TRACE(static_cast<double>(value));
    EXPECT_FAILURE(6, indexFromNumber(value));
  }
}

class EditorTableTest : public ::testing::Test {
 protected:
  void SetUp() override { createTable(table_, 300); }
  // Declared before the table so that it is destroyed after it: the entries' texts are released
  // while their space still exists.
  StringSpace::Scope scope_;
  StringTable table_;
};

TEST_F(EditorTableTest, HasEntriesZeroTo300) {
  EXPECT_TRUE(table_.exists());
  EXPECT_EQ(table_.highestIndex(), 300);
  for (const long double index : {0.0L, 300.0L, 300.4L, -0.4L}) {
    EXPECT_TRUE(tableEntry(table_, index).empty());
  }
  // Writing rounds as reading does: 299.5 reaches entry 300 and 0.5 reaches entry 1, leaving entry
  // 0 empty.
  assignText(tableEntry(table_, 299.5L), "last");
  assignText(tableEntry(table_, 0.5L), "first");
  EXPECT_EQ(tableEntry(table_, 300).view(), "last");
  EXPECT_EQ(tableEntry(table_, 1).view(), "first");
  EXPECT_TRUE(tableEntry(table_, 0).empty());
}

TEST_F(EditorTableTest, IndexOutsideZeroTo300IsError9) {
  for (const long double index : {301.0L, 300.5L, -1.0L, -0.5L, 9361.0L, 2147483647.0L}) {
    SCOPED_TRACE(static_cast<double>(index));
    EXPECT_FAILURE(9, tableEntry(table_, index));
  }
  // The conversion is checked before the range.
  EXPECT_FAILURE(6, tableEntry(table_, 1e12L));
}

TEST(CreateTableTest, ChecksInOrder) {
  struct Case {
    bool exists;
    std::int32_t highest;
    int error;  // 0: created
  };
  // Rows that break several rules fix the order: an existing table gives 10 even with -1, and
  // 32767 gives 5 although 9362 and 32766 give 9.
  const std::vector<Case> cases = {
      {true, 300, 10},   {true, -1, 10},   {true, 40000, 10}, {false, -1, 5},
      {false, 32767, 5}, {false, 32766, 9}, {false, 9362, 9},  {false, 9361, 0},
      {false, 0, 0},     {false, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.exists << " " << c.highest);
    StringTable table;
    if (c.exists) createTable(table, 5);
    if (c.error == 0) {
      createTable(table, c.highest);
      EXPECT_EQ(table.highestIndex(), c.highest);
    } else {
      EXPECT_FAILURE(c.error, createTable(table, c.highest));
      if (c.exists) EXPECT_EQ(table.highestIndex(), 5) << "the existing table is kept";
      else EXPECT_FALSE(table.exists());
    }
  }
}

TEST(CreateTableTest, NoMemoryForTheEntriesIsError7) {
  StringTable table;
  {
    // The limit lets small allocations through but stops the block for 301 entries. The inner
    // scope ends the shortage before the retry, which would get error 10 if the failed attempt had
    // left the table existing.
    FailingAllocations failing(1000);
    EXPECT_FAILURE(7, createTable(table, 300));
  }
  EXPECT_FALSE(table.exists());
  createTable(table, 300);  // a later attempt with memory succeeds
  EXPECT_EQ(table.highestIndex(), 300);
}

TEST(TableEntryTest, ATableNeverCreatedHasNoEntries) {
  StringTable table;
  EXPECT_FAILURE(9, tableEntry(table, 0));
}

}  // namespace
}  // namespace quorle
