#pragma once
// Numbers to text and back.

#include <cstddef>
#include <string>
#include <string_view>

namespace quorle {

// The number forms at the start of a text, with no blanks skipped: decimal
// with sign, point and exponent (E/e single, D/d double), &H and &O.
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
// does not begin with a number gives 0; error 6 past double precision.
double textToNumber(std::string_view text);

// N = 15 or 6 significant digits, fixed or scientific form; a leading blank
// for a value that is not negative, "-" for a negative one.
std::string formatNumber(long double value, int digits);

// formatNumber with 15 digits of the value rounded to double precision.
std::string numberToText(double value);

}  // namespace quorle
