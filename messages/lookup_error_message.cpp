#include "messages/lookup_error_message.h"

#include <algorithm>
#include <cstring>

#include "messages/error_texts.h"

extern "C" __attribute__((visibility("default"))) int lookupErrorMessage(
    void* /*handle*/, int number, char* buffer, std::size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  // Nothing may unwind out of a C entry point.
  try {
    auto utf8 = quorle::messages::findErrorText(number);
    if (!utf8) return 0;
    auto cp932 = quorle::messages::toCp932(*utf8);
    if (!cp932 || cp932->empty()) return 0;
    std::size_t limit = std::min(size - 1, quorle::messages::kMaxMessageBytes);
    std::size_t n = quorle::messages::fittingLength(*cp932, limit);
    if (n == 0) return 0;
    std::memcpy(buffer, cp932->data(), n);
    buffer[n] = '\0';
    return 1;
  } catch (...) {
    buffer[0] = '\0';
    return 0;
  }
}
