#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/real.h"
#include "tests/runtime/runtime_test_support.h"

namespace quorle {
namespace {

using Status = NumberScan::Status;
using Precision = NumberScan::Precision;

void expectSameDouble(double actual, double expected) {
  EXPECT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << actual << " instead of " << expected;
}

struct TextCase {
  std::string text;
  double value;
};

TEST(TextToNumberTest, ReadsTheNumberFormsAndGivesZeroForTheRest) {
  const std::vector<TextCase> cases = {
      {" 12", 12},
      {"12 34", 12},
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"-5", -5},
      {"- 5", 0},
      {".5", 0.5},
      {".", 0},
      {"+.5", 0.5},
      {"1E3", 1000},
      {"&H1F", 31},
      {"&h1f", 31},
      {"&O17", 15},
      {"&o17", 15},
      {"&H", 0},
      {"&", 0},
      {"&H 5", 0},
      {"&O8", 0},
      {"&X1", 0},
      {"12abc", 12},
      {" 300", 300},
      {" 0", 0},
      {"0", 0},
      {"-0", 0},
      {"\t5", 0},  // only the blank 0x20 is skipped
      {"1.5.3", 1.5},
      {"1e", 1},
      {"2.5D-3", 0.0025},
      {"1D-400", 0},
      {"1E-50", 0},
      {"&HFFFFFFFF", 4294967295.0},
      {"&H7FFFFFFF", 2147483647.0},
      {"  -2147483648", -2147483648.0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    expectSameDouble(textToNumber(c.text), c.value);
  }
}

TEST(TextToNumberTest, PastDoublePrecisionIsError6) {
  const std::string hex1024(256, 'F');  // 2^1024 - 1 rounds up past the largest double
  for (const std::string& text :
       {std::string("1D400"), std::string(" 1D309"), std::string("1E39"), std::string("-1E39"),
        std::string("1E999999999999999999"), "&H" + hex1024, "&O" + std::string(400, '7')}) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_FAILURE(6, textToNumber(text));
  }
  EXPECT_EQ(textToNumber("1D308"), 1e308);
  EXPECT_EQ(textToNumber("&HF" + std::string(255, '0')), std::ldexp(15.0, 1020));
}

struct ScanCase {
  std::string text;
  Status status;
  Precision precision;
  double value;
  std::size_t length;
};

TEST(ScanNumberTest, FormsPrecisionsAndLengths) {
  const double f11 = static_cast<double>(1.1f);
  const std::vector<ScanCase> cases = {
      {"5", Status::Ok, Precision::Whole, 5, 1},
      {"12abc", Status::Ok, Precision::Whole, 12, 2},
      {"5.000", Status::Ok, Precision::Whole, 5, 5},
      {"1.5", Status::Ok, Precision::Single, 1.5, 3},
      {"1.1", Status::Ok, Precision::Single, f11, 3},
      {"-1.1", Status::Ok, Precision::Single, -f11, 4},
      {"1.1234567", Status::Ok, Precision::Double, 1.1234567, 9},
      {"0.1000000", Status::Ok, Precision::Single, static_cast<double>(0.1f), 9},
      {"0.10000000", Status::Ok, Precision::Double, 0.1, 10},
      {"0.0001234567", Status::Ok, Precision::Single, static_cast<double>(0.0001234567f), 12},
      {"12345678", Status::Ok, Precision::Whole, 12345678, 8},
      {"2147483647", Status::Ok, Precision::Whole, 2147483647.0, 10},
      {"2147483648", Status::Ok, Precision::Double, 2147483648.0, 10},
      {"-2147483648", Status::Ok, Precision::Whole, -2147483648.0, 11},
      {"-2147483649", Status::Ok, Precision::Double, -2147483649.0, 11},
      {"0002", Status::Ok, Precision::Whole, 2, 4},
      {"3000000000", Status::Ok, Precision::Double, 3e9, 10},
      {"1E3", Status::Ok, Precision::Single, 1000, 3},
      {"1e+3x", Status::Ok, Precision::Single, 1000, 4},
      {"1D3", Status::Ok, Precision::Double, 1000, 3},
      {"1d-3", Status::Ok, Precision::Double, 0.001, 4},
      {"1E-1", Status::Ok, Precision::Single, static_cast<double>(0.1f), 4},
      {"1E", Status::Ok, Precision::Single, 1, 2},
      {"2.5E+", Status::Ok, Precision::Single, 2.5, 5},
      {"+.5x", Status::Ok, Precision::Single, 0.5, 3},
      {"-.", Status::Ok, Precision::Whole, 0, 2},
      {"0E999999", Status::Ok, Precision::Single, 0, 8},
      {"1E-999999999999", Status::Ok, Precision::Single, 0, 15},
      {"&H1FG", Status::Ok, Precision::Whole, 31, 4},
      {"&HZ", Status::Ok, Precision::Whole, 0, 2},
      {"&O777", Status::Ok, Precision::Whole, 511, 5},
      {"&H80000000", Status::Ok, Precision::Double, 2147483648.0, 10},
      // Halfway between two doubles: away from zero.
      {"&H20000000000001", Status::Ok, Precision::Double, 9007199254740994.0, 16},
      {"1D400", Status::TooLarge, Precision::Double, 0, 5},
      // A single past the single range: the double, for the store to refuse.
      {"1E39", Status::Ok, Precision::Single, 1e39, 4},
      {"-3.5e300x", Status::Ok, Precision::Single, -3.5e300, 8},
      {"1E400", Status::TooLarge, Precision::Single, 0, 5},
      // No number: the forms need their first bytes.
      {"", Status::NoNumber, Precision::Whole, 0, 0},
      {" 5", Status::NoNumber, Precision::Whole, 0, 0},
      {"abc", Status::NoNumber, Precision::Whole, 0, 0},
      {"- 5", Status::NoNumber, Precision::Whole, 0, 0},
      {"+", Status::NoNumber, Precision::Whole, 0, 0},
      {".", Status::NoNumber, Precision::Whole, 0, 0},
      {".E5", Status::NoNumber, Precision::Whole, 0, 0},
      {"&", Status::NoNumber, Precision::Whole, 0, 0},
      {"&H", Status::NoNumber, Precision::Whole, 0, 0},
      {"&X12", Status::NoNumber, Precision::Whole, 0, 0},
      {"\"5\"", Status::NoNumber, Precision::Whole, 0, 0},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const NumberScan scan = scanNumber(c.text);
    EXPECT_EQ(scan.status, c.status);
    if (c.status != Status::NoNumber) {
      EXPECT_EQ(scan.precision, c.precision);
      EXPECT_EQ(scan.length, c.length);
    }
    if (c.status == Status::Ok) expectSameDouble(scan.value, c.value);
  }
}

// A decimal text is rounded once, from its exact value, with halfway texts
// going away from zero like the stores.
TEST(ScanNumberTest, DecimalsRoundOnceTiesAwayFromZero) {
  const std::vector<TextCase> cases = {
      // 2^24 + 1 lies halfway between two singles.
      {"16777217E0", 16777218.0},
      {"-16777217E0", -16777218.0},
      {"16777217", 16777217.0},  // a whole number: exact
      {"1.6777217E7", 16777218.0},
      {"16777217.000000001E0", 16777218.0},
      {"16777216.999999999E0", 16777216.0},
      // Closer to halfway than the extended precision can tell: still below.
      {"16777216.99999999999999999999999E0", 16777216.0},
      {"16777217.00000000000000000000001E0", 16777218.0},
      // 2^53 + 1 lies halfway between two doubles.
      {"9007199254740993", 9007199254740994.0},
      {"9007199254740993D0", 9007199254740994.0},
      {"9007199254740992.9999999999999999999999", 9007199254740992.0},
      {"-9007199254740993", -9007199254740994.0},
      // Halfway points with fractions: 1 + 2^-24 and 1 + 2^-53.
      {"1.000000059604644775390625E0", 1.0 + std::ldexp(1.0, -23)},
      {"1.0000000000000001110223024625156540423631668090820312500", 1.0 + std::ldexp(1.0, -52)},
      {"1.0000000000000001110223024625156540423631668090820312499", 1.0},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const NumberScan scan = scanNumber(c.text);
    ASSERT_EQ(scan.status, Status::Ok);
    expectSameDouble(scan.value, c.value);
  }
}

TEST(ScanNumberTest, LongTexts) {
  // 300 significant digits: double precision.
  EXPECT_EQ(scanNumber("1" + std::string(299, '0')).value, 1e299);
  // A 1 after 400 zeros: fewer than 8 digits, single precision, below the
  // smallest normal single.
  const NumberScan tiny = scanNumber("0." + std::string(400, '0') + "1");
  EXPECT_EQ(tiny.status, Status::Ok);
  EXPECT_EQ(tiny.precision, Precision::Single);
  EXPECT_EQ(tiny.value, 0.0);
  EXPECT_EQ(tiny.length, 403U);
  // Leading zeros do not count as significant digits.
  EXPECT_EQ(scanNumber(std::string(50, '0') + ".5").precision, Precision::Single);
}

TEST(ScanNumberTest, SameResultsInEveryRoundingMode) {
  const std::vector<std::string> texts = {"0.1", "1.1", "0.10000000", "16777217E0",
                                          "9007199254740993", "2.5D-3", "1E-1"};
  std::vector<double> nearest;
  for (const std::string& text : texts) nearest.push_back(scanNumber(text).value);
  const int saved = std::fegetround();
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::fesetround(mode);
      const double value = scanNumber(texts[i]).value;
      std::fesetround(saved);
      SCOPED_TRACE(::testing::Message() << texts[i] << " in mode " << mode);
      expectSameDouble(value, nearest[i]);
    }
  }
  std::fesetround(saved);
}

TEST(ScanNumberTest, ConversionsGiveTheCallersRoundingModeBack) {
  // In both of the machine's units where it has two: the mode as read, and
  // double arithmetic done after the conversions.
  const int saved = std::fegetround();
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    SCOPED_TRACE(::testing::Message() << "mode " << mode);
    ASSERT_EQ(std::fesetround(mode), 0);
    scanNumber("0.1");
    formatNumber(2.0 / 3.0, 15);
    const int after = std::fegetround();
    volatile double one = 1.0, tiny = 1e-300;
    const double up = one + tiny, down = one - tiny;
    std::fesetround(saved);
    EXPECT_EQ(after, mode);
    EXPECT_EQ(up > 1.0, mode == FE_UPWARD);
    EXPECT_EQ(down < 1.0, mode != FE_UPWARD);
  }
  std::fesetround(saved);
}

struct FormatCase {
  long double value;
  int digits;
  std::string text;
};

TEST(FormatNumberTest, FixedAndScientificForms) {
  const std::vector<FormatCase> cases = {
      // 15 digits.
      {0, 15, " 0"},
      {-0.0L, 15, " 0"},
      {5, 15, " 5"},
      {300, 15, " 300"},
      {-3, 15, "-3"},
      {0.25L, 15, " .25"},
      {123456789012345.0L, 15, " 123456789012345"},
      {1e15L, 15, " 1D+015"},
      {1e16L, 15, " 1D+016"},
      {1234567890123456.0L, 15, " 1.23456789012346D+015"},
      {999999999999999.5L, 15, " 1D+015"},  // carry through nines
      {999999999999999.4L, 15, " 999999999999999"},
      {static_cast<double>(0.1f), 15, " .100000001490116"},
      {1.0 / 3.0, 15, " .333333333333333"},
      {2.0 / 3.0, 15, " .666666666666667"},
      {1e-5, 15, " .00001"},
      {1.5e-20, 15, " 1.5D-020"},
      {-1.5e-20, 15, "-1.5D-020"},
      {1e100, 15, " 1D+100"},
      {16777218, 15, " 16777218"},
      // 6 digits.
      {2.5L, 6, " 2.5"},
      {123456, 6, " 123456"},
      {1234567, 6, " 1.23457E+06"},
      {storeSingle(0.000015L), 6, " .000015"},
      {storeSingle(0.0000015L), 6, " 1.5E-06"},
      {storeSingle(0.1L), 6, " .1"},
      {storeSingle(-299.5L), 6, "-299.5"},
      {0.0001L, 6, " .0001"},
      {0.00001L, 6, " .00001"},
      {0.00001234L, 6, " 1.234E-05"},
      {0.0001234L, 6, " 1.234E-04"},  // seven places after the point: too many
      {100000, 6, " 100000"},
      {1000000, 6, " 1E+06"},
      {999999.5L, 6, " 1E+06"},
      {999999.4L, 6, " 999999"},
      {9999995, 6, " 1E+07"},
      {16777218, 6, " 1.67772E+07"},
      {1e100, 6, " 1E+100"},
      {1e-100, 6, " 1E-100"},
      {-1e-5L, 6, "-.00001"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<double>(c.value) << " with " << c.digits);
    EXPECT_EQ(formatNumber(c.value, c.digits), c.text);
  }
}

// The decimal digits are taken exactly, so a value just below a rounding
// point is not pushed over it by an inexact conversion.
TEST(FormatNumberTest, RoundsTheExactDigits) {
  // The double nearest 1.0000049999999999 is 1.00000499999999981...: the
  // digit after the sixth is 4. (Seven digits rounded would read 1.000005.)
  EXPECT_EQ(formatNumber(1.0000049999999999, 6), " 1");
  // 0.123456789012345497...: the sixteenth digit is 4.
  EXPECT_EQ(formatNumber(0.12345678901234549999, 15), " .123456789012345");
  // 2^-20 = 9.5367431640625E-07: the seventh digit is 3.
  EXPECT_EQ(formatNumber(std::ldexp(1.0L, -20), 6), " 9.53674E-07");
  // The double nearest 0.3 is 0.299999999999999988898: at 15 digits .3.
  EXPECT_EQ(formatNumber(0.3, 15), " .3");
  // 5.0000005 as a single is 5.000000476837158203125: digit 7 is 4.
  EXPECT_EQ(formatNumber(storeSingle(5.0000005L), 6), " 5");
  // A tiny extended value whose exact expansion runs to thousands of digits.
  EXPECT_EQ(formatNumber(std::ldexp(1.0L, -16000), 6), " 3.31184E-4817");
}

TEST(NumberToTextTest, CountTextsAndTheirWayBack) {
  EXPECT_EQ(numberToText(0), " 0");
  EXPECT_EQ(numberToText(3), " 3");
  EXPECT_EQ(numberToText(300), " 300");
  for (int n = 0; n <= 300; ++n) {
    EXPECT_EQ(textToNumber(numberToText(n)), n);
  }
  // A single counter is written with the digits of its double value.
  EXPECT_EQ(numberToText(static_cast<double>(1.1f)), " 1.10000002384186");
}

TEST(FormatNumberTest, SameTextInEveryRoundingMode) {
  const int saved = std::fegetround();
  for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    const std::string a = formatNumber(2.0 / 3.0, 15);
    const std::string b = formatNumber(1234567, 6);
    std::fesetround(saved);
    EXPECT_EQ(a, " .666666666666667");
    EXPECT_EQ(b, " 1.23457E+06");
  }
}

}  // namespace
}  // namespace quorle
