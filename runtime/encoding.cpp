#include "runtime/encoding.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "runtime/iconv.h"

namespace quorle {
namespace {

// One descriptor per direction and thread, opened on first use: the fixed
// texts are converted one at a time, and opening a conversion costs more
// than converting a short text.
Iconv& converter(std::optional<Iconv>& slot, const char* to, const char* from) {
  if (!slot) {
    slot = Iconv::open(to, from);
    if (!slot) throw std::runtime_error("iconv_open failed");
  }
  return *slot;
}

}  // namespace

std::string utf8ToCp932(std::string_view utf8) {
  thread_local std::optional<Iconv> slot;
  Iconv& c = converter(slot, "CP932", "UTF-8");
  std::string out;
  if (c.convert(utf8, out).stop != Iconv::Stop::End) {
    throw std::invalid_argument("text has a character that CP932 lacks");
  }
  return out;
}

std::string cp932ToUtf8(std::string_view cp932) {
  thread_local std::optional<Iconv> slot;
  Iconv& c = converter(slot, "UTF-8", "CP932");
  std::string out;
  for (;;) {
    const Iconv::Result r = c.convert(cp932, out);
    if (r.stop == Iconv::Stop::End) return out;
    // A byte that starts no character (or a lead byte at the end).
    out += "\xEF\xBF\xBD";
    cp932.remove_prefix(r.used + 1);
  }
}

}  // namespace quorle
