#include "runtime/encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace quorle {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts; on an invalid or unconvertible sequence calls onBad(out) and
  // skips `skip` input bytes.
  template <typename OnBad>
  std::string run(std::string_view in, OnBad onBad) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      std::size_t room = sizeof buffer;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buffer, static_cast<std::size_t>(dst - buffer));
      if (r == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        onBad(out, src, left);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string utf8ToCp932(std::string_view utf8) {
  Converter c("CP932", "UTF-8");
  return c.run(utf8, [](std::string&, char*&, std::size_t&) {
    throw std::invalid_argument("text has a character that CP932 lacks");
  });
}

std::string cp932ToUtf8(std::string_view cp932) {
  Converter c("UTF-8", "CP932");
  return c.run(cp932, [](std::string& out, char*& src, std::size_t& left) {
    out += "\xEF\xBF\xBD";
    ++src;
    --left;
  });
}

}  // namespace quorle
