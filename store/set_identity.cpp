#include "store/set_identity.h"

#include <sys/stat.h>

#include "store/file_locks.h"
#include "store/file_name.h"

namespace quorle {
namespace {

constexpr int kReadAgainMilliseconds = 20;

}  // namespace

SetIdentity setIdentity(const FamilyNames& names, FileSystem& fs) {
  SetIdentity identity;
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    struct stat info;
    if (fs.lstat(systemFileName(names[i].view()), &info) != 0) continue;
    NameIdentity& name = identity[i];
    name.present = true;
    name.device = info.st_dev;
    name.inode = info.st_ino;
    name.size = info.st_size;
    name.changedSeconds = info.st_ctim.tv_sec;
    name.changedNanoseconds = info.st_ctim.tv_nsec;
  }
  return identity;
}

bool readWhole(const FamilyNames& names, const std::function<bool()>& read, FileSystem& fs) {
  for (int waited = 0;; waited += kReadAgainMilliseconds) {
    const SetIdentity before = setIdentity(names, fs);
    const bool settled = read();
    if (settled && setIdentity(names, fs) == before) return true;
    if (waited >= kLockWaitMilliseconds) return false;
    fs.sleepMilliseconds(kReadAgainMilliseconds);
  }
}

}  // namespace quorle
