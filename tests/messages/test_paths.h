#pragma once
// The libraries and files the build hands to these tests, and a scratch
// directory per test.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorle::testing {

inline const std::filesystem::path kMessagesLibrary = QUORLE_TEST_MESSAGES_LIBRARY;
inline const std::filesystem::path kNoFunctionLibrary = QUORLE_TEST_NOFUNC_LIBRARY;
inline const std::filesystem::path kPlantedLibrary = QUORLE_TEST_PLANTED_LIBRARY;
inline const std::filesystem::path kShippedHelpFile = QUORLE_TEST_HELP_FILE;

// A fresh directory, removed again with the object.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quorle-msg-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Works in another directory for the life of the object.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace quorle::testing
