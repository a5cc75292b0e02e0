/*
 * Pins down how an extended value is narrowed to a stored single or double: rounded once with ties
 * away from zero, +0 below the smallest normal magnitude, error 6 when the rounded result is too
 * large. One table of single cases drives both the ordinary test and the one that changes the
 * rounding mode, so a case added there is checked in each. Several inputs use all 64 significand
 * bits of an x87-style long double and would lose their point in a narrower type.
 */
#include "runtime/real.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/runtime/runtime_test_support.h"

namespace quorle {
namespace {

// From 2^24 singles lie 2 apart, and from 2^53 doubles do, so adding 1 to these lands exactly
// halfway between two neighbours.
constexpr long double k2p24 = 16777216.0L;
constexpr long double k2p53 = 9007199254740992.0L;

struct SingleCase {
  const char* what;
  long double value;
  float stored;
};

// Underflow is decided before rounding: the value just below FLT_MIN would round up to FLT_MIN at
// 24 bits, yet 0 is expected. The 2^-39 cases catch a detour through double, which would turn 2^24
// + 1 - 2^-39 into the tie 2^24 + 1 and then 16777218.
const std::vector<SingleCase>& singleCases() {
  static const std::vector<SingleCase> cases = {
      // Halfway: the half goes away from zero (to even would give the first).
      {"2^24 + 1", k2p24 + 1, 16777218.0f},
      {"2^24 + 5", k2p24 + 5, 16777222.0f},
      {"-(2^24 + 1)", -(k2p24 + 1), -16777218.0f},
      {"1 + 2^-24", 1 + std::ldexp(1.0L, -24), 1 + std::ldexp(1.0f, -23)},
      {"2^24 + 0.25", k2p24 + 0.25L, 16777216.0f},
      {"2^24 + 3", k2p24 + 3, 16777220.0f},
      // Just below halfway stays down: no second rounding.
      {"2^24 + 1 - 2^-39", k2p24 + 1 - std::ldexp(1.0L, -39), 16777216.0f},
      {"2^24 + 1 + 2^-39", k2p24 + 1 + std::ldexp(1.0L, -39), 16777218.0f},
      // The carry makes a new place.
      {"2^25 - 1", 2 * k2p24 - 1, 33554432.0f},
      {"whole below 2^24", 16777215.0L, 16777215.0f},
      {"0.1", 0.1L, 0.1f},
      {"-299.5", -299.5L, -299.5f},
      // Zero and what is below the smallest normal magnitude: +0.
      {"0", 0.0L, 0.0f},
      {"-0", -0.0L, 0.0f},
      {"smallest normal", FLT_MIN, FLT_MIN},
      {"just below smallest normal", std::nextafter(static_cast<long double>(FLT_MIN), 0.0L), 0.0f},
      {"half the smallest normal", FLT_MIN / 2.0L, 0.0f},
      {"-1e-40", -1e-40L, 0.0f},
      // The largest single, and just short of the half unit above it.
      {"largest", FLT_MAX, FLT_MAX},
      {"largest + half unit - 2^64",
       static_cast<long double>(FLT_MAX) + std::ldexp(1.0L, 103) - std::ldexp(1.0L, 64), FLT_MAX},
  };
  return cases;
}

// Bits are compared because == takes -0 and +0 as equal, which would let a kept minus sign pass.
void expectStoredBits(float actual, float expected) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
      << actual << " instead of " << expected;
}

TEST(StoreSingleTest, RoundsTo24BitsTiesAwayFromZero) {
  for (const SingleCase& c : singleCases()) {
    SCOPED_TRACE(c.what);
    expectStoredBits(storeSingle(c.value), c.stored);
    // The assertion leaves the test on an empty result, so the dereference below is never reached
    // without a value.
    ASSERT_TRUE(roundToSingle(c.value).has_value());
    expectStoredBits(*roundToSingle(c.value), c.stored);
  }
}

TEST(StoreSingleTest, SameResultsInEveryRoundingMode) {
  // The rounding mode belongs to the thread and would leak into later tests, so it is saved here
  // and put back at the end.
  const int saved = std::fegetround();
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (const SingleCase& c : singleCases()) {
      SCOPED_TRACE(::testing::Message() << c.what << " in mode " << mode);
      const float stored = storeSingle(c.value);
      std::fesetround(saved);  // report in the normal mode
      expectStoredBits(stored, c.stored);
      // The next case must again be stored under the mode being tested.
      std::fesetround(mode);
    }
  }
  std::fesetround(saved);
}

// Overflow is judged after rounding: FLT_MAX + 2^103 is a tie that goes up to 2^128 and fails,
// while the table's value 2^64 lower still gives FLT_MAX. Where storeSingle fails, roundToSingle
// returns no value.
TEST(StoreSingleTest, TooLargeAfterRoundingIsError6) {
  const long double inf = std::numeric_limits<long double>::infinity();
  for (const long double value :
       {static_cast<long double>(FLT_MAX) + std::ldexp(1.0L, 103),  // halfway: away is 2^128
        -(static_cast<long double>(FLT_MAX) + std::ldexp(1.0L, 103)), std::ldexp(1.0L, 128),
        1e39L, inf, -inf, std::numeric_limits<long double>::quiet_NaN()}) {
    SCOPED_TRACE(static_cast<double>(value));
    EXPECT_FAILURE(6, storeSingle(value));
    EXPECT_FALSE(roundToSingle(value).has_value());
  }
}

TEST(StoreSingleTest, SettingZeroStoresFourZeroBytes) {
  EXPECT_EQ(std::bit_cast<std::uint32_t>(storeSingle(0.0L)), 0U);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(storeSingle(-0.0L)), 0U);
}

TEST(StoreDoubleTest, RoundsTo53BitsTiesAwayFromZero) {
  struct Case {
    long double value;
    double stored;
  };
  const std::vector<Case> cases = {
      {k2p53 + 1, 9007199254740994.0},
      {-(k2p53 + 1), -9007199254740994.0},
      {k2p53 + 0.5L, 9007199254740992.0},
      {k2p53 + 3, 9007199254740996.0},
      {k2p53 + 1 - std::ldexp(1.0L, -10), 9007199254740992.0},
      {0.1L, 0.1},  // the extended 0.1 rounds to the double 0.1
      {DBL_MAX, DBL_MAX},
      {1e-310L, 0.0},
      {DBL_MIN, DBL_MIN},
      {0.0L, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(storeDouble(c.value)),
              std::bit_cast<std::uint64_t>(c.stored));
  }
  // DBL_MAX is 2^1024 - 2^971, so adding 2^970 makes a tie that rounds away to 2^1024. Adding
  // 2^969, as in the last check, is only a quarter unit and falls back to DBL_MAX.
  EXPECT_FAILURE(6, storeDouble(static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970)));
  EXPECT_FAILURE(6, storeDouble(1e309L));
  EXPECT_EQ(storeDouble(static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 969)), DBL_MAX);
}

TEST(ExtendedArithmeticTest, WholeNumbersBelow2To24AreExact) {
  // The counters step by 1 from a stored single: every step is exact.
  float counter = 0;
  for (int i = 0; i < 1000; ++i) counter = storeSingle(static_cast<Extended>(counter) + 1.0L);
  EXPECT_EQ(counter, 1000.0f);
  // The last exact step: 16777215 + 1 is 2^24, but one more would be a tie and store 16777218.
  counter = storeSingle(16777215.0L);
  EXPECT_EQ(storeSingle(static_cast<Extended>(counter) + 1.0L), 16777216.0f);
}

}  // namespace
}  // namespace quorle
