#include "store/file_calls.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <optional>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/file_locks.h"

namespace quorle {

int openFile(FileSystem& fs, const std::string& path, int flags, mode_t mode) {
  return retryOnSignal([&] { return fs.open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

int writeAllAt(FileSystem& fs, int fd, const char* bytes, std::size_t count,
               std::int64_t& offset) {
  while (count > 0) {
    const ssize_t n =
        retryOnSignal([&] { return fs.pwrite(fd, bytes, count, static_cast<off_t>(offset)); });
    if (n < 0) return errorNumberFor(errno, FileAction::Write);
    // Without this return the loop would never end, as count would not fall.
    if (n == 0) return kErrorDiskFull;
    // A short write moves all three together: of 10 bytes at offset 100, a write that takes 4
    // leaves 6 to go at 104.
    bytes += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

ssize_t readAllAt(FileSystem& fs, int fd, char* buffer, std::size_t count, off_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = retryOnSignal([&] {
      return fs.pread(fd, buffer + got, count - got, offset + static_cast<off_t>(got));
    });
    // The bytes read before the failure are not reported; the caller sees only -1.
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

void closeAndRemoveQuietly(FileSystem& fs, int fd, const std::string& path) {
  const int saved = errno;
  if (fd >= 0) fs.close(fd);
  if (!path.empty()) fs.unlink(path);
  errno = saved;
}

std::pair<std::string, std::string> splitName(const std::string& name) {
  // The slash stays with the directory: "a/b" gives "a/" and "b", and "/b" gives "/" and "b", so
  // the root is not mistaken for an absent directory part.
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {std::string(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

std::string directoryPath(const std::string& part) {
  return part.empty() ? std::string(".") : part;
}

std::string directoryOf(const std::string& name) { return directoryPath(splitName(name).first); }

std::string resolvePath(FileSystem& fs, const std::string& name, FileAction action,
                        std::string_view subject) {
  std::optional<std::string> full = fs.realpath(name);
  if (!full) raiseError(errorNumberFor(errno, action), subject);
  return std::move(*full);
}

int flushDirectory(FileSystem& fs, const std::string& dir, int inFolder) {
  const int fd = openFile(fs, dir, O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0 && errno == EACCES && inFolder >= 0) {
    if (retryOnSignal([&] { return fs.syncfs(inFolder); }) != 0)
      return errorNumberFor(errno, FileAction::Write);
    return 0;
  }
  if (fd < 0) return errorNumberFor(errno, FileAction::Write);
  int error = 0;
  // EINVAL: a file system that cannot flush a directory (nothing to do).
  if (retryOnSignal([&] { return fs.fsync(fd); }) != 0 && errno != EINVAL)
    error = errorNumberFor(errno, FileAction::Write);
  closeAndRemoveQuietly(fs, fd);
  return error;
}

void checkFreeForRemoval(FileSystem& fs, const std::string& name, const struct stat& info,
                         bool readersCount, std::string_view subject) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
  const int opened = openFile(fs, name, O_RDONLY | O_NONBLOCK, 0);
  if (opened < 0) {
    if (errno == EACCES) return;
    raiseError(errorNumberFor(errno, FileAction::Remove), subject);
  }
  PendingDescriptor fd(fs, opened);
  struct stat now;
  // Replaced meanwhile by another program: it is not free.
  if (fs.fstat(fd.fd(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    raiseError(kErrorAccessDenied, subject);
  checkOpenFileFreeForRemoval(fs, fd.fd(), readersCount, subject);
  fd.close();
}

void checkOpenFileFreeForRemoval(FileSystem& fs, int fd, bool readersCount,
                                 std::string_view subject) {
  for (const LockByte byte : {LockByte::Appender, LockByte::Reader}) {
    if (byte == LockByte::Reader && !readersCount) continue;
    // An appender is told by its exclusive lock alone (a shared lock on
    // that byte is a reader's, or anyone's); a reader by any.
    const int held = lockHeldElsewhere(fs, fd, byte, byte == LockByte::Appender ? F_RDLCK : F_WRLCK);
    if (held < 0) raiseError(errorNumberFor(errno, FileAction::Remove), subject);
    if (held == 1) raiseError(kErrorAccessDenied, subject, FailureCause::SetOpenElsewhere);
  }
  // Immutable and append-only files cannot be replaced, even by root.
  int flags = 0;
  if (fs.inodeFlags(fd, &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
    raiseError(kErrorAccessDenied, subject);
}

}  // namespace quorle
