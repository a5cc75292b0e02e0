#pragma once
// Splits a typed line into the fields that input assigns to its targets.
//
// A field is skipped-over blanks, then either a quoted string or the bytes up
// to the next comma or colon. The reader keeps its place, so each call takes
// the field after the previous one of the same line; a call after the field
// that reached the end of the line fails (too few fields).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorle {

enum class FieldKind { String, Int16, Int32, Single, Double };

// A field as read: the bytes of a string field, or the number of a numeric
// field after the precision rule of the number forms (not yet stored into
// the target's kind).
using FieldValue = std::variant<std::string, double>;

class FieldReader {
 public:
  // The line ends at its first zero byte, if it has one.
  explicit FieldReader(std::string_view line);

  // The next field for a target of this kind, or nothing when the line does
  // not fit it (the line is then refused).
  std::optional<FieldValue> readField(FieldKind kind);

  // Whether the line holds a further field after the ones read: the last
  // one was ended by a comma or a colon. Before any read, whether the line
  // holds anything but blanks.
  bool furtherField() const;

 private:
  std::optional<FieldValue> readString();
  std::optional<FieldValue> readNumber();
  void skipBlanks();
  bool atEnd() const { return pos_ >= line_.size(); }

  std::string_view line_;
  std::size_t pos_ = 0;
  bool started_ = false;
  bool endedByLineEnd_ = false;
};

// The whole number of a numeric field for an integer target: halves round
// away from zero; error 6 outside the target's range.
std::int16_t storeInt16(double value);
std::int32_t storeInt32(double value);

}  // namespace quorle
