#include "store/file_calls.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>

#include <optional>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {

int openFile(FileSystem& fs, const std::string& path, int flags, mode_t mode) {
  return retryOnSignal([&] { return fs.open(path, flags | O_CLOEXEC | O_NOCTTY, mode); });
}

void closeAndRemoveQuietly(FileSystem& fs, int fd, const std::string& path) {
  const int saved = errno;
  if (fd >= 0) fs.close(fd);
  if (!path.empty()) fs.unlink(path);
  errno = saved;
}

std::pair<std::string, std::string> splitName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {std::string(), name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

std::string directoryOf(const std::string& name) {
  std::string dir = splitName(name).first;
  return dir.empty() ? std::string(".") : dir;
}

std::string resolvePath(FileSystem& fs, const std::string& name, FileAction action) {
  std::optional<std::string> full = fs.realpath(name);
  if (!full) raiseError(errorNumberFor(errno, action));
  return std::move(*full);
}

int lockForRemoval(FileSystem& fs, const std::string& name, const struct stat& info) {
  const int opened = openFile(fs, name, O_RDONLY | O_NONBLOCK, 0);
  if (opened < 0) {
    if (errno == EACCES) return -1;
    raiseError(errorNumberFor(errno, FileAction::Remove));
  }
  PendingDescriptor fd(fs, opened);
  struct stat now;
  // Replaced meanwhile by another program: it is not free.
  if (fs.fstat(fd.fd(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    raiseError(kErrorAccessDenied);
  if (retryOnSignal([&] { return fs.flock(fd.fd(), LOCK_EX | LOCK_NB); }) != 0 &&
      !locksUnsupported(errno))
    raiseError(errorNumberFor(errno, FileAction::Remove));
  // Immutable and append-only files cannot be replaced, even by root.
  int flags = 0;
  if (fs.inodeFlags(fd.fd(), &flags) == 0 && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
    raiseError(kErrorAccessDenied);
  return fd.release();
}

}  // namespace quorle
