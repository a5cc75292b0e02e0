#pragma once
// A directory of its own for each fuzzing process, made at start and
// removed at exit. The current directory stays as it was: libFuzzer's corpus
// and artifact paths may be relative to it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quorle::fuzz {

inline std::string& fuzzDir() {
  static std::string dir;
  return dir;
}

inline void enterFuzzDir() {
  const char* base = std::getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/quorle-fuzz-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) {
    std::perror("quorle fuzz: temporary directory");
    std::abort();
  }
  fuzzDir() = dir;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(fuzzDir(), ignored);
  });
}

// A name in the directory.
inline std::string inFuzzDir(std::string_view name) { return fuzzDir() + "/" + std::string(name); }

inline void writeFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::perror(("quorle fuzz: writing " + name).c_str());
    std::abort();
  }
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace quorle::fuzz
