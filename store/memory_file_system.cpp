#include "store/memory_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quorle {
namespace {

// The store compares device and inode to see whether a name still holds the file it opened; here
// the inode number alone decides.
constexpr dev_t kDevice = 0x4D454D;  // one device for every file

int fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() = default;
MemoryFileSystem::~MemoryFileSystem() = default;

// Makes a fresh inode even when the path is held: descriptors on the old one keep its bytes, and
// the name shows a new inode number.
void MemoryFileSystem::put(const std::string& path, std::string bytes) {
  auto inode = std::make_shared<Inode>();
  inode->number = nextInode_++;
  inode->bytes = std::move(bytes);
  names_[path] = std::move(inode);
}

std::optional<std::string> MemoryFileSystem::get(const std::string& path) const {
  const auto it = names_.find(path);
  if (it == names_.end()) return std::nullopt;
  return it->second->bytes;
}

// Names under a directory sort together from its prefix on, so one lookup is enough. With "d.txt"
// and "d/a" held, "d" looks for "d/" and meets "d/a"; "d.t" looks for "d.t/" and meets "d.txt",
// which does not match.
bool MemoryFileSystem::isDirectory(const std::string& path) const {
  if (path == "." || path == "/" || (!path.empty() && path.back() == '/')) return true;
  const std::string prefix = path + "/";
  const auto it = names_.lower_bound(prefix);
  return it != names_.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// The pointer holds until that descriptor is closed; opening others does not move it.
MemoryFileSystem::Descriptor* MemoryFileSystem::descriptor(int fd) {
  const auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second;
}

// What is not set here, such as owner and times, reads as zero.
void MemoryFileSystem::describe(const Inode& inode, struct stat* info) {
  std::memset(info, 0, sizeof *info);
  info->st_dev = kDevice;
  info->st_ino = inode.number;
  info->st_mode = S_IFREG | inode.mode;
  info->st_nlink = 1;
  info->st_size = static_cast<off_t>(inode.bytes.size());
}

int MemoryFileSystem::open(const std::string& path, int flags, mode_t mode) {
  const int access = flags & O_ACCMODE;
  Descriptor d;
  d.writable = access == O_WRONLY || access == O_RDWR;
  const auto it = names_.find(path);
  // A file held under the path comes first; only then is it tried as a directory.
  if (it == names_.end() && isDirectory(path)) {
    if (d.writable) return fail(EISDIR);
    // The inode stays null, so members that use it must test for a directory first.
    d.directory = true;
  } else if (it == names_.end()) {
    if ((flags & O_CREAT) == 0) return fail(ENOENT);
    put(path, {});
    names_[path]->mode = mode & 07777;
    d.inode = names_[path];
  } else {
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0) return fail(EEXIST);
    if ((flags & O_DIRECTORY) != 0) return fail(ENOTDIR);
    d.inode = it->second;
    // Clears the shared inode, so other descriptors and links see the file empty too.
    if ((flags & O_TRUNC) != 0 && d.writable) d.inode->bytes.clear();
  }
  // Numbers are not reused, so a closed descriptor gives EBADF instead of reaching a later file.
  const int fd = nextFd_++;
  open_[fd] = std::move(d);
  return fd;
}

int MemoryFileSystem::close(int fd) { return open_.erase(fd) == 1 ? 0 : fail(EBADF); }

ssize_t MemoryFileSystem::pread(int fd, void* buffer, std::size_t count, off_t offset) {
  Descriptor* d = descriptor(fd);
  if (!d) return fail(EBADF);
  if (d->directory) return fail(EISDIR);
  if (offset < 0) return fail(EINVAL);
  const std::string& bytes = d->inode->bytes;
  const auto at = static_cast<std::size_t>(offset);
  if (at >= bytes.size()) return 0;
  // Short at the end of the file: of 10 bytes, offset 8 and count 5 give 2.
  const std::size_t n = std::min(count, bytes.size() - at);
  std::memcpy(buffer, bytes.data() + at, n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryFileSystem::pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
  Descriptor* d = descriptor(fd);
  if (!d) return fail(EBADF);
  if (d->directory || !d->writable) return fail(EBADF);
  if (offset < 0) return fail(EINVAL);
  std::string& bytes = d->inode->bytes;
  const auto at = static_cast<std::size_t>(offset);
  // A gap is filled with 00 bytes: 2 bytes written at offset 5 of a 3-byte file make it 7 long,
  // with bytes 3 and 4 zero.
  if (bytes.size() < at + count) bytes.resize(at + count);
  std::memcpy(bytes.data() + at, buffer, count);
  return static_cast<ssize_t>(count);
}

int MemoryFileSystem::fstat(int fd, struct stat* info) {
  Descriptor* d = descriptor(fd);
  if (!d) return fail(EBADF);
  // A directory shows inode 0, which no file has, as file numbers start at 1.
  if (d->directory) {
    std::memset(info, 0, sizeof *info);
    info->st_dev = kDevice;
    info->st_mode = S_IFDIR | 0755;
    return 0;
  }
  describe(*d->inode, info);
  return 0;
}

int MemoryFileSystem::stat(const std::string& path, struct stat* info) {
  const auto it = names_.find(path);
  if (it != names_.end()) {
    describe(*it->second, info);
    return 0;
  }
  if (!isDirectory(path)) return fail(ENOENT);
  std::memset(info, 0, sizeof *info);
  info->st_dev = kDevice;
  info->st_mode = S_IFDIR | 0755;
  return 0;
}

// Nothing waits to be flushed; directory descriptors are accepted too.
int MemoryFileSystem::fsync(int fd) { return descriptor(fd) ? 0 : fail(EBADF); }

int MemoryFileSystem::syncfs(int fd) { return descriptor(fd) ? 0 : fail(EBADF); }

int MemoryFileSystem::syncFileRange(int fd, off_t, off_t, unsigned int) {
  return descriptor(fd) ? 0 : fail(EBADF);
}

int MemoryFileSystem::lstat(const std::string& path, struct stat* info) {
  return stat(path, info);
}

int MemoryFileSystem::fcntl(int fd, int command, struct flock* lock) {
  if (!descriptor(fd)) return fail(EBADF);
  // F_UNLCK is how fcntl answers that nothing stands in the way of the lock asked about.
  if (command == F_OFD_GETLK) lock->l_type = F_UNLCK;
  return 0;
}

int MemoryFileSystem::fchmod(int fd, mode_t mode) {
  Descriptor* d = descriptor(fd);
  if (!d) return fail(EBADF);
  // On a directory the call succeeds and changes nothing.
  if (d->inode) d->inode->mode = mode & 07777;
  return 0;
}

int MemoryFileSystem::fchown(int fd, uid_t, gid_t) { return descriptor(fd) ? 0 : fail(EBADF); }

int MemoryFileSystem::inodeFlags(int fd, int*) { return descriptor(fd) ? fail(ENOTTY) : fail(EBADF); }

// The mode asked for plays no part; existence decides.
int MemoryFileSystem::access(const std::string& path, int) {
  return names_.count(path) != 0 || isDirectory(path) ? 0 : fail(ENOENT);
}

int MemoryFileSystem::rename(const std::string& from, const std::string& to) {
  const auto it = names_.find(from);
  if (it == names_.end()) return fail(ENOENT);
  if (from == to) return 0;
  // Copied before the erase, which drops the map's own reference. The inode number moves with the
  // file, which is how a finished rename can be recognised later.
  auto inode = it->second;
  names_.erase(it);
  names_[to] = std::move(inode);
  return 0;
}

int MemoryFileSystem::exchange(const std::string& a, const std::string& b) {
  const auto first = names_.find(a);
  const auto second = names_.find(b);
  if (first == names_.end() || second == names_.end()) return fail(ENOENT);
  // The inodes change places, not their bytes, so open descriptors stay with their files.
  std::swap(first->second, second->second);
  return 0;
}

int MemoryFileSystem::link(const std::string& from, const std::string& to) {
  const auto it = names_.find(from);
  if (it == names_.end()) return fail(ENOENT);
  if (names_.count(to) != 0) return fail(EEXIST);
  // Both names share one inode: a write through either shows under both.
  names_[to] = it->second;
  return 0;
}

int MemoryFileSystem::unlink(const std::string& path) {
  return names_.erase(path) == 1 ? 0 : fail(ENOENT);
}

std::optional<std::string> MemoryFileSystem::realpath(const std::string& path) {
  if (names_.count(path) == 0 && !isDirectory(path)) {
    errno = ENOENT;
    return std::nullopt;
  }
  // Nothing is normalised: "a/b" becomes "/memory/a/b", and an absolute path comes back as it is.
  if (!path.empty() && path.front() == '/') return path;
  return "/memory/" + path;
}

std::optional<std::vector<std::string>> MemoryFileSystem::listDirectory(const std::string& path) {
  if (!isDirectory(path)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  // "." holds the names without a directory part; "d" and "d/" those under d/.
  std::string prefix = path == "." ? std::string() : path;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  std::vector<std::string> names;
  for (const auto& [name, inode] : names_) {
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    // Only files directly inside are listed: for "d", the held "d/a" gives "a", while "d/e/f"
    // leaves "e/f" and is passed over.
    const std::string rest = name.substr(prefix.size());
    if (!rest.empty() && rest.find('/') == std::string::npos) names.push_back(rest);
  }
  return names;
}

uid_t MemoryFileSystem::effectiveUid() { return ::geteuid(); }

// Fixed, so the process's own umask has no influence.
mode_t MemoryFileSystem::fileCreationMask() { return 022; }

// A counter padded to six digits, so runs repeat: 7 gives "000007". The min keeps the padding from
// wrapping below zero once the number is longer than six digits.
std::string MemoryFileSystem::randomSuffix() {
  std::string suffix = std::to_string(suffixes_++);
  return std::string(6 - std::min<std::size_t>(6, suffix.size()), '0') + suffix;
}

}  // namespace quorle
