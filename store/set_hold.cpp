#include "store/set_hold.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_locks.h"
#include "store/file_name.h"
#include "store/file_system.h"
#include "store/interrupted_save.h"

namespace quorle {
namespace {

constexpr std::size_t kQuestion = familyIndex(kQuestionFile);
// Retries when another program swaps the name between the open and the lock.
constexpr int kClaimAttempts = 8;
// Retries when a hold file's name is taken already.
constexpr int kHoldNameAttempts = 64;

}  // namespace

SetHold::SetHold(FileSystem& fs) : fs_(fs) {}

SetHold::~SetHold() { release(); }

// Numbers start at 1, so number 1 reads slot 0. Anything outside the family gives an empty view,
// which finishInterruptedSave replaces with the question file's name.
std::string_view SetHold::typedName(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > kFamilySize) return {};
  return typed_[static_cast<std::size_t>(number - 1)];
}

bool SetHold::isFamilyName(const std::string& name) const {
  return known() && std::find(onDisk_.begin(), onDisk_.end(), name) != onDisk_.end();
}

// Names are compared as typed, so another spelling of the same files counts as another set and
// gives up the lock. Starting from known() makes the first call fill the names in.
void SetHold::remember(const FamilyNames& names) {
  bool same = known();
  for (std::size_t i = 0; i < kFamilySize; ++i) same = same && typed_[i] == names[i].view();
  if (same) return;
  // Another set: the one held goes.
  release();
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    typed_[i] = std::string(names[i].view());
    onDisk_[i] = systemFileName(typed_[i]);
  }
  saveNames_ = SaveNames::forQuestionFile(onDisk_[kQuestion]);
}

void SetHold::open(const FamilyNames& names) {
  remember(names);
  if (tidy_) {
    struct stat info;
    if (fs_.lstat(onDisk_[kQuestion], &info) == 0 && S_ISREG(info.st_mode) &&
        holds(info.st_dev, info.st_ino))
      return;
    tidy_ = false;
  }
  claim(false);
  // Without a question file to hold, another quorle's hold file is looked
  // for all the same before anything is finished.
  if (fd_ < 0) refuseOtherHolds();
  const bool removedAll = finishInterruptedSave();
  claim(true);
  tidy_ = removedAll && fd_ >= 0 && kept_;
}

void SetHold::keep(const FamilyNames& names) {
  remember(names);
  const std::string& name = onDisk_[kQuestion];
  struct stat info;
  if (fs_.lstat(name, &info) != 0 || !S_ISREG(info.st_mode) || holds(info.st_dev, info.st_ino))
    return;
  const int opened = openFile(fs_, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
  if (opened < 0) return;
  PendingDescriptor fd(fs_, opened);
  struct stat now;
  if (fs_.fstat(fd.fd(), &now) != 0 || now.st_dev != info.st_dev || now.st_ino != info.st_ino)
    return fd.close();
  bool kept = false;
  const int err = takeWriteLock(fs_, fd.fd(), LockByte::Editor, &kept);
  if (err == EAGAIN) raiseError(kErrorAccessDenied, typed_[kQuestion], FailureCause::SetOpenElsewhere);
  if (err != 0 && err != kOnlySharedLocksInTheWay) return fd.close();
  adopt(fd.release(), now.st_dev, now.st_ino, kept);
  if (err == kOnlySharedLocksInTheWay) holdWithFile();
}

void SetHold::claim(bool create) {
  const std::string& name = onDisk_[kQuestion];
  const std::string_view subject = typed_[kQuestion];
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    struct stat info;
    if (fs_.lstat(name, &info) == 0) {
      if (S_ISLNK(info.st_mode))
        raiseError(kErrorAccessDenied, subject, FailureCause::SymbolicLink);
      // Devices, pipes and directories are never opened.
      if (!S_ISREG(info.st_mode)) raiseError(kErrorAccessDenied, subject);
      if (holds(info.st_dev, info.st_ino)) return;
    } else if (errno != ENOENT) {
      raiseError(openErrorNumberFor(fs_, errno, name, FileAction::Create), subject);
    } else if (!create) {
      return;
    }
    const int opened =
        openFile(fs_, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0), 0666);
    if (opened < 0) {
      const int err = errno;
      if (err == ENOENT && !create) return;
      // A link made meanwhile: the next round's lstat tells.
      if (err == ELOOP) continue;
      raiseError(openErrorNumberFor(fs_, err, name, FileAction::Create), subject);
    }
    PendingDescriptor fd(fs_, opened);
    struct stat got;
    if (fs_.fstat(fd.fd(), &got) != 0) raiseError(errorNumberFor(errno, FileAction::Create), subject);
    if (!S_ISREG(got.st_mode)) raiseError(kErrorAccessDenied, subject);
    bool kept = false;
    const int err = takeWriteLock(fs_, fd.fd(), LockByte::Editor, &kept);
    raiseLockRefusal(err, FileAction::Create, subject);
    struct stat now;
    if (fs_.lstat(name, &now) == 0 && now.st_dev == got.st_dev && now.st_ino == got.st_ino) {
      adopt(fd.release(), got.st_dev, got.st_ino, kept);
      // Readers' locks in the way of the editor's: a hold file instead.
      if (err == kOnlySharedLocksInTheWay) holdWithFile();
      refuseOtherHolds();
      return;
    }
    fd.close();
  }
  raiseError(kErrorAccessDenied, subject);
}

bool SetHold::finishInterruptedSave() {
  std::vector<std::string> files;
  for (const std::string& name : onDisk_) files.push_back(splitName(name).second);
  return save_recovery::finish(fs_, saveNames_, files, typed_[kQuestion], *this);
}

void SetHold::holdNewQuestionFile(int fd, const struct stat& info, bool kept, int lock) {
  adopt(fd, info.st_dev, info.st_ino, kept);
  if (lock == kOnlySharedLocksInTheWay) holdWithFile();
}

// Returns -1 when the descriptor is unchanged, so that the caller does not close the one just
// installed. Unlike adopt, it leaves tidy_ alone.
int SetHold::takeOver(int fd, dev_t device, ino_t inode, bool kept) {
  const int old = fd_;
  fd_ = fd;
  device_ = device;
  inode_ = inode;
  kept_ = kept;
  return old == fd ? -1 : old;
}

void SetHold::adopt(int fd, dev_t device, ino_t inode, bool kept) {
  const int old = takeOver(fd, device, inode, kept);
  tidy_ = false;
  if (old >= 0) closeAndRemoveQuietly(fs_, old);
}

void SetHold::holdWithFile() {
  if (holdFd_ >= 0 || fd_ < 0) return;
  const std::string_view subject = typed_[kQuestion];
  for (int attempt = 0; attempt < kHoldNameAttempts && holdFd_ < 0; ++attempt) {
    std::string path = saveNames_.hold(fs_.randomSuffix());
    // Open to us alone until it is locked: nobody else can lock it first.
    const int opened = openFile(fs_, path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (opened < 0) {
      if (errno == EEXIST) continue;
      return;  // a directory we may not write: the save would be refused anyway
    }
    PendingDescriptor fd(fs_, opened, path);
    bool kept = false;
    if (takeLock(fs_, fd.fd(), LockByte::Editor, F_WRLCK, &kept) != 0 || !kept) return;
    // Readable, so that another quorle (of the set's owner) can see it held.
    if (fs_.fchmod(fd.fd(), 0644) != 0) { /* ours alone: seen by our own quorles */ }
    holdFd_ = fd.release();
    holdPath_ = std::move(path);
  }
  // Another quorle that took the question file's lock before this hold
  // file was there would not have seen it: it is looked for once more.
  const int held = lockHeldElsewhere(fs_, fd_, LockByte::Editor, F_RDLCK);
  if (held == 1) {
    release();
    raiseError(kErrorAccessDenied, subject, FailureCause::SetOpenElsewhere);
  }
}

void SetHold::refuseOtherHolds() {
  const std::string& dir = saveNames_.directory();
  std::optional<std::vector<std::string>> listed = fs_.listDirectory(directoryPath(dir));
  if (!listed) return;
  const uid_t me = fs_.effectiveUid();
  // A hold of the question file's owner counts as well as one of ours.
  std::optional<uid_t> owner;
  struct stat question;
  if ((fd_ >= 0 ? fs_.fstat(fd_, &question) : fs_.lstat(onDisk_[kQuestion], &question)) == 0)
    owner = question.st_uid;
  for (const std::string& file : *listed) {
    if (!saveNames_.isHold(file)) continue;
    const std::string path = dir + file;
    if (path == holdPath_) continue;
    struct stat info;
    if (fs_.lstat(path, &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (info.st_uid != me && owner != info.st_uid) continue;
    const int opened = openFile(fs_, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
    if (opened < 0) continue;
    PendingDescriptor fd(fs_, opened);
    struct stat got;
    if (fs_.fstat(fd.fd(), &got) != 0 || got.st_ino != info.st_ino || got.st_dev != info.st_dev)
      continue;
    if (lockHeldElsewhere(fs_, fd.fd(), LockByte::Editor, F_RDLCK) == 1) {
      fd.close();
      release();
      raiseError(kErrorAccessDenied, typed_[kQuestion], FailureCause::SetOpenElsewhere);
    }
    fd.close();
    // A hold file of ours that nobody holds: a quorle of ours ended without
    // removing it.
    if (info.st_uid == me) fs_.unlink(path);
  }
}

void SetHold::release() noexcept {
  if (holdFd_ >= 0) closeAndRemoveQuietly(fs_, holdFd_, holdPath_);
  holdFd_ = -1;
  holdPath_.clear();
  if (fd_ >= 0) closeAndRemoveQuietly(fs_, fd_);
  fd_ = -1;
  device_ = 0;
  inode_ = 0;
  kept_ = false;
  tidy_ = false;
}

}  // namespace quorle
