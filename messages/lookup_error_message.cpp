/*
 * Both entry points pass through one helper, which checks the buffer, has the message composed
 * within the space available and copies it out with a terminator. Text stays in the caller's
 * buffer, and no state is kept between calls.
 */
#include "messages/lookup_error_message.h"

#include <algorithm>
#include <cstring>

#include "messages/error_texts.h"

namespace {

int lookup(int number, int cause, std::string_view subject, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  // Nothing may unwind out of a C entry point.
  try {
    // The zero check above keeps size - 1 from wrapping. A 10-byte buffer gives a limit of 9; the
    // copy below relies on that limit.
    const std::size_t limit = std::min(size - 1, quorle::messages::kMaxMessageBytes);
    auto text = quorle::messages::composeMessage(number, cause, subject, limit);
    if (!text || text->empty()) return 0;
    std::memcpy(buffer, text->data(), text->size());
    buffer[text->size()] = '\0';
    return 1;
  } catch (...) {
    buffer[0] = '\0';
    return 0;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int lookupErrorMessage(
    void* /*handle*/, int number, char* buffer, std::size_t size) {
  return lookup(number, 0, {}, buffer, size);
}

extern "C" __attribute__((visibility("default"))) int lookupErrorMessageAbout(
    void* /*handle*/, int number, int cause, const char* subject, std::size_t subjectSize,
    char* buffer, std::size_t size) {
  // A null subject counts as empty whatever its size.
  return lookup(number, cause, subject ? std::string_view(subject, subjectSize) : std::string_view(),
                buffer, size);
}
