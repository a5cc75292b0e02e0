#include "console/read_field.h"

#include <cmath>
#include <cstdint>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "runtime/number_text.h"

namespace quorle {

namespace {

constexpr char kBlank = ' ';
constexpr char kQuote = '"';
constexpr std::string_view kSeparators = ",:";

std::string_view withoutTrailingBlanks(std::string_view text) {
  std::size_t end = text.find_last_not_of(kBlank);
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// The whole number nearest the value, halves away from zero, as std::round
// gives it (without the maths library, which the program needs for
// nothing else).
double roundHalfAway(double value) {
  // From 2^52 on (and infinities, NaN) a double has no fraction.
  if (!(std::fabs(value) < 0x1p52)) return value;
  const auto whole = static_cast<double>(static_cast<std::int64_t>(value));  // toward zero
  const double rest = value - whole;  // exact
  double rounded = whole;
  if (rest >= 0.5) rounded = whole + 1;
  if (rest <= -0.5) rounded = whole - 1;
  return std::copysign(rounded, value);  // -0.25 gives -0, as std::round does
}

// Halves away from zero; nothing outside [low, high].
std::optional<long double> wholeInRange(double value, long double low, long double high) {
  long double whole = roundHalfAway(value);
  if (!(whole >= low && whole <= high)) return std::nullopt;
  return whole;
}

}  // namespace

FieldReader::FieldReader(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

std::optional<FieldValue> FieldReader::readField(FieldKind kind) {
  if (endedByLineEnd_) return std::nullopt;  // too few fields
  started_ = true;
  skipBlanks();
  return kind == FieldKind::String ? readString() : readNumber();
}

bool FieldReader::furtherField() const {
  if (!started_) return line_.find_first_not_of(kBlank) != std::string_view::npos;
  return !endedByLineEnd_;
}

void FieldReader::skipBlanks() {
  while (!atEnd() && line_[pos_] == kBlank) ++pos_;
}

std::optional<FieldValue> FieldReader::readString() {
  if (!atEnd() && line_[pos_] == kQuote) {
    ++pos_;
    std::size_t close = line_.find(kQuote, pos_);
    if (close == std::string_view::npos) {
      // An unclosed quote runs to the end of the line.
      std::string value(withoutTrailingBlanks(line_.substr(pos_)));
      pos_ = line_.size();
      endedByLineEnd_ = true;
      return value;
    }
    std::string value(line_.substr(pos_, close - pos_));
    pos_ = close + 1;
    skipBlanks();
    if (atEnd()) {
      endedByLineEnd_ = true;
      return value;
    }
    if (kSeparators.find(line_[pos_]) != std::string_view::npos) {
      ++pos_;
      return value;
    }
    return std::nullopt;  // something other than a separator after the quote
  }

  std::size_t end = line_.find_first_of(kSeparators, pos_);
  if (end == std::string_view::npos) {
    std::string value(withoutTrailingBlanks(line_.substr(pos_)));
    pos_ = line_.size();
    endedByLineEnd_ = true;
    return value;
  }
  // A field ended by a separator keeps its trailing blanks.
  std::string value(line_.substr(pos_, end - pos_));
  pos_ = end + 1;
  return value;
}

std::optional<FieldValue> FieldReader::readNumber() {
  if (!atEnd() && line_[pos_] == kQuote) return std::nullopt;

  std::size_t end = line_.find_first_of(kSeparators, pos_);
  std::string_view field = line_.substr(pos_, end == std::string_view::npos ? end : end - pos_);
  if (end == std::string_view::npos) {
    pos_ = line_.size();
    endedByLineEnd_ = true;
  } else {
    pos_ = end + 1;
  }

  // The number's text ends at the first blank; after it only blanks and
  // double quotes may stand before the separator.
  std::size_t blank = field.find(kBlank);
  std::string_view text = field.substr(0, blank);
  if (text.empty()) return std::nullopt;
  if (blank != std::string_view::npos) {
    for (char c : field.substr(blank)) {
      if (c != kBlank && c != kQuote) return std::nullopt;
    }
  }

  NumberScan scan = scanNumber(text);
  if (scan.status != NumberScan::Status::Ok) return std::nullopt;
  return scan.value;  // bytes after the number are ignored
}

std::int16_t storeInt16(double value) {
  auto whole = wholeInRange(value, -32768.0L, 32767.0L);
  if (!whole) raiseError(kErrorOverflow);
  return static_cast<std::int16_t>(*whole);
}

std::int32_t storeInt32(double value) {
  auto whole = wholeInRange(value, -2147483648.0L, 2147483647.0L);
  if (!whole) raiseError(kErrorOverflow);
  return static_cast<std::int32_t>(*whole);
}

}  // namespace quorle
