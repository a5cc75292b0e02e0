#include "store/file_system.h"

#include <dirent.h>
#include <pthread.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>

namespace quorle {
namespace {

// The source of the temporary names' random parts: seeded once from the
// system's randomness (and again in a child after fork, which would go on
// with its parent's numbers), then stepped (splitmix64).
std::uint64_t randomState = 0;
bool randomSeeded = false;

void seedRandom() {
  std::random_device device;
  // Each draw from the device supplies 32 bits: the first fills the upper half of the state, the
  // second the lower.
  randomState = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  randomSeeded = true;
}

// Seeds on first use. The fork handler only clears the flag in the child, so the child draws a new
// seed at its next call and does not repeat its parent's suffixes.
std::uint64_t nextRandom() {
  if (!randomSeeded) {
    seedRandom();
    ::pthread_atfork(nullptr, nullptr, [] { randomSeeded = false; });
  }
  // The state advances by a fixed odd step, wrapping at 2^64, and the shifts and multiplications
  // below scramble a copy of it. The state itself stays unscrambled.
  std::uint64_t z = (randomState += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

class RealFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    return ::open(path.c_str(), flags, mode);
  }
  int close(int fd) override { return ::close(fd); }
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
    return ::pread(fd, buffer, count, offset);
  }
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return ::pwrite(fd, buffer, count, offset);
  }
  int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
  int stat(const std::string& path, struct stat* info) override {
    return ::stat(path.c_str(), info);
  }
  int lstat(const std::string& path, struct stat* info) override {
    return ::lstat(path.c_str(), info);
  }
  int fsync(int fd) override { return ::fsync(fd); }
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override {
    return ::sync_file_range(fd, offset, count, flags);
  }
  int syncfs(int fd) override { return ::syncfs(fd); }
  int fcntl(int fd, int command, struct flock* lock) override {
    return ::fcntl(fd, command, lock);
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fchown(int fd, uid_t owner, gid_t group) override { return ::fchown(fd, owner, group); }
  int inodeFlags(int fd, int* flags) override { return ::ioctl(fd, FS_IOC_GETFLAGS, flags); }
  int access(const std::string& path, int mode) override {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
  }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int exchange(const std::string& a, const std::string& b) override {
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str());
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()); }
  std::optional<std::string> realpath(const std::string& path) override {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override {
    struct Closer {
      void operator()(DIR* d) const { ::closedir(d); }
    };
    std::unique_ptr<DIR, Closer> dir(::opendir(path.c_str()));
    if (!dir) return std::nullopt;
    std::vector<std::string> names;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir.get());
      if (!entry) break;
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      names.emplace_back(entry->d_name);
    }
    if (errno != 0) return std::nullopt;
    return names;
  }
  uid_t effectiveUid() override { return ::geteuid(); }
  mode_t fileCreationMask() override {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
  }
  std::string randomSuffix() override {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t kCount = sizeof kLetters - 1;
    std::uint64_t bits = nextRandom();  // 64 bits: six letters take under 36
    std::string suffix(6, 'x');
    for (char& c : suffix) {
      c = kLetters[bits % kCount];
      bits /= kCount;
    }
    return suffix;
  }
  void sleepMilliseconds(int milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

FileSystem& realFileSystem() {
  // Built on the first call and kept until the program exits, so callers may hold the reference.
  static RealFileSystem fs;
  return fs;
}

}  // namespace quorle
