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

}  // namespace

SetHold::SetHold(FileSystem& fs) : fs_(fs) {}

SetHold::~SetHold() { release(); }

std::string_view SetHold::typedName(int number) const {
  if (number < 1 || static_cast<std::size_t>(number) > kFamilySize) return {};
  return typed_[static_cast<std::size_t>(number - 1)];
}

bool SetHold::isFamilyName(const std::string& name) const {
  return known() && std::find(onDisk_.begin(), onDisk_.end(), name) != onDisk_.end();
}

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
  const int err = takeLock(fs_, fd.fd(), LockByte::Editor, F_WRLCK, &kept);
  if (err == EAGAIN) raiseError(kErrorAccessDenied, typed_[kQuestion], FailureCause::SetOpenElsewhere);
  if (err != 0) return fd.close();
  adopt(fd.release(), now.st_dev, now.st_ino, kept);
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
    raiseLockRefusal(takeLock(fs_, fd.fd(), LockByte::Editor, F_WRLCK, &kept), FileAction::Create,
                     subject);
    struct stat now;
    if (fs_.lstat(name, &now) == 0 && now.st_dev == got.st_dev && now.st_ino == got.st_ino) {
      adopt(fd.release(), got.st_dev, got.st_ino, kept);
      return;
    }
    fd.close();
  }
  raiseError(kErrorAccessDenied, subject);
}

bool SetHold::finishInterruptedSave() {
  std::vector<std::string> files;
  for (const std::string& name : onDisk_) files.push_back(splitName(name).second);
  const std::string_view subject = typed_[kQuestion];
  save_recovery::Plan plan = save_recovery::plan(fs_, saveNames_, files, subject);
  if (plan.committing)
    raiseError(kErrorAccessDenied, subject, FailureCause::SetOpenElsewhere);
  const std::string& dir = saveNames_.directory();
  auto subjectOf = [&](const IntentEntry& entry) {
    const std::string_view typed = typedName(entry.number);
    return typed.empty() ? subject : typed;
  };

  // The new question file is held before it takes the name.
  std::optional<PendingDescriptor> newQuestion;
  struct stat newInfo {};
  bool newKept = false;
  for (const save_recovery::Name& n : plan.names) {
    if (!n.found || n.entry.number != kQuestionFile.number) continue;
    const int opened =
        openFile(fs_, dir + n.entry.temporary, O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
    if (opened < 0) raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    newQuestion.emplace(fs_, opened);
    if (fs_.fstat(opened, &newInfo) != 0)
      raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    raiseLockRefusal(takeLock(fs_, opened, LockByte::Editor, F_WRLCK, &newKept),
                     FileAction::Create, subject);
  }

  // Every name that does not hold its new file yet is given it, the
  // question file last; readers wait meanwhile.
  bool readersWait = false;
  bool renamed = false;
  for (const save_recovery::Name& n : plan.names) {
    if (!n.found) continue;
    if (!readersWait && fd_ >= 0) {
      raiseLockRefusal(takeLockWaiting(fs_, fd_, LockByte::Reader, F_WRLCK), FileAction::Create,
                       subject);
      readersWait = true;
    }
    if (fs_.rename(dir + n.entry.temporary, dir + n.entry.name) != 0)
      raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    renamed = true;
    if (n.entry.number == kQuestionFile.number) {
      // The old question file's descriptor goes, and its locks with it.
      adopt(newQuestion->release(), newInfo.st_dev, newInfo.st_ino, newKept);
      readersWait = false;
    }
  }
  if (readersWait) releaseLock(fs_, fd_, LockByte::Reader);
  if (renamed) {
    if (const int error = flushDirectory(fs_, directoryPath(dir), fd_))
      raiseError(error, subject);
  }
  // The record, then whatever else is left: the next load tries again for
  // what cannot be removed now.
  bool removedAll = true;
  if (plan.recorded && fs_.unlink(saveNames_.intent()) != 0) removedAll = false;
  for (const std::string& leftover : plan.leftovers)
    if (fs_.unlink(leftover) != 0) removedAll = false;
  return removedAll;
}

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

void SetHold::release() noexcept {
  if (fd_ >= 0) closeAndRemoveQuietly(fs_, fd_);
  fd_ = -1;
  device_ = 0;
  inode_ = 0;
  kept_ = false;
  tidy_ = false;
}

}  // namespace quorle
