#pragma once
// Small helpers for the store's tests: a temporary directory per test
// (tests/support/temp_folder.h), files written and read byte for byte, the error number of a failure, and
// the process's locale given back after a test that changes it.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "runtime/failure.h"
#include "tests/support/temp_folder.h"

namespace quorle::test {

inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The file's bytes, or nothing when it does not exist.
inline std::optional<std::string> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The process's locale (setlocale), given back as it was when this goes.
struct LocaleGuard {
  std::string saved = std::setlocale(LC_ALL, nullptr);
  ~LocaleGuard() { std::setlocale(LC_ALL, saved.c_str()); }
};

// Every entry of a directory (hidden ones included) with its bytes.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    files[entry.path().filename().string()] = readBytes(entry.path().string()).value_or("");
  return files;
}

// The failure a call raises; nothing when it returns.
inline std::optional<Failure> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The error number a call raises; 0 when it returns.
inline int errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.number;
  }
  return 0;
}

// Runs the call in a child process under the ids of "nobody" (root
// ignores permission bits, so a read-only file is read-only only to
// others) and returns the error number it raised. Without root, runs it
// here.
inline int errorAsNobody(const std::function<void()>& call) {
  if (::geteuid() != 0) return errorOf(call);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(errorOf(call) & 0xFF);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quorle::test
