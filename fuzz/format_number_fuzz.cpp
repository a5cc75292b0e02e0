// formatNumber of arbitrary reals, with 6 and with 15 digits: the text has
// one of the forms the console prints and the count file stores (leading
// blank or "-", fixed or scientific, no trailing zeros, the exponent letter
// and width of the digit count), the form is the one the digit count calls
// for, and the text reads back as the value rounded to nearest at the digits
// kept.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/number_text.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Parsed {
  bool negative = false;
  std::string digits;  // significant digits as shown
  long exponent = 0;   // of the first digit
  bool scientific = false;
};

// Parses the text against the forms, failing the run on anything else.
Parsed parse(const std::string& text, int n, const std::string& detail) {
  Parsed p;
  FUZZ_CHECK(text.size() >= 2, detail);
  FUZZ_CHECK(text[0] == ' ' || text[0] == '-', detail + ": first byte");
  p.negative = text[0] == '-';
  std::string_view body(text);
  body.remove_prefix(1);

  if (body == "0") {
    p.digits = "0";
    return p;
  }
  std::size_t letter = body.find_first_of("ED");
  if (letter != std::string_view::npos) {
    p.scientific = true;
    FUZZ_CHECK(body[letter] == (n == 15 ? 'D' : 'E'), detail + ": exponent letter");
    std::string_view mant = body.substr(0, letter), exp = body.substr(letter + 1);
    FUZZ_CHECK(!mant.empty() && isDigit(mant[0]) && mant[0] != '0', detail + ": first digit");
    p.digits += mant[0];
    if (mant.size() > 1) {
      FUZZ_CHECK(mant[1] == '.' && mant.size() > 2, detail + ": point");
      for (char c : mant.substr(2)) {
        FUZZ_CHECK(isDigit(c), detail + ": digit");
        p.digits += c;
      }
    }
    FUZZ_CHECK(exp.size() >= 3 && (exp[0] == '+' || exp[0] == '-'), detail + ": exponent sign");
    long e = 0;
    for (char c : exp.substr(1)) {
      FUZZ_CHECK(isDigit(c), detail + ": exponent digit");
      e = e * 10 + (c - '0');
    }
    const std::size_t width = exp.size() - 1;
    // At least the width of the digit count, more only for an exponent of
    // 1000 or more (an extended value beyond double precision).
    const std::size_t wanted =
        std::max<std::size_t>((n == 15 || e >= 100) ? 3 : 2, std::to_string(e).size());
    FUZZ_CHECK(width == wanted, detail + ": exponent width");
    p.exponent = exp[0] == '-' ? -e : e;
  } else if (body[0] == '.') {
    std::size_t i = 1;
    long zeros = 0;
    while (i < body.size() && body[i] == '0') ++zeros, ++i;
    FUZZ_CHECK(i < body.size(), detail + ": no digit after the point");
    for (; i < body.size(); ++i) {
      FUZZ_CHECK(isDigit(body[i]), detail + ": digit");
      p.digits += body[i];
    }
    p.exponent = -zeros - 1;
  } else {
    FUZZ_CHECK(isDigit(body[0]) && body[0] != '0', detail + ": first digit");
    std::size_t point = body.find('.');
    std::string_view whole = body.substr(0, point);
    for (char c : whole) FUZZ_CHECK(isDigit(c), detail + ": digit");
    p.exponent = static_cast<long>(whole.size()) - 1;
    p.digits = std::string(whole);
    if (point != std::string_view::npos) {
      FUZZ_CHECK(point + 1 < body.size(), detail + ": nothing after the point");
      for (char c : body.substr(point + 1)) {
        FUZZ_CHECK(isDigit(c), detail + ": digit");
        p.digits += c;
      }
    } else {
      // Zeros that pad a whole number are not digits of the value.
      while (p.digits.size() > 1 && p.digits.back() == '0') p.digits.pop_back();
    }
  }
  FUZZ_CHECK(p.digits.back() != '0', detail + ": trailing zero");
  FUZZ_CHECK(p.digits.size() <= static_cast<std::size_t>(n), detail + ": too many digits");
  return p;
}

void check(long double value, int n) {
  if (!std::isfinite(value)) return;  // reals of the program are never these
  const std::string text = quorle::formatNumber(value, n);
  char shown[64];
  std::snprintf(shown, sizeof shown, "%.21Lg", value);
  const std::string detail = std::string("formatNumber(") + shown + ", " + std::to_string(n) +
                             ") = \"" + text + "\"";
  const Parsed p = parse(text, n, detail);
  if (value == 0) {
    FUZZ_CHECK(text == " 0", detail);
    return;
  }
  FUZZ_CHECK(p.negative == (value < 0), detail + ": sign");

  // The form follows from the exponent and the digits.
  const long e = p.exponent, k = static_cast<long>(p.digits.size());
  const bool fixed = (e >= 0 && e < n) || (e < 0 && -e + k - 2 < n);
  FUZZ_CHECK(fixed == !p.scientific, detail + ": form");

  // Read back: the nearest value with n digits, or as near as it.
  std::string back = p.digits.substr(0, 1) + "." + p.digits.substr(1) + "e" + std::to_string(e);
  const long double shownValue = std::strtold(back.c_str(), nullptr);
  const long double magnitude = std::fabs(value);
  long unitExponent = e - n + 1;
  // A carry through nines raised the exponent: the unit is the one before.
  if (p.digits == "1" && shownValue > magnitude) --unitExponent;
  const long double halfUnit = 0.5L * std::pow(10.0L, static_cast<long double>(unitExponent));
  const long double slack = magnitude * 1e-17L;
  FUZZ_CHECK(std::fabs(shownValue - magnitude) <= halfUnit * (1 + 1e-15L) + slack,
             detail + ": not the value rounded to nearest");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0] % 3;
  ++data, --size;
  switch (mode) {
    case 0: {  // a single, as the console prints and the dialogue counts
      if (size < sizeof(float)) return 0;
      float f;
      std::memcpy(&f, data, sizeof f);
      check(f, 6);
      check(f, 15);
      break;
    }
    case 1: {  // a double, as numberToText gets it
      if (size < sizeof(double)) return 0;
      double d;
      std::memcpy(&d, data, sizeof d);
      check(d, 15);
      check(d, 6);
      break;
    }
    default: {  // an extended result: 64-bit significand, any exponent
      if (size < 10) return 0;
      std::uint64_t significand;
      std::int16_t exponent;
      std::memcpy(&significand, data, 8);
      std::memcpy(&exponent, data + 8, 2);
      // Within +-2^16000: a half unit of the last digit stays a normal value.
      const int binaryExponent = exponent % 16000;
      const long double v =
          std::ldexp(static_cast<long double>(significand | (1ULL << 63)), binaryExponent - 63);
      check(v, 6);
      check(v, 15);
      check(-v, 15);
    }
  }
  return 0;
}
