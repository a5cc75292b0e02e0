#pragma once
// The narrow seam between the question-set files and the operating system.
// Every call the store makes on the file system goes through one of these
// members, so a test can make any of them fail (the N-th write with ENOSPC,
// a rename with EIO) or stop the process between two of them.
//
// Each member behaves as the system call of the same name: -1 (nullopt for
// realpath and listDirectory) with errno set on failure. Paths are byte
// strings handed to the kernel as they are (CP932 names included); they
// never hold a 00 byte. The last four never fail: what the process is, a
// source of fresh names, and a short sleep.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quorle {

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual int close(int fd) = 0;
  virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual int fstat(int fd, struct stat* info) = 0;
  virtual int stat(const std::string& path, struct stat* info) = 0;
  virtual int lstat(const std::string& path, struct stat* info) = 0;
  virtual int fsync(int fd) = 0;
  // sync_file_range: with SYNC_FILE_RANGE_WRITE, starts writing the file's
  // dirty pages to disk and returns without waiting, so that the writing of
  // several files overlaps before each one's fsync waits for it.
  virtual int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) = 0;
  // syncfs: everything of the file system the descriptor's file is on
  // flushed to disk, its directories' entries included (where a directory
  // cannot be opened to flush it alone).
  virtual int syncfs(int fd) = 0;
  // fcntl with one of the lock commands of open file descriptions
  // (F_OFD_SETLK, F_OFD_GETLK).
  virtual int fcntl(int fd, int command, struct flock* lock) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fchown(int fd, uid_t owner, gid_t group) = 0;
  // The inode flags (FS_IOC_GETFLAGS); ENOTTY where the file system has none.
  virtual int inodeFlags(int fd, int* flags) = 0;
  // faccessat with AT_EACCESS: the effective ids decide.
  virtual int access(const std::string& path, int mode) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // Swaps the two names in one step (renameat2 with RENAME_EXCHANGE); fails
  // with EINVAL, ENOSYS or EOPNOTSUPP where the kernel or file system lacks it.
  virtual int exchange(const std::string& a, const std::string& b) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual std::optional<std::string> realpath(const std::string& path) = 0;
  // The names in the directory, "." and ".." left out (opendir, readdir).
  virtual std::optional<std::vector<std::string>> listDirectory(const std::string& path) = 0;

  // geteuid: the id that decides what the process may do with a file.
  virtual uid_t effectiveUid() = 0;
  // The umask, left as it is.
  virtual mode_t fileCreationMask() = 0;
  // Six letters and digits, picked afresh at each call: the unique part of
  // a temporary name. Unlikely to be taken, not unguessable: a name that is
  // taken is tried again with another.
  virtual std::string randomSuffix() = 0;
  // Sleeps this long: the step of a reader's bounded wait for saves to let
  // it read a set whole.
  virtual void sleepMilliseconds(int milliseconds) = 0;
};

// The operating system's own file system (one per process, stateless).
FileSystem& realFileSystem();

}  // namespace quorle
