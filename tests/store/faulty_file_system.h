#pragma once
// A file system for tests: the real one, with chosen calls made to fail
// (the N-th write with ENOSPC, every swap with EINVAL ...) and a hook run
// before every call (to note the step it came from, to stop the process, or
// to throw as a closed window would). What the process is (its effective
// uid, its umask) and the random part of temporary names can be made up,
// and the sleeps of a wait for a lock counted instead of slept; those four
// are no calls that fail and are not counted. Flushing to disk can be left
// out (it matters for a power loss, not for a killed process).

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace quorle::test {

enum class Op {
  Open, Close, Pread, Pwrite, Fstat, Stat, Lstat, Fsync, Fcntl, Fchmod, Fchown, InodeFlags,
  Access, Rename, Exchange, Link, Unlink, Realpath, ListDirectory, SyncFileRange, Syncfs,
};

inline const char* opName(Op op) {
  static const char* const names[] = {
      "open",   "close",  "pread",  "pwrite",   "fstat", "stat",   "lstat",
      "fsync",  "fcntl",  "fchmod", "fchown",   "ioctl", "access", "rename",
      "exchange", "link", "unlink", "realpath", "listdir", "sync_file_range",
      "syncfs"};
  return names[static_cast<int>(op)];
}

class FaultyFileSystem : public FileSystem {
 public:
  // The n-th call of op from now on (1 = the next one) fails with err.
  void failNth(Op op, int n, int err) { nth_[op].push_back({calls_[op] + n, err}); }
  // Every call of op fails with err.
  void failAll(Op op, int err) { all_[op] = err; }
  // The call with this number among all calls (counted from 1 since the
  // last resetCount) fails with err.
  void failCall(int index, int err) { byIndex_[index] = err; }
  // pwrite writes at most this many bytes per call (a short write).
  void limitWrites(std::size_t bytes) { writeLimit_ = bytes; }
  void clearFaults() {
    nth_.clear();
    all_.clear();
    byIndex_.clear();
    writeLimit_ = 0;
  }
  void resetCount() { total_ = 0; }

  // The effective uid and the umask the store is told, instead of the
  // process's own.
  void fakeUid(uid_t uid) { uid_ = uid; }
  void fakeUmask(mode_t mask) { umask_ = mask; }
  // The random suffixes handed out next, in turn; then random ones again.
  void nextSuffixes(std::vector<std::string> suffixes) {
    suffixes_.assign(suffixes.begin(), suffixes.end());
  }
  int totalCalls() const { return total_; }
  // fsync, sync_file_range and syncfs do nothing (and succeed) unless made to fail.
  void skipFlushes() { skipFlushes_ = true; }
  // The sleeps are not slept, only added up.
  void skipSleeps() { skipSleeps_ = true; }
  int sleptMilliseconds() const { return slept_; }

  // Run before every call with its op and its number among all calls.
  std::function<void(Op, int)> before;

  int open(const std::string& path, int flags, mode_t mode) override {
    if (enter(Op::Open)) return -1;
    return real().open(path, flags, mode);
  }
  int close(int fd) override {
    if (enter(Op::Close)) {
      real().close(fd);  // the descriptor goes whatever close says
      return -1;
    }
    return real().close(fd);
  }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    if (enter(Op::Pread)) return -1;
    return real().pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    if (enter(Op::Pwrite)) return -1;
    if (writeLimit_ && count > writeLimit_) count = writeLimit_;
    return real().pwrite(fd, buffer, count, offset);
  }
  int fstat(int fd, struct stat* info) override {
    if (enter(Op::Fstat)) return -1;
    return real().fstat(fd, info);
  }
  int stat(const std::string& path, struct stat* info) override {
    if (enter(Op::Stat)) return -1;
    return real().stat(path, info);
  }
  int lstat(const std::string& path, struct stat* info) override {
    if (enter(Op::Lstat)) return -1;
    return real().lstat(path, info);
  }
  int fsync(int fd) override {
    if (enter(Op::Fsync)) return -1;
    return skipFlushes_ ? 0 : real().fsync(fd);
  }
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override {
    if (enter(Op::SyncFileRange)) return -1;
    return skipFlushes_ ? 0 : real().syncFileRange(fd, offset, count, flags);
  }
  int syncfs(int fd) override {
    if (enter(Op::Syncfs)) return -1;
    return skipFlushes_ ? 0 : real().syncfs(fd);
  }
  int fcntl(int fd, int command, struct flock* lock) override {
    if (enter(Op::Fcntl)) return -1;
    return real().fcntl(fd, command, lock);
  }
  int fchmod(int fd, mode_t mode) override {
    if (enter(Op::Fchmod)) return -1;
    return real().fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    if (enter(Op::Fchown)) return -1;
    return real().fchown(fd, owner, group);
  }
  int inodeFlags(int fd, int* flags) override {
    if (enter(Op::InodeFlags)) return -1;
    return real().inodeFlags(fd, flags);
  }
  int access(const std::string& path, int mode) override {
    if (enter(Op::Access)) return -1;
    return real().access(path, mode);
  }
  int rename(const std::string& from, const std::string& to) override {
    if (enter(Op::Rename)) return -1;
    return real().rename(from, to);
  }
  int exchange(const std::string& a, const std::string& b) override {
    if (enter(Op::Exchange)) return -1;
    return real().exchange(a, b);
  }
  int link(const std::string& from, const std::string& to) override {
    if (enter(Op::Link)) return -1;
    return real().link(from, to);
  }
  int unlink(const std::string& path) override {
    if (enter(Op::Unlink)) return -1;
    return real().unlink(path);
  }
  std::optional<std::string> realpath(const std::string& path) override {
    if (enter(Op::Realpath)) return std::nullopt;
    return real().realpath(path);
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override {
    if (enter(Op::ListDirectory)) return std::nullopt;
    return real().listDirectory(path);
  }
  uid_t effectiveUid() override { return uid_.value_or(real().effectiveUid()); }
  mode_t fileCreationMask() override { return umask_.value_or(real().fileCreationMask()); }
  std::string randomSuffix() override {
    if (suffixes_.empty()) return real().randomSuffix();
    std::string next = suffixes_.front();
    suffixes_.pop_front();
    return next;
  }
  void sleepMilliseconds(int milliseconds) override {
    slept_ += milliseconds;
    if (!skipSleeps_) real().sleepMilliseconds(milliseconds);
  }

 private:
  static FileSystem& real() { return realFileSystem(); }

  // Counts the call; true (errno set) when it is to fail.
  bool enter(Op op) {
    const int index = ++total_;
    const int count = ++calls_[op];
    if (before) before(op, index);
    // The most particular fault wins.
    int err = 0;
    if (auto it = all_.find(op); it != all_.end()) err = it->second;
    for (const auto& [n, e] : nth_[op])
      if (n == count) err = e;
    if (auto it = byIndex_.find(index); it != byIndex_.end()) err = it->second;
    if (err) errno = err;
    return err != 0;
  }

  struct Nth {
    int count;
    int err;
  };
  std::map<Op, int> calls_;
  std::map<Op, std::vector<Nth>> nth_;
  std::map<Op, int> all_;
  std::map<int, int> byIndex_;
  std::size_t writeLimit_ = 0;
  int total_ = 0;
  std::optional<uid_t> uid_;
  std::optional<mode_t> umask_;
  std::deque<std::string> suffixes_;
  bool skipFlushes_ = false;
  bool skipSleeps_ = false;
  int slept_ = 0;
};

}  // namespace quorle::test
