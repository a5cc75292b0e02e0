// textToNumber over arbitrary text: it returns a finite value or fails with
// error 6 and nothing else, and the value agrees with an independent reading
// of the number forms (sign, digits, one point, exponent letter; &H, &O) and
// their precision rule.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class Precision { Whole, Single, Double, SingleOrDouble };

struct Expected {
  long double value = 0;  // the exact value, as near as long double holds it
  Precision precision = Precision::Whole;
  bool huge = false;       // beyond long double: certainly too large
  bool wholeAllowed = false;  // the exact whole number is right as well
};

// The number at the start of the text after the blanks, up to the next blank.
std::optional<Expected> reference(std::string_view text) {
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return Expected{};
  text = text.substr(start);
  text = text.substr(0, text.find(' '));

  Expected ex;
  if (text.size() >= 3 && text[0] == '&' &&
      (text[1] == 'H' || text[1] == 'h' || text[1] == 'O' || text[1] == 'o')) {
    const bool hex = text[1] == 'H' || text[1] == 'h';
    long double v = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const char c = text[i];
      int d = -1;
      if (isDigit(c)) d = c - '0';
      if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      if (d < 0 || d >= (hex ? 16 : 8)) break;
      v = v * (hex ? 16 : 8) + d;
    }
    ex.value = v;
    ex.huge = std::isinf(v);
    ex.precision = v < 2147483648.0L ? Precision::Whole : Precision::Double;
    return ex;
  }

  const bool decimal =
      !text.empty() &&
      (isDigit(text[0]) || (text[0] == '.' && text.size() > 1 && isDigit(text[1])) ||
       ((text[0] == '+' || text[0] == '-') && text.size() > 1 &&
        (isDigit(text[1]) || text[1] == '.')));
  if (!decimal) return Expected{};

  std::string clean;
  std::size_t i = 0;
  if (text[0] == '+' || text[0] == '-') clean += text[i++];
  bool point = false, fractionNonZero = false;
  int significant = 0;
  std::string mantissa;
  for (; i < text.size(); ++i) {
    if (text[i] == '.' && !point) {
      point = true;
      mantissa += '.';
      continue;
    }
    if (!isDigit(text[i])) break;
    if (point && text[i] != '0') fractionNonZero = true;
    if (significant > 0 || text[i] != '0') ++significant;
    mantissa += text[i];
  }
  if (mantissa.find_first_of("0123456789") == std::string::npos) return Expected{};
  clean += mantissa;
  char letter = 0;
  bool exponentDigits = false;
  if (i < text.size() && std::string_view("EeDd").find(text[i]) != std::string_view::npos) {
    letter = text[i++];
    std::string exponent = "e";
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent += text[i++];
    std::size_t digits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (digits > 0 || text[i] != '0') ++digits;
      // Past 9 digits the exponent is settled: the value is 0 or huge.
      if (digits <= 9) exponent += text[i];
      exponentDigits = true;
    }
    if (digits > 9) exponent += "0";
    if (exponentDigits) clean += exponent;
  }
  errno = 0;
  ex.value = std::strtold(clean.c_str(), nullptr);
  ex.huge = std::isinf(ex.value);

  if (letter == 'E' || letter == 'e') {
    ex.precision = exponentDigits ? Precision::Single : Precision::SingleOrDouble;
  } else if (letter == 'D' || letter == 'd') {
    ex.precision = exponentDigits ? Precision::Double : Precision::SingleOrDouble;
  } else {
    ex.precision = significant < 8 ? Precision::Single : Precision::Double;
  }
  // A whole number in the 32-bit range without an exponent letter is exact.
  // A letter with no digits after it may count as a letter or not; either
  // reading is accepted.
  const bool whole = !fractionNonZero && ex.value == std::trunc(ex.value) &&
                     ex.value >= -2147483648.0L && ex.value <= 2147483647.0L;
  if (whole && letter == 0) ex.precision = Precision::Whole;
  if (whole && letter != 0 && !exponentDigits) ex.wholeAllowed = true;
  return ex;
}

bool fitsTarget(long double value, long double result, bool single) {
  const long double relative = single ? 0x1p-23L : 0x1p-52L;
  const long double smallest = single ? FLT_MIN : DBL_MIN;
  if (std::fabs(value) < smallest) return std::fabs(result) <= smallest;
  if (single && static_cast<double>(static_cast<float>(result)) != static_cast<double>(result)) {
    return false;  // a single-precision result must be a single
  }
  return std::fabs(result - value) <= std::fabs(value) * relative;
}

// Beyond the largest value of the precision by half a unit of its last
// place (nearest rounding goes past it): an overflow is right.
bool overflows(long double value, bool single) {
  const long double max = single ? FLT_MAX : DBL_MAX;
  const long double slack = single ? 0x1p-25L : 0x1p-54L;
  return std::fabs(value) >= max * (1 + slack) * (1 - 0x1p-60L);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<Expected> ex = reference(text);

  std::optional<double> result;
  try {
    result = quorle::textToNumber(text);
  } catch (const quorle::Failure& f) {
    FUZZ_CHECK(f.number == 6, "error " + std::to_string(f.number) + " for " +
                                  quorle::fuzz::hexBytes(text));
  }
  if (!ex) return 0;
  const std::string detail = "text " + quorle::fuzz::hexBytes(text);

  const bool canSingle = ex->precision == Precision::Single ||
                         ex->precision == Precision::SingleOrDouble;
  const bool canDouble = ex->precision == Precision::Double ||
                         ex->precision == Precision::SingleOrDouble;
  if (!result) {
    // Only a value too large for its precision fails.
    const bool overflow =
        ex->huge || (canSingle && overflows(ex->value, true)) || overflows(ex->value, false);
    FUZZ_CHECK(overflow, detail + ": error 6 for a value that fits");
    return 0;
  }
  FUZZ_CHECK(std::isfinite(*result), detail + ": not finite");
  FUZZ_CHECK(!ex->huge, detail + ": a value past any range was read");
  const long double r = *result;
  switch (ex->precision) {
    case Precision::Whole:
      FUZZ_CHECK(r == ex->value, detail + ": whole number not exact");
      break;
    default: {
      const bool ok = (ex->wholeAllowed && r == ex->value) ||
                      (canSingle && (fitsTarget(ex->value, r, true) ||
                                     overflows(ex->value, true))) ||
                      (canDouble && fitsTarget(ex->value, r, false));
      FUZZ_CHECK(ok, detail + ": read " + std::to_string(*result) + ", expected about " +
                         std::to_string(static_cast<double>(ex->value)));
    }
  }
  return 0;
}
