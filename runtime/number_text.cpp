#include "runtime/number_text.h"

#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/real.h"

namespace quorle {
namespace {


bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The rounding mode, as fegetround() and fesetround() read and set it.
// glibc keeps those two in its maths library, which the program needs for
// nothing else: on x86-64 they are done here as glibc does them, the mode
// read from the x87 control word, set there and in the SSE control
// register alike.
#if defined(__x86_64__) && defined(__GNUC__)
static_assert(FE_TONEAREST == 0 && FE_DOWNWARD == 0x400 && FE_UPWARD == 0x800 &&
              FE_TOWARDZERO == 0xC00);
constexpr unsigned kX87RoundingBits = 0xC00;
constexpr unsigned kSseRoundingShift = 3;  // bits 13 and 14 of MXCSR

int roundingMode() {
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control) : : "memory");
  return static_cast<int>(control & kX87RoundingBits);
}

void setRoundingMode(int mode) {
  const auto bits = static_cast<unsigned>(mode) & kX87RoundingBits;
  unsigned short control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control) : : "memory");
  control = static_cast<unsigned short>((control & ~kX87RoundingBits) | bits);
  __asm__ volatile("fldcw %0" : : "m"(control) : "memory");
  unsigned sse = 0;
  __asm__ volatile("stmxcsr %0" : "=m"(sse) : : "memory");
  sse = (sse & ~(kX87RoundingBits << kSseRoundingShift)) | (bits << kSseRoundingShift);
  __asm__ volatile("ldmxcsr %0" : : "m"(sse) : "memory");
}
#else
int roundingMode() { return std::fegetround(); }
void setRoundingMode(int mode) { std::fesetround(mode); }
#endif

// strtof/strtod/strtold and printf round in the current rounding mode; the
// program never changes it, but the conversions here must not depend on
// that.
class NearestRounding {
 public:
  NearestRounding() : saved_(roundingMode()) {
    if (saved_ != FE_TONEAREST) setRoundingMode(FE_TONEAREST);
  }
  ~NearestRounding() {
    if (saved_ != FE_TONEAREST) setRoundingMode(saved_);
  }
  NearestRounding(const NearestRounding&) = delete;
  NearestRounding& operator=(const NearestRounding&) = delete;

 private:
  int saved_;
};

// strtof/strtod/strtold and printf read and write the decimal point of the
// current locale, and the number forms have a point whatever the locale
// (the program leaves the numeric locale alone, but a library may set the
// process's locale under it): they run in the C locale, set for this
// thread only while they do.
class CLocaleConversions {
 public:
  CLocaleConversions() : saved_(uselocale(cLocale())) {}
  ~CLocaleConversions() { uselocale(saved_); }
  CLocaleConversions(const CLocaleConversions&) = delete;
  CLocaleConversions& operator=(const CLocaleConversions&) = delete;

 private:
  static locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
  }
  locale_t saved_;
};

// ---------------------------------------------------------------------------
// Exact decimal digits of a value

// The significant decimal digits of a magnitude, exactly: no digit is
// rounded. value = 0.d1 d2 d3 ... x 10^(exponent + 1), that is the first
// digit stands for 10^exponent.
struct DecimalDigits {
  std::string digits;         // no leading zeros; trailing zeros trimmed
  std::int64_t exponent = 0;  // of the first digit
};

// A finite, positive magnitude written out in full. printf's conversion is
// exact when asked for as many digits as the binary value has decimal ones:
// k x 2^q with a b-bit odd k has at most b log10(2) + |q| log10(5) + 1
// significant digits when q < 0, and e log10(2) + 1 when q >= 0.
DecimalDigits exactDigits(long double magnitude) {
  int binaryExponent = 0;
  const long double fraction = std::frexp(magnitude, &binaryExponent);
  const auto significand = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
  const int bits = 64 - std::countr_zero(significand);
  const int q = binaryExponent - bits;
  const int needed = q >= 0 ? static_cast<int>(binaryExponent * 0.30103) + 3
                            : static_cast<int>(bits * 0.30103 + (-q) * 0.69898) + 3;

  std::string buffer(static_cast<std::size_t>(needed) + 16, '\0');
  NearestRounding nearest;
  CLocaleConversions plain;
  const int written = std::snprintf(buffer.data(), buffer.size(), "%.*Le", needed - 1, magnitude);
  buffer.resize(static_cast<std::size_t>(written));

  // d.ddddde[+-]x
  DecimalDigits result;
  const std::size_t e = buffer.find('e');
  result.digits.reserve(e);
  for (std::size_t i = 0; i < e; ++i) {
    if (isDigit(buffer[i])) result.digits += buffer[i];
  }
  while (!result.digits.empty() && result.digits.back() == '0') result.digits.pop_back();
  result.exponent = std::strtoll(buffer.c_str() + e + 1, nullptr, 10);
  return result;
}

// ---------------------------------------------------------------------------
// Decimal text to a binary value

// The next value above a finite one, as std::nextafter(value, infinity)
// gives it (which is in the maths library too).
template <typename Target>
Target nextUp(Target value) {
  using Bits = std::conditional_t<sizeof(Target) == 4, std::uint32_t, std::uint64_t>;
  static_assert(sizeof(Bits) == sizeof(Target) && std::numeric_limits<Target>::is_iec559);
  if (value == 0) return std::numeric_limits<Target>::denorm_min();
  const auto bits = std::bit_cast<Bits>(value);
  return std::bit_cast<Target>(value > 0 ? bits + 1 : bits - 1);
}

// Converts a decimal (digits without leading or trailing zeros, exponent of
// the first digit) to the Target value nearest to its exact value, ties away
// from zero, like the stores of runtime/real.h. A decimal text is not first
// read to some wider value and then stored (that would round twice, and a
// text just below a halfway point could be carried up across it): the
// correctly rounded nearest value comes from strto*, and the one case in
// which it may differ from ties-away rounding, a text exactly halfway
// between two neighbours, is recognised by comparing the text's digits with
// the exact digits of that halfway point. A magnitude below the smallest
// normal one gives 0; nothing when it is too large.
template <typename Target>
std::optional<Target> roundDecimal(const DecimalDigits& decimal) {
  if (decimal.digits.empty()) return Target(0);
  // Beyond these the outcome is settled (far past overflow, or far below
  // the smallest value), and strto* need not see huge exponents.
  constexpr std::int64_t kExponentClamp = 100000;
  const std::int64_t exponent =
      std::clamp(decimal.exponent, -kExponentClamp, kExponentClamp);

  std::string text;
  text.reserve(decimal.digits.size() + 16);
  text += decimal.digits[0];
  text += '.';
  text.append(decimal.digits, 1);
  text += 'e';
  text += std::to_string(exponent);

  NearestRounding nearest;
  CLocaleConversions plain;
  const long double wide = std::strtold(text.c_str(), nullptr);
  if (wide < static_cast<long double>(std::numeric_limits<Target>::min())) return Target(0);

  Target value;
  if constexpr (std::is_same_v<Target, float>) {
    value = std::strtof(text.c_str(), nullptr);
  } else {
    value = std::strtod(text.c_str(), nullptr);
  }
  if (std::isinf(value)) return std::nullopt;

  if (static_cast<long double>(value) < wide) {
    // Rounded towards zero: was the text exactly halfway? A halfway point
    // has one bit more than Target keeps, so it is exact in long double and
    // strtold gives it exactly.
    const Target up = nextUp(value);
    const long double halfway =
        (static_cast<long double>(value) + static_cast<long double>(up)) / 2;
    if (halfway == wide && !std::isinf(up)) {
      const DecimalDigits exact = exactDigits(halfway);
      if (exact.digits == decimal.digits && exact.exponent == decimal.exponent) value = up;
    }
  }
  return value;
}

// ---------------------------------------------------------------------------
// The number forms

NumberScan scanRadix(std::string_view text, int bitsPerDigit) {
  NumberScan scan;
  scan.status = NumberScan::Status::Ok;
  std::size_t i = 2;  // past "&H" or "&O"
  std::uint64_t top = 0;  // the first 64 significant bits
  std::int64_t bits = 0;  // all significant bits
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (isDigit(c)) {
      digit = c - '0';
    } else if (bitsPerDigit == 4 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (bitsPerDigit == 4 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    }
    if (digit < 0 || digit >= (1 << bitsPerDigit)) break;
    for (int b = bitsPerDigit - 1; b >= 0; --b) {
      const unsigned bit = (static_cast<unsigned>(digit) >> b) & 1U;
      if (bits == 0 && bit == 0) continue;
      if (bits < 64) top = (top << 1) | bit;
      ++bits;
    }
  }
  scan.length = i;

  if (bits <= 31) {  // up to 2^31 - 1: the whole number itself
    scan.precision = NumberScan::Precision::Whole;
    scan.value = static_cast<double>(top);
    return scan;
  }
  // Larger ones are rounded to double precision. Ties away from zero look
  // only at the first bit dropped, which lies within the first 64 bits.
  scan.precision = NumberScan::Precision::Double;
  constexpr std::int64_t kDoubleBits = std::numeric_limits<double>::max_exponent;
  if (bits > kDoubleBits) {
    scan.status = NumberScan::Status::TooLarge;
    return scan;
  }
  const int dropped = static_cast<int>(bits - std::min<std::int64_t>(bits, 64));
  const long double truncated = std::ldexp(static_cast<long double>(top), dropped);
  const std::optional<double> rounded = roundToDouble(truncated);
  if (!rounded) {
    scan.status = NumberScan::Status::TooLarge;
  } else {
    scan.value = *rounded;
  }
  return scan;
}

NumberScan scanDecimal(std::string_view text) {
  NumberScan scan;
  scan.status = NumberScan::Status::Ok;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }

  // Mantissa: digits with at most one point.
  DecimalDigits decimal;
  std::size_t significant = 0;     // from the first non-zero digit, trailing zeros included
  std::int64_t wholeDigits = 0;    // digits before the point
  // Place of the first non-zero digit: 1, 2, ... counting the digits before
  // the point, -1, -2, ... the digits after it, 0 while there is none.
  std::int64_t firstPosition = 0;
  bool seenPoint = false;
  bool fractionNonZero = false;
  std::int64_t fractionPosition = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (!isDigit(c)) break;
    if (seenPoint) {
      --fractionPosition;
      if (c != '0') fractionNonZero = true;
    } else {
      ++wholeDigits;
    }
    if (significant == 0 && c == '0') continue;
    if (significant == 0) firstPosition = seenPoint ? fractionPosition : wholeDigits;
    decimal.digits += c;
    ++significant;
  }
  // The first digit's exponent: a whole digit at place p (1 = the first
  // digit read) stands for 10^(wholeDigits - p); the f-th fraction digit for
  // 10^-f.
  std::int64_t exponent =
      firstPosition > 0 ? wholeDigits - firstPosition : firstPosition;

  // Exponent: a letter, an optional sign and digits.
  char letter = 0;
  if (i < text.size() &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    letter = text[i++];
    bool exponentNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      exponentNegative = text[i] == '-';
      ++i;
    }
    // Saturates far beyond any value's reach; the digits are still taken.
    constexpr std::int64_t kSaturated = 1000000000;
    std::int64_t written = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      written = std::min(written * 10 + (text[i] - '0'), kSaturated);
    }
    if (!decimal.digits.empty()) exponent += exponentNegative ? -written : written;
  }
  scan.length = i;
  while (!decimal.digits.empty() && decimal.digits.back() == '0') decimal.digits.pop_back();
  decimal.exponent = exponent;

  // Precision: the letter decides; without one, a whole number in the 32-bit
  // range is exact, else fewer than 8 significant digits give single and 8
  // or more double precision.
  if (letter == 0 && !fractionNonZero) {
    if (decimal.digits.empty()) {
      scan.precision = NumberScan::Precision::Whole;
      scan.value = 0;
      return scan;
    }
    if (exponent <= 9) {
      std::int64_t whole = 0;
      for (std::int64_t place = 0; place <= exponent; ++place) {
        const auto at = static_cast<std::size_t>(place);
        whole = whole * 10 + (at < decimal.digits.size() ? decimal.digits[at] - '0' : 0);
      }
      if (negative) whole = -whole;
      if (whole >= std::numeric_limits<std::int32_t>::min() &&
          whole <= std::numeric_limits<std::int32_t>::max()) {
        scan.precision = NumberScan::Precision::Whole;
        scan.value = static_cast<double>(whole);
        return scan;
      }
    }
  }
  bool single = false;
  if (letter == 'E' || letter == 'e') {
    single = true;
  } else if (letter == 0) {
    single = significant < 8;
  }

  std::optional<double> magnitude;
  if (single) {
    scan.precision = NumberScan::Precision::Single;
    if (const std::optional<float> f = roundDecimal<float>(decimal)) {
      magnitude = *f;
    } else {
      // Past the single range: the double nearest to it, which no single
      // target takes (error 6 when it is stored).
      magnitude = roundDecimal<double>(decimal);
    }
  } else {
    scan.precision = NumberScan::Precision::Double;
    magnitude = roundDecimal<double>(decimal);
  }
  if (!magnitude) {
    scan.status = NumberScan::Status::TooLarge;
    return scan;
  }
  scan.value = (negative && *magnitude != 0) ? -*magnitude : *magnitude;
  return scan;
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  if (text.empty()) return {};
  const char first = text[0];
  if (first == '&') {
    // "&H" or "&O" and at least one byte more.
    if (text.size() < 3) return {};
    if (text[1] == 'H' || text[1] == 'h') return scanRadix(text, 4);
    if (text[1] == 'O' || text[1] == 'o') return scanRadix(text, 3);
    return {};
  }
  const bool next = text.size() > 1;
  if (isDigit(first) || (first == '.' && next && isDigit(text[1])) ||
      ((first == '+' || first == '-') && next && (isDigit(text[1]) || text[1] == '.'))) {
    return scanDecimal(text);
  }
  return {};
}

double textToNumber(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  std::string_view number = text.substr(start);
  // The number ends at the first blank after its start.
  number = number.substr(0, number.find(' '));
  const NumberScan scan = scanNumber(number);
  switch (scan.status) {
    case NumberScan::Status::NoNumber:
      return 0;
    case NumberScan::Status::TooLarge:
      raiseError(kErrorOverflow);
    case NumberScan::Status::Ok:
      break;
  }
  // A number of single precision that no single can hold.
  if (scan.precision == NumberScan::Precision::Single &&
      std::fabs(scan.value) > std::numeric_limits<float>::max()) {
    raiseError(kErrorOverflow);
  }
  return scan.value;
}

// ---------------------------------------------------------------------------
// Number to text

std::string formatNumber(long double value, int digits) {
  if (digits != 6 && digits != 15) {
    throw std::invalid_argument("formatNumber takes 6 or 15 digits");
  }
  const bool negative = std::signbit(value) && value != 0;
  std::string out(1, negative ? '-' : ' ');
  if (std::isnan(value)) return out + "NAN";
  if (std::isinf(value)) return out + "INF";
  if (value == 0) return out + '0';

  // The exact digits, rounded to N by the digit that follows: 5 or more
  // rounds up, carrying through nines.
  DecimalDigits decimal = exactDigits(std::fabs(value));
  std::string& d = decimal.digits;
  const auto n = static_cast<std::size_t>(digits);
  if (d.size() > n) {
    const bool up = d[n] >= '5';
    d.resize(n);
    if (up) {
      std::size_t i = n;
      while (i > 0 && d[i - 1] == '9') d[--i] = '0';
      if (i == 0) {
        d.assign(1, '1');
        ++decimal.exponent;
      } else {
        ++d[i - 1];
      }
    }
    while (!d.empty() && d.back() == '0') d.pop_back();
  }
  const auto k = static_cast<std::int64_t>(d.size());
  const std::int64_t e = decimal.exponent;

  if (e >= 0 && e < digits) {
    for (std::int64_t i = 0; i <= e; ++i) out += i < k ? d[static_cast<std::size_t>(i)] : '0';
    if (k > e + 1) {
      out += '.';
      out.append(d, static_cast<std::size_t>(e + 1));
    }
    return out;
  }
  if (e < 0 && -e + k - 2 < digits) {
    out += '.';
    out.append(static_cast<std::size_t>(-e - 1), '0');
    out += d;
    return out;
  }
  out += d[0];
  if (k > 1) {
    out += '.';
    out.append(d, 1);
  }
  out += digits == 15 ? 'D' : 'E';
  out += e < 0 ? '-' : '+';
  const std::int64_t magnitude = e < 0 ? -e : e;
  const int width = (digits == 15 || magnitude >= 100) ? 3 : 2;
  char exponent[32];
  std::snprintf(exponent, sizeof exponent, "%0*lld", width, static_cast<long long>(magnitude));
  out += exponent;
  return out;
}

std::string numberToText(double value) { return formatNumber(value, 15); }

}  // namespace quorle
