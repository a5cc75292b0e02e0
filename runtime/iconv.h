#pragma once
// One conversion between two character sets, on glibc's iconv: the
// descriptor is opened by the constructor and closed with the object.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorle {

class Iconv {
 public:
  // Where a conversion stopped.
  enum class Stop {
    End,         // all of the input is converted
    Incomplete,  // the input ends inside a character
    Invalid,     // a sequence that is no character of the source set, or a
                 // character the target set lacks (glibc reports the two alike)
  };
  struct Result {
    Stop stop = Stop::End;
    std::size_t used = 0;  // input bytes converted; the stop's sequence starts here
  };

  // Throws std::runtime_error ("no conversion from FROM to TO") when iconv
  // has no such conversion.
  Iconv(std::string_view to, std::string_view from);
  // The same, with nothing when iconv has no such conversion.
  static std::optional<Iconv> open(std::string_view to, std::string_view from);

  ~Iconv();
  Iconv(Iconv&& other) noexcept;
  Iconv& operator=(Iconv&& other) noexcept;
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  // Converts `in` from the initial state, appending to `out` what it gives
  // up to the end or up to the first sequence it cannot convert. At the end
  // the target's shift state is brought back to the initial one.
  Result convert(std::string_view in, std::string& out);

 private:
  explicit Iconv(void* descriptor) : descriptor_(descriptor) {}

  void* descriptor_;  // glibc's iconv_t
};

}  // namespace quorle
