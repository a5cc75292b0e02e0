#pragma once
// What the fuzz targets share: a check that stops the run with a message
// (libFuzzer keeps the input that made it fail), and a byte dump for the
// messages.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quorle::fuzz {

inline std::string hexBytes(std::string_view bytes, std::size_t max = 64) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size() && i < max; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", static_cast<unsigned char>(bytes[i]));
    out += buf;
  }
  if (bytes.size() > max) out += "...";
  return out;
}

[[noreturn]] inline void fail(const char* file, int line, const char* what,
                              const std::string& detail) {
  std::fprintf(stderr, "\n%s:%d: check failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::abort();
}

}  // namespace quorle::fuzz

#define FUZZ_CHECK(cond, detail)                                             \
  do {                                                                       \
    if (!(cond)) ::quorle::fuzz::fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
