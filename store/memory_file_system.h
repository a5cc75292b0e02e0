#pragma once
// A file system held in memory: the store's operations run over it exactly
// as over the real one, on files that are never on disk. A tool uses it to
// see what a load would make of a set's bytes (the bytes as they are, or
// the bytes it is about to write) without touching the set itself.
//
// Paths are taken as strings: "a/b" and "./a/b" are different files. Every
// directory exists and is writable; a path names a directory when it is
// "." or "/", ends in "/", or is the directory part of a file held. Locks
// always succeed (there is no other process). Nothing here is thread-safe.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/file_system.h"

namespace quorle {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // A file under the path with these bytes (replacing one held there).
  void put(const std::string& path, std::string bytes);
  // The bytes of the file under the path, or nothing.
  std::optional<std::string> get(const std::string& path) const;
  // How many descriptors are open.
  std::size_t openDescriptors() const { return open_.size(); }

  int open(const std::string& path, int flags, mode_t mode) override;
  int close(int fd) override;
  ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) override;
  int fstat(int fd, struct stat* info) override;
  int stat(const std::string& path, struct stat* info) override;
  // No file here is a link: the same as stat.
  int lstat(const std::string& path, struct stat* info) override;
  int fsync(int fd) override;
  int syncFileRange(int fd, off_t offset, off_t count, unsigned int flags) override;
  int syncfs(int fd) override;
  // Every lock is free: there is no other owner.
  int fcntl(int fd, int command, struct flock* lock) override;
  int fchmod(int fd, mode_t mode) override;
  int fchown(int fd, uid_t owner, gid_t group) override;
  int inodeFlags(int fd, int* flags) override;
  int access(const std::string& path, int mode) override;
  int rename(const std::string& from, const std::string& to) override;
  int exchange(const std::string& a, const std::string& b) override;
  int link(const std::string& from, const std::string& to) override;
  int unlink(const std::string& path) override;
  std::optional<std::string> realpath(const std::string& path) override;
  std::optional<std::vector<std::string>> listDirectory(const std::string& path) override;
  uid_t effectiveUid() override;
  mode_t fileCreationMask() override;
  std::string randomSuffix() override;
  // Nothing to wait for: returns at once.
  void sleepMilliseconds(int) override {}

 private:
  struct Inode {
    ino_t number = 0;
    std::string bytes;
    mode_t mode = 0644;
  };
  struct Descriptor {
    std::shared_ptr<Inode> inode;
    bool directory = false;
    bool writable = false;
  };

  bool isDirectory(const std::string& path) const;
  Descriptor* descriptor(int fd);
  static void describe(const Inode& inode, struct stat* info);

  std::map<std::string, std::shared_ptr<Inode>> names_;
  std::map<int, Descriptor> open_;
  int nextFd_ = 3;
  ino_t nextInode_ = 1;
  unsigned suffixes_ = 0;
};

}  // namespace quorle
