#include "runtime/message_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <memory>

// The installed library's folder, seen from the folder of the executable; the
// build sets it from its install directories.
// The build tree (its real path), where the build's own programs lie in
// the folders app/ and messages/; the build sets it. Empty: no build tree.
#ifndef QUORLE_BUILD_TREE
#define QUORLE_BUILD_TREE ""
#endif
#ifndef QUORLE_LIBDIR_FROM_BINDIR
#define QUORLE_LIBDIR_FROM_BINDIR "../lib/quorle"
#endif

namespace quorle {
namespace {

using LookupFunction = int (*)(void*, int, char*, std::size_t);
using DetailedLookupFunction = int (*)(void*, int, int, const char*, std::size_t, char*,
                                       std::size_t);

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

LibraryHandle loadFirst(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    // A name without a slash would go through the library search path, and a
    // relative one through the current directory: only full paths are tried.
    if (!path.is_absolute()) continue;
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return LibraryHandle(handle);
    dlerror();  // a missing library is no error: forget why
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> executableFile() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      if (buffer.empty() || buffer.front() != '/') return std::nullopt;  // not absolute
      return buffer;
    }
    if (buffer.size() >= 65536) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::filesystem::path> executablePath() {
  std::optional<std::string> file = executableFile();
  if (!file) return std::nullopt;
  return std::filesystem::path(*file);
}

bool isInBuildTree(const std::filesystem::path& exe) {
  const std::string_view tree = QUORLE_BUILD_TREE;
  if (tree.empty() || !exe.is_absolute()) return false;
  // The folder of the build's programs is a folder of the build tree itself
  // (app/, messages/).
  return exe.lexically_normal().parent_path().parent_path() ==
         std::filesystem::path(tree).lexically_normal();
}

std::vector<std::filesystem::path> companionFileCandidates(const std::filesystem::path& exe,
                                                           const std::filesystem::path& installedDir,
                                                           std::string_view fileName) {
  if (!exe.is_absolute() || !exe.has_parent_path()) return {};
  std::filesystem::path dir = exe.parent_path();
  std::vector<std::filesystem::path> out;
  out.push_back((dir / installedDir / fileName).lexically_normal());
  // The build tree's place only for a program that runs where the build
  // made it: an installed copy of the same binary lies elsewhere, and looks
  // only where it was installed.
  if (isInBuildTree(exe)) out.push_back((dir / ".." / "messages" / fileName).lexically_normal());
  return out;
}

MessageLibrary::MessageLibrary(std::vector<std::filesystem::path> candidates)
    : candidates_(std::move(candidates)) {}

std::vector<std::filesystem::path> libraryFileCandidates(const std::filesystem::path& exe,
                                                         std::string_view fileName) {
  return companionFileCandidates(exe, QUORLE_LIBDIR_FROM_BINDIR, fileName);
}

std::vector<std::filesystem::path> MessageLibrary::candidatesFor(const std::filesystem::path& exe) {
  return libraryFileCandidates(exe, kFileName);
}

MessageLibrary MessageLibrary::forThisProgram() {
  auto exe = executablePath();
  return MessageLibrary(exe ? candidatesFor(*exe) : std::vector<std::filesystem::path>{});
}

std::optional<std::string> MessageLibrary::lookupErrorMessage(int number, FailureCause cause,
                                                              std::string_view subject,
                                                              std::size_t bufferSize) {
  // The report may be the one of error 7: a buffer that cannot be had leaves
  // out the message line like any other missing piece.
  try {
    return lookup(number, cause, subject, bufferSize);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> MessageLibrary::lookup(int number, FailureCause cause,
                                                  std::string_view subject,
                                                  std::size_t bufferSize) const {
  if (bufferSize == 0) return std::nullopt;
  LibraryHandle library = loadFirst(candidates_);
  if (!library) return std::nullopt;
  auto find = [&](std::string_view name) {
    void* symbol = dlsym(library.get(), std::string(name).c_str());
    if (symbol == nullptr) dlerror();
    return symbol;
  };
  std::string buffer(bufferSize, '\0');
  int found = 0;
  const bool detailed = cause != FailureCause::None || !subject.empty();
  if (void* symbol = detailed ? find(kDetailedFunctionName) : nullptr) {
    found = reinterpret_cast<DetailedLookupFunction>(symbol)(
        library.get(), number, static_cast<int>(cause), subject.data(), subject.size(),
        buffer.data(), bufferSize);
  } else if (void* plain = find(kFunctionName)) {
    found = reinterpret_cast<LookupFunction>(plain)(library.get(), number, buffer.data(),
                                                    bufferSize);
  }
  if (found == 0) return std::nullopt;
  // Whatever the library did, the text ends at the first NUL and never runs
  // past bufferSize - 1 bytes.
  buffer.resize(strnlen(buffer.data(), bufferSize - 1));
  if (buffer.empty()) return std::nullopt;
  return buffer;
}

}  // namespace quorle
