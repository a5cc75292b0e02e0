#pragma once
// Numbers to text and back.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle {

// The number forms at the start of a text, with no blanks skipped: decimal
// with sign, point and exponent (E/e single, D/d double), &H and &O.
//
// A decimal is rounded once, from its exact value, to the nearest single or
// double, a text exactly halfway going away from zero as the stores do;
// below the smallest normal magnitude it gives 0. An exponent letter with
// no digits after it counts as exponent 0 ("1E" is 1, single). &H and &O
// give the whole number up to 2^31 - 1 and above that the number rounded to
// double precision. TooLarge: past double precision. A number of single
// precision (E/e) past the single range is Ok with the double nearest to
// it as its value, so that storing it into a single fails with error 6.
struct NumberScan {
  enum class Status { NoNumber, Ok, TooLarge };
  Status status = Status::NoNumber;
  // The value after the precision rule: exact for a whole number in the
  // 32-bit range, else rounded to single or double precision.
  double value = 0;
  // The precision the value was rounded to.
  enum class Precision { Whole, Single, Double };
  Precision precision = Precision::Whole;
  // Bytes of the text the number took.
  std::size_t length = 0;
};
NumberScan scanNumber(std::string_view text);

// Leading blanks skipped, the number ends at the next blank, a text that
// does not begin with a number gives 0; error 6 past double precision, and
// for a number of single precision past the single range.
double textToNumber(std::string_view text);

// N = 15 or 6 significant digits, fixed or scientific form; a leading blank
// for a value that is not negative, "-" for a negative one. The digits are
// the exact decimal digits of the value, rounded half up at the N-th.
// Throws std::invalid_argument for another N. A value that is not finite
// (no stored real is) gives " INF", "-INF" or " NAN".
std::string formatNumber(long double value, int digits);

// formatNumber with 15 digits of the value rounded to double precision.
std::string numberToText(double value);

}  // namespace quorle
