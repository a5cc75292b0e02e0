#pragma once
// The save's replacing of the family: all or nothing, even across a crash.
//
// The old files are never removed or truncated before the new ones are
// complete on disk, and the names change only after a record of intent
// (store/save_intent.h) says which new file each name is to hold. The next
// load finishes a save that a crash cut short after that record was made
// (store/set_hold.h), so every start sees the old set whole or the new one
// whole. All hidden names are of one fixed length (store/save_names.h).
//
// What a crash (a kill, a power loss) leaves at each point, and what the
// next load makes of it:
//
//   stage                         on disk                        next load
//   ----------------------------  -----------------------------  -------------------------
//   Preparing: checks, creating   the old set; up to eight       removes the hidden files:
//   and writing the new files     hidden new files, whole or     the old set
//                                 not
//   Flushing: the new files       the same, the new files whole  the same: the old set
//   given their owners and
//   modes, and flushed to disk
//   (all started, then each
//   waited for)
//   Recording, up to the record   the same, and a record of      the same; a record cut
//   written whole                 intent, empty or cut short     short is no record: the
//                                                                old set
//   Recording, the record whole   the old set, the new files     gives every name its new
//   (being flushed with the       whole under hidden names, the  file (the question file
//   directory); Recorded          record                         last), removes the record
//   Renaming: the new files take  each name holds its old file   and the hidden files: the
//   their names, the question     or its new one; the new files  new set
//   file's last                   not yet named and the old
//                                 ones set aside under hidden
//                                 names; the record
//   FlushingDirectories: the      the new set, the old files     removes the record and
//   renames flushed to disk       under hidden names, the record the hidden files: the
//   RemovingOld: the record,      (or not any more)              new set
//   then the old files removed
//
// So the commit point is the record written whole. After a power loss the
// same holds, as each stage's writes are on disk before the next stage
// begins (the new files before the record, the record and the directory
// before the first rename, the renames before the record is removed): a
// record that did not reach the disk whole is no record, and no name had
// changed yet.
//
// Everything that can fail comes before the commit point (prepare), which
// the editor passes before it tells the author that the save is done. A
// failure (or a break, or the window closed) before it removes the hidden
// files and the record: the old set is as it was. From the record on
// (commit) nothing is reported and nothing is undone: a stop finishes the
// names, and a name that refuses its new file, or a directory that cannot
// be flushed, leaves the record and the files it names as a crash at that
// point would, for the next load to finish: the new set.
//
// A directory that may be written but not read (a drop box) cannot be
// opened to be flushed: its file system is flushed through a file in it
// instead (syncfs), and its hidden files cannot be listed, only found by
// the names a record gives.
//
// The old question file is the editor's hold on the set (store/set_hold.h);
// the new one is locked as the editor's when it is created, and takes over
// the hold once it has the name, so the hold never lapses. Readers are never
// waited for: a reader that must see the set whole notes what the names
// hold before and after it reads, and reads again when they changed or a
// live save's record was there (store/set_identity.h).
//
// The new files are made open to us alone and get their permissions at the
// Flushing stage: the old file's (without the bits 07000) when the new file
// has the old one's owner (ours, or given to its owner), else those of any
// new file. The record's name has a random part of its own, so that nobody
// can take it first (store/save_names.h).
//
// The save holds, besides the hold on the set, one descriptor per new file
// while they are written, and during the commit only the new question
// file's, the record's and, for a moment, the directory's: no more than a
// load's eight and one.
//
// Where the file system cannot swap two names, the old file is first given
// a second name (a hard link), so the name always holds one whole file;
// without hard links the old file is moved aside first, and for a moment
// the name holds no file (a load in that moment is refused: the record is
// locked).

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/save_names.h"

namespace quorle {

class FileSystem;
class SetHold;

class FamilyReplacement {
 public:
  // The stages of the whole replacement, in the order they come.
  enum class Stage {
    Idle,                 // nothing checked, nothing created
    Preparing,            // old files checked, new ones created and written; no name changed
    Flushing,             // prepare: every new file given the old one's owner and mode,
                          // the writing of all of them to disk started, then each flushed
    Recording,            // the record of intent written and flushed
    Recorded,             // the commit point passed: prepared, no name changed yet
    Renaming,             // the new files take the names one by one, the question file's last
    FlushingDirectories,  // the renames flushed to disk
    RemovingOld,          // committed: the record and the old files removed, everything let go
  };

  // The stages of one name, from its new file's creation on.
  enum class NameStage {
    Created,        // the new file under its hidden name; the old one (if any) under the name
    OldLinked,      // (no swapping) the old file under a second name as well
    OldMovedAside,  // (no swapping, no hard links) the old file under its second name only:
                    // the name is free for a moment
    Replaced,       // the new file under the name; the old one under a hidden name, or none
  };

  FamilyReplacement(FileSystem& fs, SetHold& hold);
  ~FamilyReplacement();
  FamilyReplacement(const FamilyReplacement&) = delete;
  FamilyReplacement& operator=(const FamilyReplacement&) = delete;

  // Checks that the old file under the name (as on disk; typed is the name
  // as typed) can be replaced, and that the set could be loaded again
  // afterwards: the file there (63 when there is none), its directory
  // writable, a regular file, ours or the directory's in a sticky directory,
  // one we may read and write (75 with FailureCause::ReadOnly when we may not
  // write it), not open for appending in another quorle; 75 otherwise, or the
  // error of the refusal. A name checked already is checked anew; the
  // directory is looked at once per save.
  void check(const std::string& name, std::string_view typed);

  // A new file for the name under the file number, under a hidden name
  // beside it, with the checked old file's owner (where that may be given)
  // and permissions (those of a file that is ours, or given to its owner;
  // never the bits 07000), or those of any new file (0666 less the umask)
  // for a name not checked or another user's file. Gives
  // its descriptor, which stays here: commit or abandon closes it.
  int create(const std::string& name, int number, std::string_view typed);

  // All of the replacement that can fail, up to the commit point: each new
  // file (their end markers written by the caller) given its owner and mode
  // and flushed to disk, readers held off, the record of intent written and
  // flushed with the directory. No name changes. A failure, or anything
  // else that stops it (a break, the window closed), removes the record and
  // the new files, and raises its error: the old set as it was.
  void prepare();
  // Whether prepare has passed and commit not yet begun.
  bool prepared() const;

  // The rest, which reports nothing (prepare first, when it has not been):
  // the names given, ".Q" last, the directory flushed, the record and the
  // old files removed, every descriptor closed. A name that refuses its new
  // file, or a directory that cannot be flushed, leaves the record for the
  // next load, which gives the names their new files.
  void commit();

  // Lets go of everything. Before the commit point the new files that have
  // no name yet are removed and the old files stay as they are; after it,
  // the commit is finished (or left to the next load).
  void abandon() noexcept;

 private:
  struct OldFile {
    std::string name;
    std::string typed;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    dev_t device = 0;  // of the file the name holds (a link itself, not its target)
    ino_t inode = 0;
    off_t size = 0;
  };
  struct Created {
    int number = 0;
    std::string target;     // the name it takes
    std::string typed;      // ... as typed
    std::string temporary;  // its name until then
    int fd = -1;
    NameStage stage = NameStage::Created;
    // The old file's second name, from OldLinked on ("" when the name was
    // free).
    std::string oldAt;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    bool lockKept = false;  // (the question file) its editor's lock is one the kernel keeps
  };

  const OldFile* checked(const std::string& name) const;
  // Records the intent (Stage::Recording).
  void record();
  // One name's rename (Created to Replaced); false when it fails, once
  // the name holds its old file alone again.
  bool giveName(Created& file);
  // Undoes the half-made steps of a name that did not get its new file.
  void undoHalfway(Created& file);
  // Whether it is gone (or there was none).
  bool removeRecord();
  // Closes the record, left on disk for the next load.
  void leaveRecord() noexcept;
  std::string directory() const;
  // Forgets the save's files and names, ready for the next one (Idle).
  void forget() noexcept;

  FileSystem& fs_;
  SetHold& hold_;
  Stage stage_ = Stage::Idle;
  SaveNames names_;       // the set's hidden names (its key)
  bool heldSet_ = false;  // ... of the set held (a save's, not a file replaced on its own)
  std::vector<OldFile> checked_;
  // The directory looked at by this save's checks ("" for none yet), and
  // what was found: sticky, and then its owner.
  std::string checkedDirectory_;
  bool directorySticky_ = false;
  uid_t directoryOwner_ = 0;
  std::vector<Created> created_;       // by file number
  std::vector<Created*> renameOrder_;  // set by commit
  int recordFd_ = -1;
  std::string recordPath_;  // the record's name, while it is ours
  int retiredHold_ = -1;      // the old question file's descriptor, once the new one holds the set
};

}  // namespace quorle
