#pragma once
// The texts of the error-message library: one short Japanese message for
// every error number quorle can raise, kept here as UTF-8 and turned into
// CP932 when a message is asked for. This library stands on its own: it uses
// nothing else of quorle.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorle::messages {

struct ErrorText {
  int number;
  std::string_view utf8;
};

// A message for one cause of a failure, or about the file or name it
// concerns. The causes are the program's FailureCause values (0: none given);
// "{name}" in a text stands for the subject, the name as the author typed it.
struct DetailText {
  int number;
  int cause;
  std::string_view utf8;
};
inline constexpr std::string_view kNamePlaceholder = "{name}";

// The longest message the report shows, in CP932 bytes (its buffer holds
// 126 with the terminator).
inline constexpr std::size_t kMaxMessageBytes = 125;

// Every message, in ascending order of number.
std::span<const ErrorText> errorTexts();

// The UTF-8 text for a number, or nothing.
std::optional<std::string_view> findErrorText(int number);

// Every text of a cause or about a subject.
std::span<const DetailText> detailTexts();

// The message for a failure in CP932, at most `limit` bytes, never a
// character cut in half: with a subject, a text of the number and cause that
// names it (the subject shortened with "…" where the whole would not fit);
// else one of the number and cause without it; else, with a subject, one of
// the number that names it; else the number's own text. Nothing when there
// is none of these.
std::optional<std::string> composeMessage(int number, int cause, std::string_view subject,
                                          std::size_t limit);

// The text in CP932, or nothing when a character has no CP932 form or the
// converter is missing.
std::optional<std::string> toCp932(std::string_view utf8);

// The longest prefix of a CP932 text that fits `limit` bytes without
// splitting a double-byte character.
std::size_t fittingLength(std::string_view cp932, std::size_t limit);

}  // namespace quorle::messages
