#include "store/family_replacement.h"

#include <fcntl.h>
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
#include "store/file_locks.h"
#include "store/file_system.h"
#include "store/save_intent.h"
#include "store/set_hold.h"

namespace quorle {
namespace {

// Retries when a hidden name is taken already.
constexpr int kNameAttempts = 64;

}  // namespace

FamilyReplacement::FamilyReplacement(FileSystem& fs, SetHold& hold) : fs_(fs), hold_(hold) {}

FamilyReplacement::~FamilyReplacement() { abandon(); }

const FamilyReplacement::OldFile* FamilyReplacement::checked(const std::string& name) const {
  for (const OldFile& old : checked_)
    if (old.name == name) return &old;
  return nullptr;
}

std::string FamilyReplacement::directory() const {
  return directoryPath(names_.directory());
}

void FamilyReplacement::check(const std::string& name, std::string_view typed) {
  std::erase_if(checked_, [&](const OldFile& old) { return old.name == name; });
  if (stage_ == Stage::Idle) checkedDirectory_.clear();
  OldFile old;
  old.name = name;
  old.typed = std::string(typed);
  checked_.reserve(checked_.size() + 1);
  // The file the name holds (itself, should it be a link) and the one it
  // leads to: none is 63 before anything else is asked.
  struct stat own;
  if (fs_.lstat(name, &own) != 0) raiseError(errorNumberFor(errno, FileAction::Remove), typed);
  struct stat info = own;
  if (S_ISLNK(own.st_mode) && fs_.stat(name, &info) != 0)
    raiseError(errorNumberFor(errno, FileAction::Remove), typed);
  // The name can be given to another file only when its directory is
  // writable, and (in a sticky directory) when we own the file or the
  // directory. The eight names share one directory: it is looked at once.
  const std::string dir = directoryOf(name);
  if (dir != checkedDirectory_) {
    if (fs_.access(dir, W_OK | X_OK) != 0)
      raiseError(errorNumberFor(errno, FileAction::Remove), typed);
    struct stat dirInfo;
    directorySticky_ = fs_.stat(dir, &dirInfo) == 0 && (dirInfo.st_mode & S_ISVTX) != 0;
    directoryOwner_ = directorySticky_ ? dirInfo.st_uid : 0;
    checkedDirectory_ = dir;
  }
  if (!S_ISREG(info.st_mode)) raiseError(kErrorAccessDenied, typed);
  if (directorySticky_) {
    const uid_t me = fs_.effectiveUid();
    if (me != 0 && info.st_uid != me && directoryOwner_ != me)
      raiseError(kErrorAccessDenied, typed);
  }
  // The new file gets this one's permissions: one we may not write (or not
  // read) now would be one the next load cannot open. Both are asked at
  // once, and one by one only to tell which it is.
  if (fs_.access(name, R_OK | W_OK) != 0) {
    if (fs_.access(name, W_OK) != 0) {
      if (errno == EACCES || errno == EPERM)
        raiseError(kErrorAccessDenied, typed, FailureCause::ReadOnly);
      raiseError(errorNumberFor(errno, FileAction::Remove), typed);
    }
    if (fs_.access(name, R_OK) != 0) raiseError(errorNumberFor(errno, FileAction::Remove), typed);
  }
  // Another quorle appending to it keeps it; one reading it does not. The
  // question file held is looked at through the descriptor that holds it.
  if (hold_.holds(info.st_dev, info.st_ino))
    checkOpenFileFreeForRemoval(fs_, hold_.fd(), false, typed);
  else
    checkFreeForRemoval(fs_, name, info, false, typed);
  old.mode = info.st_mode & 07777;
  old.owner = info.st_uid;
  old.group = info.st_gid;
  old.device = own.st_dev;
  old.inode = own.st_ino;
  old.size = own.st_size;
  checked_.push_back(std::move(old));  // room was made above
  if (stage_ == Stage::Idle) stage_ = Stage::Preparing;
}

int FamilyReplacement::create(const std::string& name, int number, std::string_view typed) {
  // The hidden names of the set held (a save's), or of the first file
  // created (a file replaced on its own).
  if (!names_.valid()) {
    heldSet_ = hold_.known() && hold_.isFamilyName(name);
    names_ = heldSet_ ? hold_.saveNames() : SaveNames::forQuestionFile(name);
  }
  // Hidden files of the set held are about to be made: the next load looks.
  if (heldSet_) hold_.untidy();
  Created file;
  file.number = number;
  file.target = name;
  file.typed = std::string(typed);
  created_.reserve(created_.size() + 1);
  renameOrder_.reserve(created_.size() + 1);
  int opened = -1;
  for (int attempt = 0; opened < 0; ++attempt) {
    file.temporary = names_.temporary(fs_.randomSuffix());
    // Made open to us alone, so that nobody else opens (or locks) it under
    // its hidden name; its permissions, and its owner, it gets at the
    // commit, where its state is looked at anyway.
    opened = openFile(fs_, file.temporary, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (opened < 0 && (errno != EEXIST || attempt + 1 == kNameAttempts))
      raiseError(errorNumberFor(errno, FileAction::Create), typed);
  }
  PendingDescriptor fd(fs_, opened, file.temporary);
  // The new question file holds the set as soon as it has the name.
  if (number == kQuestionFile.number && heldSet_ && hold_.fd() >= 0) {
    // Open to us alone until the commit, so only root's readers could have
    // locked it meanwhile.
    if (takeWriteLock(fs_, fd.fd(), LockByte::Editor, &file.lockKept) != 0) {
      /* a name nobody knows */
    }
  }
  file.fd = fd.release();
  const int made = file.fd;
  // In file-number order; room was made above.
  const auto at = std::find_if(created_.begin(), created_.end(),
                               [number](const Created& c) { return c.number > number; });
  created_.insert(at, std::move(file));
  if (stage_ == Stage::Idle) stage_ = Stage::Preparing;
  return made;
}

void FamilyReplacement::prepare() {
  renameOrder_.clear();
  Created* question = nullptr;
  for (Created& file : created_) {
    if (file.number == kQuestionFile.number)
      question = &file;
    else
      renameOrder_.push_back(&file);
  }
  if (question) renameOrder_.push_back(question);

  try {
    stage_ = Stage::Flushing;
    for (Created& file : created_) {
      struct stat info;
      if (fs_.fstat(file.fd, &info) != 0)
        raiseError(errorNumberFor(errno, FileAction::Write), file.typed);
      file.device = info.st_dev;
      file.inode = info.st_ino;
      file.size = info.st_size;
      // A replacement keeps the old file's owner (where we may give it) and
      // permissions, these only when the new file is the old one's owner's
      // (the old file ours, or given to its owner): another user's file
      // beside the set lends us no mode. Never the set-id and sticky bits.
      // Anything else gets the permissions of any new file.
      mode_t mode = 0666 & ~fs_.fileCreationMask();
      bool chowned = false;
      if (const OldFile* old = checked(file.target)) {
        const bool sameOwner = info.st_uid == old->owner && info.st_gid == old->group;
        chowned = !sameOwner && fs_.fchown(file.fd, old->owner, old->group) == 0;
        if (info.st_uid == old->owner || chowned) mode = old->mode & 0777;
      }
      // A change of owner may clear bits: the mode is given again after it.
      if (chowned || (info.st_mode & 07777) != mode) {
        if (fs_.fchmod(file.fd, mode) != 0) { /* the file system keeps none */ }
      }
    }
    // Every file's writing to disk is started before the first is waited
    // for, so that the disk takes them together. Only a start: a failure
    // here is left to the fsync below, which waits for the writing and says
    // whether it reached the disk.
    for (Created& file : created_)
      retryOnSignal([&] { return fs_.syncFileRange(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
    for (Created& file : created_) {
      if (retryOnSignal([&] { return fs_.fsync(file.fd); }) != 0)
        raiseError(errorNumberFor(errno, FileAction::Write), file.typed);
    }
    // Only the new question file's descriptor is needed from here on: it
    // holds the set once it has the name.
    for (Created& file : created_) {
      if (&file == question) continue;
      closeAndRemoveQuietly(fs_, file.fd);
      file.fd = -1;
    }
    stage_ = Stage::Recording;
    record();
  } catch (...) {
    // No name has changed: the record (if any) and the new files go.
    abandon();
    throw;
  }
  stage_ = Stage::Recorded;
}

bool FamilyReplacement::prepared() const { return stage_ == Stage::Recorded; }

void FamilyReplacement::commit() {
  if (stage_ != Stage::Recorded && stage_ != Stage::Renaming &&
      stage_ != Stage::FlushingDirectories)
    prepare();
  // From here on nothing is reported: the save is made (the record says
  // so), and what cannot be done now the next load does.
  stage_ = Stage::Renaming;
  bool named = true;
  for (Created* file : renameOrder_) {
    if (file->stage == NameStage::Replaced) continue;
    if (!giveName(*file)) {
      named = false;
      break;
    }
  }
  // The new question file holds the set once it has the name (before any
  // other call, so that the hold never lapses).
  Created* question = renameOrder_.empty() ? nullptr : renameOrder_.back();
  if (question && question->number != kQuestionFile.number) question = nullptr;
  if (question && question->stage == NameStage::Replaced && heldSet_ && question->fd >= 0) {
    const int fd = std::exchange(question->fd, -1);
    retiredHold_ = hold_.takeOver(fd, question->device, question->inode, question->lockKept);
  }
  stage_ = Stage::FlushingDirectories;
  const bool flushed = named && flushDirectory(fs_, directory(), recordFd_) == 0;

  // The record goes, then the old files. Should the names or the flush have
  // failed, the record stays, and with it every file it names: the next load
  // gives the names their new files (the set held stays untidy, so that a
  // reload of this run looks).
  stage_ = Stage::RemovingOld;
  bool removedAll = false;
  if (flushed)
    removedAll = removeRecord();
  else
    leaveRecord();
  if (retiredHold_ >= 0) closeAndRemoveQuietly(fs_, std::exchange(retiredHold_, -1));
  if (flushed) {
    for (Created* file : renameOrder_)
      if (!file->oldAt.empty() && fs_.unlink(file->oldAt) != 0) removedAll = false;
    // Nothing of the save is left beside the set held.
    if (heldSet_ && removedAll) hold_.tidied();
  }
  for (Created& file : created_) closeAndRemoveQuietly(fs_, std::exchange(file.fd, -1));
  forget();
}

void FamilyReplacement::record() {
  std::vector<IntentEntry> entries;
  for (const Created* file : renameOrder_) {
    IntentEntry entry;
    entry.number = file->number;
    entry.name = splitName(file->target).second;
    entry.temporary = splitName(file->temporary).second;
    entry.newInode = file->inode;
    entry.newSize = file->size;
    // The old file as it was checked (a name not checked: as it is now).
    if (const OldFile* old = checked(file->target)) {
      entry.oldInode = old->inode;
      entry.oldSize = old->size;
    } else if (struct stat info; fs_.lstat(file->target, &info) == 0) {
      entry.oldInode = info.st_ino;
      entry.oldSize = info.st_size;
    }
    entries.push_back(std::move(entry));
  }
  const std::string bytes = encodeIntent(entries);
  const std::string_view subject = renameOrder_.empty() ? std::string_view()
                                                        : std::string_view(renameOrder_.back()->typed);

  // Readers are not waited for: one that reads meanwhile sees the names
  // change, or this record held, and reads again.
  // The record is made under a name of our own picking, open to us alone
  // until it is locked: nobody can have taken it first, nor lock it first.
  for (int attempt = 0; recordFd_ < 0; ++attempt) {
    recordPath_ = names_.intent(fs_.randomSuffix());
    recordFd_ = openFile(fs_, recordPath_, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (recordFd_ >= 0) break;
    const int err = errno;
    recordPath_.clear();
    if (err != EEXIST || attempt + 1 == kNameAttempts)
      raiseError(errorNumberFor(err, FileAction::Write), subject);
  }
  // Locked for as long as it exists: a load that finds it locked knows the
  // save is alive.
  if (takeLock(fs_, recordFd_, LockByte::Editor, F_WRLCK) != 0) { /* held by the set's hold */ }
  // Readable, so that a reader of another user's sees it held.
  if (fs_.fchmod(recordFd_, 0644) != 0) { /* then seen by our own quorles alone */ }
  std::int64_t written = 0;
  if (const int error = writeAllAt(fs_, recordFd_, bytes.data(), bytes.size(), written))
    raiseError(error, subject);
  if (retryOnSignal([&] { return fs_.fsync(recordFd_); }) != 0)
    raiseError(errorNumberFor(errno, FileAction::Write), subject);
  if (const int error = flushDirectory(fs_, directory(), recordFd_)) raiseError(error, subject);
}

void FamilyReplacement::leaveRecord() noexcept {
  // Closed, its lock let go: a load that finds it knows no save is alive.
  closeAndRemoveQuietly(fs_, std::exchange(recordFd_, -1));
  recordPath_.clear();
}

bool FamilyReplacement::removeRecord() {
  if (recordFd_ < 0) return true;
  const int saved = errno;
  const bool removed = fs_.unlink(recordPath_) == 0;
  closeAndRemoveQuietly(fs_, std::exchange(recordFd_, -1));
  recordPath_.clear();
  errno = saved;
  return removed;
}

bool FamilyReplacement::giveName(Created& file) {
  if (fs_.exchange(file.temporary, file.target) == 0) {
    // The old file is under the hidden name now.
    file.oldAt = file.temporary;
    file.stage = NameStage::Replaced;
    return true;
  }
  const int err = errno;
  if (err == ENOENT) {
    // The old file went meanwhile: the new one takes the free name.
    if (fs_.rename(file.temporary, file.target) != 0) return false;
    file.stage = NameStage::Replaced;
    return true;
  }
  if (!swappingUnsupported(err)) return false;

  // No swapping here: the old file gets a second name first.
  int linkErr = 0;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string backup = names_.temporary(fs_.randomSuffix());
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
      if (fs_.rename(file.temporary, file.target) != 0) return false;
      file.stage = NameStage::Replaced;
      return true;
    }
    // No hard links either: the old file moves aside, then the new one in.
    std::string backup = names_.temporary(fs_.randomSuffix());
    if (fs_.rename(file.target, backup) != 0) return false;
    file.oldAt = std::move(backup);
    file.stage = NameStage::OldMovedAside;
  }
  if (fs_.rename(file.temporary, file.target) != 0) {
    undoHalfway(file);
    return false;
  }
  file.stage = NameStage::Replaced;
  return true;
}

void FamilyReplacement::undoHalfway(Created& file) {
  if (file.stage == NameStage::OldLinked) fs_.unlink(file.oldAt);
  if (file.stage == NameStage::OldMovedAside) fs_.rename(file.oldAt, file.target);
  file.stage = NameStage::Created;
  file.oldAt.clear();
}

void FamilyReplacement::abandon() noexcept {
  // Once the record is made, the save is made: a stop (a break, the window
  // closed, the program's end) finishes it instead.
  const bool made = stage_ == Stage::Recorded || stage_ == Stage::Renaming ||
                    stage_ == Stage::FlushingDirectories;
  if (made) {
    try {
      commit();
      return;
    } catch (...) {
      // Stopped again: what is left is the next load's.
    }
  }
  for (Created& file : created_) {
    // Up to its rename the new file is under its hidden name; a new file
    // with its name is the set's, and so is every one a record names.
    if (made || file.stage == NameStage::Replaced)
      closeAndRemoveQuietly(fs_, file.fd);
    else
      closeAndRemoveQuietly(fs_, file.fd, file.temporary);
  }
  if (made)
    leaveRecord();
  else
    removeRecord();
  if (retiredHold_ >= 0) closeAndRemoveQuietly(fs_, std::exchange(retiredHold_, -1));
  forget();
}

void FamilyReplacement::forget() noexcept {
  created_.clear();
  renameOrder_.clear();
  checked_.clear();
  names_ = {};
  heldSet_ = false;
  stage_ = Stage::Idle;
}

}  // namespace quorle
