#pragma once
// The error-message library (libquorle-messages.so), asked for the message
// line of a failure report. It is loaded only while a failure is reported and
// released right after, and only ever by a full path: the places are worked
// out from where this program's own executable lies (/proc/self/exe), never
// left to the library search path or the current directory, so that a file
// of the same name planted beside a question set cannot run code.
//
// The library offers, with C linkage,
//   int lookupErrorMessage(void* handle, int number, char* buffer, size_t size)
// which puts a terminated CP932 text into the buffer and returns non-zero, or
// returns 0 when it has no text for the number; and, where it knows the
// causes of failures and can name the file concerned,
//   int lookupErrorMessageAbout(void* handle, int number, int cause,
//                               const char* subject, size_t subjectSize,
//                               char* buffer, size_t size)
// which does the same for a failure's cause (FailureCause) and subject (the
// name concerned, CP932, not terminated). A library without the second
// function is asked the first.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_state.h"

namespace quorle {

// The running program's executable, resolved (readlink /proc/self/exe), or
// nothing when it cannot be told.
std::optional<std::filesystem::path> executablePath();
// The same as text: nothing of std::filesystem runs (for the start, which
// works out the places of the program's files only when they are needed).
std::optional<std::string> executableFile();

// The executable is one the build made and runs in the build tree: it lies
// in a folder of the build tree whose path the build compiled in. A copy
// installed elsewhere (cmake --install copies the same binary) is not.
bool isInBuildTree(const std::filesystem::path& exe);

// Where a file that comes with the program lies, for an executable at `exe`:
// the installed layout (`installedDir` taken from the executable's folder,
// e.g. "../lib/quorle"), and only for a program in the build tree
// (isInBuildTree) then the build tree's place (the messages/ folder of the
// build, beside the folder of the executable). Absolute and normalised.
std::vector<std::filesystem::path> companionFileCandidates(const std::filesystem::path& exe,
                                                           const std::filesystem::path& installedDir,
                                                           std::string_view fileName);

// Where a file of the program's own that lies in its library folder (the
// message library, the tools' program) is looked for, for an executable at
// `exe`: companionFileCandidates with the installed library folder.
std::vector<std::filesystem::path> libraryFileCandidates(const std::filesystem::path& exe,
                                                         std::string_view fileName);

class MessageLibrary final : public MessageSource {
 public:
  static constexpr std::string_view kFileName = "libquorle-messages.so";
  static constexpr std::string_view kFunctionName = "lookupErrorMessage";
  static constexpr std::string_view kDetailedFunctionName = "lookupErrorMessageAbout";

  // The library is looked for at these paths, in order; the first that loads
  // is used. Paths that are not absolute are never tried.
  explicit MessageLibrary(std::vector<std::filesystem::path> candidates);

  // The places for this program: companionFileCandidates of the executable.
  // No candidates at all when the executable cannot be told.
  static MessageLibrary forThisProgram();
  static std::vector<std::filesystem::path> candidatesFor(const std::filesystem::path& exe);

  const std::vector<std::filesystem::path>& candidates() const { return candidates_; }

  // Loads the library, asks it for the failure with a buffer of bufferSize
  // bytes (terminator included) and releases it. Nothing when no candidate
  // loads, the function is missing, or it has no (or an empty) text.
  std::optional<std::string> lookupErrorMessage(int number, FailureCause cause,
                                                std::string_view subject,
                                                std::size_t bufferSize) override;
  // A failure known by its number alone.
  std::optional<std::string> lookupErrorMessage(int number, std::size_t bufferSize) {
    return lookupErrorMessage(number, FailureCause::None, {}, bufferSize);
  }

 private:
  std::optional<std::string> lookup(int number, FailureCause cause, std::string_view subject,
                                    std::size_t bufferSize) const;

  std::vector<std::filesystem::path> candidates_;
};

}  // namespace quorle
