#include "store/file_locks.h"

#include <cerrno>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/file_calls.h"
#include "store/file_system.h"

namespace quorle {
namespace {

// 2^62: no file comes near it, and it stays clear of the top of the range,
// where some programs lock "everything from here on".
constexpr off_t kFirstLockByte = off_t{1} << 62;

struct flock lockOf(LockByte byte, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  // Editor is at 2^62, Appender at 2^62 + 1 and Reader at 2^62 + 2; reordering LockByte would move
  // the bytes and break agreement with running programs that use the old order.
  lock.l_start = kFirstLockByte + static_cast<off_t>(byte);
  lock.l_len = 1;
  lock.l_pid = 0;  // required for locks of open file descriptions
  return lock;
}

// POSIX lets fcntl report a conflicting lock with either errno.
bool inTheWay(int err) { return err == EAGAIN || err == EACCES; }

}  // namespace

int takeLock(FileSystem& fs, int fd, LockByte byte, short type, bool* kept) {
  if (kept) *kept = false;
  struct flock lock = lockOf(byte, type);
  if (retryOnSignal([&] { return fs.fcntl(fd, F_OFD_SETLK, &lock); }) == 0) {
    if (kept) *kept = true;
    return 0;
  }
  const int err = errno;
  if (inTheWay(err)) return EAGAIN;
  if (locksUnsupported(err)) return 0;
  return err;
}

int takeWriteLock(FileSystem& fs, int fd, LockByte byte, bool* kept) {
  // Asked twice: the readers' locks in the way may have gone meanwhile.
  for (int round = 0; round < 2; ++round) {
    const int err = takeLock(fs, fd, byte, F_WRLCK, kept);
    if (err != EAGAIN) return err;
    // An exclusive lock meets every lock; a shared one only exclusive ones.
    const int held = lockHeldElsewhere(fs, fd, byte, F_RDLCK);
    if (held < 0) return errno;
    if (held == 1) return EAGAIN;
  }
  return kOnlySharedLocksInTheWay;
}

int lockHeldElsewhere(FileSystem& fs, int fd, LockByte byte, short type) {
  struct flock lock = lockOf(byte, type);
  if (retryOnSignal([&] { return fs.fcntl(fd, F_OFD_GETLK, &lock); }) != 0)
    return locksUnsupported(errno) ? 0 : -1;
  // F_OFD_GETLK overwrites the structure: F_UNLCK if nothing conflicts, otherwise the lock found.
  return lock.l_type == F_UNLCK ? 0 : 1;
}

void raiseLockRefusal(int err, FileAction action, std::string_view subject) {
  if (err == EAGAIN) raiseError(kErrorAccessDenied, subject, FailureCause::SetOpenElsewhere);
  if (err != 0 && err != kOnlySharedLocksInTheWay) raiseError(errorNumberFor(err, action), subject);
}

void releaseLock(FileSystem& fs, int fd, LockByte byte) {
  const int saved = errno;
  struct flock lock = lockOf(byte, F_UNLCK);
  retryOnSignal([&] { return fs.fcntl(fd, F_OFD_SETLK, &lock); });
  errno = saved;
}

}  // namespace quorle
