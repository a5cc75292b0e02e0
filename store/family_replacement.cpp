#include "store/family_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/family.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_system.h"

namespace quorle {
namespace {

// Retries when a temporary name is taken already.
constexpr int kNameAttempts = 64;

}  // namespace

FamilyReplacement::FamilyReplacement(FileSystem& fs) : fs_(fs) {}

FamilyReplacement::~FamilyReplacement() { abandon(); }

void FamilyReplacement::hold(const std::string& name, const std::string& fullPath) {
  for (auto it = held_.begin(); it != held_.end(); ++it) {
    if (it->name == name) {
      closeAndRemoveQuietly(fs_, it->lockFd);
      held_.erase(it);
      break;
    }
  }
  HeldFile held;
  held.name = name;
  held.fullPath = fullPath;
  held_.reserve(held_.size() + 1);
  // The name can be given to another file only when its directory is
  // writable, and (in a sticky directory) when we own the file or the
  // directory.
  const std::string dir = directoryOf(name);
  if (fs_.access(dir, W_OK | X_OK) != 0) raiseError(errorNumberFor(errno, FileAction::Remove));
  struct stat info;
  if (fs_.stat(name, &info) != 0) raiseError(errorNumberFor(errno, FileAction::Remove));
  if (!S_ISREG(info.st_mode)) raiseError(kErrorAccessDenied);
  struct stat dirInfo;
  const uid_t me = fs_.effectiveUid();
  if (fs_.stat(dir, &dirInfo) == 0 && (dirInfo.st_mode & S_ISVTX) != 0 && me != 0 &&
      info.st_uid != me && dirInfo.st_uid != me)
    raiseError(kErrorAccessDenied);
  held.mode = info.st_mode & 07777;
  held.owner = info.st_uid;
  held.group = info.st_gid;
  held.lockFd = lockForRemoval(fs_, name, info);
  held_.push_back(std::move(held));  // room was made above
  if (stage_ == Stage::Idle) stage_ = Stage::Preparing;
}

FamilyReplacement::NewFile FamilyReplacement::create(const std::string& name, int number) {
  const auto [dir, base] = splitName(name);
  const HeldFile* held = nullptr;
  for (const HeldFile& h : held_)
    if (h.name == name) held = &h;
  NewFile made{-1, {}};
  if (held) {
    made.fullPath = held->fullPath;
  } else {
    made.fullPath = resolvePath(fs_, dir.empty() ? std::string(".") : dir, FileAction::Create);
    if (made.fullPath.back() != '/') made.fullPath += '/';
    made.fullPath += base;
  }
  Created file;
  file.number = number;
  file.target = name;
  created_.reserve(created_.size() + 1);
  int opened = -1;
  for (int attempt = 0; opened < 0; ++attempt) {
    file.temporary = dir + "." + base + ".quorle-" + fs_.randomSuffix();
    opened = openFile(fs_, file.temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (opened < 0 && (errno != EEXIST || attempt + 1 == kNameAttempts))
      raiseError(errorNumberFor(errno, FileAction::Create));
  }
  PendingDescriptor fd(fs_, opened, file.temporary);
  // The new file keeps the old one's owner (where we may give it) and
  // permissions; a new name gets those of any new file.
  if (held) {
    if (fs_.fchown(fd.fd(), held->owner, held->group) != 0) { /* not ours to give */ }
    if (fs_.fchmod(fd.fd(), held->mode) != 0) { /* the file system keeps none */ }
  } else {
    if (fs_.fchmod(fd.fd(), 0666 & ~fs_.fileCreationMask()) != 0) { /* as above */ }
  }
  if (retryOnSignal([&] { return fs_.flock(fd.fd(), LOCK_EX | LOCK_NB); }) != 0) {
    /* a new name nobody else knows */
  }
  file.fd = fd.release();
  made.fd = file.fd;
  // In file-number order; room was made above.
  const auto at = std::find_if(created_.begin(), created_.end(),
                               [number](const Created& c) { return c.number > number; });
  created_.insert(at, std::move(file));
  if (stage_ == Stage::Idle) stage_ = Stage::Preparing;
  return made;
}

void FamilyReplacement::commit() {
  renameOrder_.clear();
  renameOrder_.reserve(created_.size());
  for (Created& file : created_)
    if (file.number != kQuestionFile.number) renameOrder_.push_back(&file);
  for (Created& file : created_)
    if (file.number == kQuestionFile.number) renameOrder_.push_back(&file);

  try {
    stage_ = Stage::Flushing;
    for (Created& file : created_) {
      if (retryOnSignal([&] { return fs_.fsync(file.fd); }) != 0)
        raiseError(errorNumberFor(errno, FileAction::Write));
    }
    stage_ = Stage::Renaming;
    for (Created* file : renameOrder_) giveName(*file);
    stage_ = Stage::FlushingDirectories;
    if (const int error = flushDirectories()) raiseError(error);
  } catch (...) {
    if (stage_ == Stage::Renaming || stage_ == Stage::FlushingDirectories) {
      stage_ = Stage::RollingBack;
      putBack();
      flushDirectories();
    }
    abandon();
    throw;
  }

  // Done: the old files go, the new ones are closed (their locks with them).
  stage_ = Stage::RemovingOld;
  for (Created* file : renameOrder_)
    if (!file->oldAt.empty()) fs_.unlink(file->oldAt);
  for (Created& file : created_) {
    closeAndRemoveQuietly(fs_, file.fd);
    file.fd = -1;
  }
  created_.clear();
  renameOrder_.clear();
  releaseHeld();
  stage_ = Stage::Idle;
}

void FamilyReplacement::giveName(Created& file) {
  if (fs_.exchange(file.temporary, file.target) == 0) {
    // The old file is under the temporary name now.
    file.oldAt = file.temporary;
    file.stage = NameStage::Replaced;
    return;
  }
  const int err = errno;
  if (err == ENOENT) {
    // The old file went meanwhile: the new one takes the free name.
    if (fs_.rename(file.temporary, file.target) != 0)
      raiseError(errorNumberFor(errno, FileAction::Create));
    file.stage = NameStage::Replaced;
    return;
  }
  if (!swappingUnsupported(err)) raiseError(errorNumberFor(err, FileAction::Create));

  // No swapping here: the old file gets a second name first.
  int linkErr = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string backup = file.temporary + ".old" + fs_.randomSuffix();
    if (fs_.link(file.target, backup) == 0) {
      file.oldAt = std::move(backup);
      file.stage = NameStage::OldLinked;
      break;
    }
    linkErr = errno;
    if (linkErr != EEXIST) break;
  }
  if (file.stage == NameStage::Created) {
    if (linkErr == ENOENT) {
      if (fs_.rename(file.temporary, file.target) != 0)
        raiseError(errorNumberFor(errno, FileAction::Create));
      file.stage = NameStage::Replaced;
      return;
    }
    // No hard links either: the old file moves aside, then the new one in.
    std::string backup = file.temporary + ".old" + fs_.randomSuffix();
    if (fs_.rename(file.target, backup) != 0) raiseError(errorNumberFor(errno, FileAction::Create));
    file.oldAt = std::move(backup);
    file.stage = NameStage::OldMovedAside;
  }
  if (fs_.rename(file.temporary, file.target) != 0) {
    const int renameErr = errno;
    undoHalfway(file);
    raiseError(errorNumberFor(renameErr, FileAction::Create));
  }
  file.stage = NameStage::Replaced;
}

void FamilyReplacement::undoHalfway(Created& file) {
  if (file.stage == NameStage::OldLinked) fs_.unlink(file.oldAt);
  if (file.stage == NameStage::OldMovedAside) fs_.rename(file.oldAt, file.target);
  file.stage = NameStage::Created;
  file.oldAt.clear();
}

void FamilyReplacement::putBack() {
  for (auto it = renameOrder_.rbegin(); it != renameOrder_.rend(); ++it) {
    Created& file = **it;
    switch (file.stage) {
      case NameStage::Created:
      case NameStage::PutBack:
        break;
      case NameStage::OldLinked:
      case NameStage::OldMovedAside:
        undoHalfway(file);
        break;
      case NameStage::Replaced:
        // A name that was free is freed again.
        if (!file.oldAt.empty())
          fs_.rename(file.oldAt, file.target);
        else
          fs_.unlink(file.target);
        file.stage = NameStage::PutBack;
        break;
    }
  }
}

int FamilyReplacement::flushDirectories() {
  std::vector<std::string> dirs;
  for (const Created* file : renameOrder_) {
    std::string dir = directoryOf(file->target);
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  }
  int error = 0;
  for (const std::string& dir : dirs) {
    const int fd = openFile(fs_, dir, O_RDONLY | O_DIRECTORY, 0);
    if (fd < 0) {
      if (!error) error = errorNumberFor(errno, FileAction::Write);
      continue;
    }
    // EINVAL: a file system that cannot flush a directory (nothing to do).
    if (retryOnSignal([&] { return fs_.fsync(fd); }) != 0 && errno != EINVAL && !error)
      error = errorNumberFor(errno, FileAction::Write);
    closeAndRemoveQuietly(fs_, fd);
  }
  return error;
}

void FamilyReplacement::abandon() noexcept {
  for (Created& file : created_) {
    // Up to its rename the new file is under its temporary name alone; from
    // then on that name is not the new file's (it may hold the old one).
    const bool named = file.stage == NameStage::Replaced || file.stage == NameStage::PutBack;
    if (named)
      closeAndRemoveQuietly(fs_, file.fd);
    else
      closeAndRemoveQuietly(fs_, file.fd, file.temporary);
  }
  created_.clear();
  renameOrder_.clear();
  releaseHeld();
  stage_ = Stage::Idle;
}

void FamilyReplacement::releaseHeld() {
  for (HeldFile& held : held_) closeAndRemoveQuietly(fs_, held.lockFd);
  held_.clear();
}

}  // namespace quorle
