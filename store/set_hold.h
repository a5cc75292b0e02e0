#pragma once
// The set an owner of open files (QuestionFiles) has open: taken at its
// load's first step and held until the owner's end, across its saves and
// reloads, so that a second quorle (or a tool that loads the set) is refused
// at its load instead of overwriting what the first one saves.
//
// It is the editor's lock (store/file_locks.h) on the question file. A save
// locks its new question file the same way before that file takes the name,
// and lets go of the old one only once it has, so the hold never lapses.
// The lock is exclusive, so only someone who may write the question file
// can hold the set; readers' shared locks on the file (any byte, the whole
// file) keep nobody out. Where they keep the editor's lock out, the set is
// held by a hold file beside it instead (store/save_names.h), made by us
// with a name of our own picking, locked the same way, and removed at the
// end; a load looks for such files of live quorles (ours, or of the
// question file's owner's) as well as for the lock on the question file.
//
// The load's first step, in order, before anything is written:
//   - the question file's name is refused when it is a symbolic link (75);
//   - its file, when it exists, is locked (75 when another quorle has the
//     set open);
//   - a save that was cut short is finished (store/interrupted_save.h): the
//     names that do not hold their new files yet are given them, the record
//     and every hidden file of the set's saves removed;
//   - the question file, created when missing, is the one held.
// A later load by the same holder, the set held all along with a lock the
// kernel keeps (no other quorle can have saved it meanwhile) and nothing of
// its own saves left beside it since (each save's hidden files removed
// again), has nothing to finish: it only sees that the name still holds the
// file held.
// Failures of the finishing are raised under the errno table
// (store/file_errors.h) with the name they concern.

#include <sys/types.h>

#include <array>
#include <string>
#include <string_view>

#include "store/family.h"
#include "store/interrupted_save.h"
#include "store/save_names.h"

namespace quorle {

class FileSystem;

class SetHold : private save_recovery::Holder {
 public:
  explicit SetHold(FileSystem& fs);
  ~SetHold();
  SetHold(const SetHold&) = delete;
  SetHold& operator=(const SetHold&) = delete;

  // A load's first step (names as typed, in the family's order). A set held
  // already, and its question file still the same file, is simply kept.
  void open(const FamilyNames& names);
  // A save's first step: the set's names known to the save, and the
  // question file held again when it has become another file since (75
  // when another quorle holds that one). A question file that is missing or
  // cannot be opened is left to the save's checks.
  void keep(const FamilyNames& names);

  // The names are known (by open or keep).
  bool known() const { return saveNames_.valid(); }
  const SaveNames& saveNames() const { return saveNames_; }
  // The family's name of the file number as typed ("" when not known).
  std::string_view typedName(int number) const override;
  // The name (as on disk) is one of the set's.
  bool isFamilyName(const std::string& name) const;

  // The descriptor of the question file held (-1: none), open for reading
  // and writing.
  int fd() const { return fd_; }
  bool holds(dev_t device, ino_t inode) const {
    return fd_ >= 0 && device_ == device && inode_ == inode;
  }
  // A new question file whose descriptor already has the editor's lock
  // (kept: one the kernel keeps) takes the place of the one held, at once
  // and without a call on the file system; the old descriptor (-1: none) is
  // the caller's to close.
  [[nodiscard]] int takeOver(int fd, dev_t device, ino_t inode, bool kept);
  // The same, the old descriptor closed; the set is not known to be tidy.
  void adopt(int fd, dev_t device, ino_t inode, bool kept);
  void release() noexcept;

  // A save of the set is about to leave hidden files beside it.
  void untidy() { tidy_ = false; }
  // Every hidden file of the set's save is gone again: tidy, if the set is
  // held with a lock the kernel keeps.
  void tidied() { tidy_ = fd_ >= 0 && kept_; }

 private:
  void remember(const FamilyNames& names);
  // Holds the file the question file's name holds now, unless held already;
  // creates it when missing if asked to.
  void claim(bool create);
  // What saves cut short left, finished (save_recovery::finish): whether it
  // removed everything it found.
  bool finishInterruptedSave();
  // save_recovery::Holder
  void holdNewQuestionFile(int fd, const struct stat& info, bool kept, int lock) override;
  int heldDescriptor() const override { return fd_; }
  // The set held by a hold file of ours beside it as well, when readers'
  // locks keep the question file's editor's lock out; 75 when another
  // quorle holds the question file meanwhile.
  void holdWithFile();
  // 75 when another quorle holds the set by a hold file (one of ours, or of
  // the question file's owner's); hold files of ours that nobody holds
  // are removed.
  void refuseOtherHolds();

  FileSystem& fs_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool kept_ = false;  // the editor's lock on fd_ is one the kernel keeps
  // Held with such a lock since a load found nothing of the set's saves
  // beside it (or removed it all), and no save has left anything since.
  bool tidy_ = false;
  SaveNames saveNames_;
  int holdFd_ = -1;  // the hold file (-1: none), under holdPath_
  std::string holdPath_;
  std::array<std::string, kFamilySize> typed_;
  std::array<std::string, kFamilySize> onDisk_;
};

}  // namespace quorle
