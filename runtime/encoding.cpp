#include "runtime/encoding.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "runtime/iconv.h"

namespace quorle {
namespace {

Iconv converter(const char* to, const char* from) {
  std::optional<Iconv> c = Iconv::open(to, from);
  if (!c) throw std::runtime_error("iconv_open failed");
  return std::move(*c);
}

}  // namespace

std::string utf8ToCp932(std::string_view utf8) {
  Iconv c = converter("CP932", "UTF-8");
  std::string out;
  if (c.convert(utf8, out).stop != Iconv::Stop::End) {
    throw std::invalid_argument("text has a character that CP932 lacks");
  }
  return out;
}

std::string cp932ToUtf8(std::string_view cp932) {
  Iconv c = converter("UTF-8", "CP932");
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
