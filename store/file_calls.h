#pragma once
// What the parts of the store (the file-number operations, the set held
// open, the family's replacement) do around the calls of the file-system
// seam: a call retried when a signal interrupts it, all the bytes written or
// read at an offset, descriptors let go of quietly, names split into
// directory and file, directories flushed, and the locks a file must be free
// of before it is removed or replaced.

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "store/file_errors.h"
#include "store/file_system.h"

namespace quorle {

// Makes the call again for as long as it fails with EINTR.
template <typename Call>
auto retryOnSignal(Call&& call) -> decltype(call()) {
  decltype(call()) result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// open, with the descriptor kept from programs this one starts and from
// becoming the controlling terminal; retried on EINTR.
int openFile(FileSystem& fs, const std::string& path, int flags, mode_t mode);

// Writes all the bytes at the offset, which moves past what got in even
// when the rest fails: 0, or an error number (a write that takes nothing is
// a full disk). Retried on EINTR.
int writeAllAt(FileSystem& fs, int fd, const char* bytes, std::size_t count,
               std::int64_t& offset);

// Reads count bytes at the offset, fewer only where the file ends: how many,
// or -1 with errno set. Retried on EINTR.
ssize_t readAllAt(FileSystem& fs, int fd, char* buffer, std::size_t count, off_t offset);

// Closes the descriptor (none when negative) and then removes the file (none
// when the path is empty), whatever either answers, keeping errno as it was:
// the caller may be about to report it.
void closeAndRemoveQuietly(FileSystem& fs, int fd, const std::string& path = {});

// A descriptor not yet handed over: closed, and a new file under `remove`
// removed, when anything stops the caller before release() or close(). A
// path that goes on without it closes it with close(), not by leaving it to
// the destructor.
class PendingDescriptor {
 public:
  PendingDescriptor(FileSystem& fs, int fd, std::string remove = {})
      : fs_(fs), fd_(fd), remove_(std::move(remove)) {}
  ~PendingDescriptor() {
    if (fd_ >= 0) closeAndRemoveQuietly(fs_, fd_, remove_);
  }
  PendingDescriptor(const PendingDescriptor&) = delete;
  PendingDescriptor& operator=(const PendingDescriptor&) = delete;
  int fd() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  // Closes it now (nothing is removed).
  void close() {
    const int fd = release();
    if (fd >= 0) closeAndRemoveQuietly(fs_, fd);
  }

 private:
  FileSystem& fs_;
  int fd_;
  std::string remove_;
};

// The directory part of a name, its trailing "/" kept ("" for none), and
// the rest.
std::pair<std::string, std::string> splitName(const std::string& name);
// A directory part as splitName gives it, as a path to open: "." for none.
std::string directoryPath(const std::string& part);
// The directory part of the name as a path, "." for none.
std::string directoryOf(const std::string& name);

// The full path of the name (realpath); a refusal is raised as the action's
// error, with the subject.
std::string resolvePath(FileSystem& fs, const std::string& name, FileAction action,
                        std::string_view subject);

// Flushes the directory's entries to disk: 0, or the error number (a file
// system that cannot flush a directory has nothing to flush). A directory
// that may be written but not read (a drop box) cannot be opened: then its
// whole file system is flushed through inFolder, a descriptor of a file in
// it (none when negative: the refusal is the error).
int flushDirectory(FileSystem& fs, const std::string& dir, int inFolder = -1);

// Checks that no other quorle has the file open in the way of its removal
// or replacement (75 with the subject otherwise): for appending, and, when
// readersCount, for reading. info is what stat gave for the name. Files
// that cannot be opened to look (not readable by us) and file systems that
// keep no locks pass.
void checkFreeForRemoval(FileSystem& fs, const std::string& name, const struct stat& info,
                         bool readersCount, std::string_view subject);
// The same on a descriptor of the file, open already.
void checkOpenFileFreeForRemoval(FileSystem& fs, int fd, bool readersCount,
                                 std::string_view subject);

}  // namespace quorle
