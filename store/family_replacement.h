#pragma once
// The save's replacing of the family, which never loses the set on disk.
//
// The old files are never removed or truncated before the new ones are
// complete on disk. What a crash (power loss, SIGKILL) leaves at each point:
//
//   checks, creating and writing the new files (up to the end markers and
//   the flushes): the eight old files exactly as they were, and up to eight
//   hidden temporary files ".NAME.EXT.quorle-XXXXXX" beside them (complete
//   or partial new files, never read by a load; they may be deleted);
//
//   the renames (".S1" to ".A", ".NO", and ".Q" last): each name holds
//   either its old file or its new one, whole. A save rewrites the same
//   questions as were loaded but for the one edited (or added), so every
//   question but that one is whole in every file; the edited question may
//   show old texts in some files and new ones in others. ".Q", renamed
//   last, decides how many questions load: an added question appears only
//   once ".Q" is in place, and the count file may run one ahead of it. The
//   old files swapped out remain under the temporary names;
//
//   after the renames, before the directory is flushed: after a power loss
//   the renames may not all have reached the disk, with the same mix;
//
//   after the directory is flushed: the new set, and possibly old files
//   under temporary names not yet removed.
//
// Where the file system cannot swap two names, the old file is first given
// a second name (a hard link), so the name always holds one whole file;
// without hard links the old file is moved aside first, and a crash in the
// short moment before the new one takes its place leaves that name missing
// (the next load creates it empty) with its old contents under the hidden
// name.

#include <sys/types.h>

#include <string>
#include <vector>

namespace quorle {

class FileSystem;

class FamilyReplacement {
 public:
  // The stages of the whole replacement, in the order they come.
  enum class Stage {
    Idle,                 // nothing held, nothing created
    Preparing,            // old files held, new ones created and written; no name changed
    Flushing,             // the commit: every new file flushed to disk
    Renaming,             // the new files take the names one by one, the question file's last
    FlushingDirectories,  // the renames flushed to disk
    RemovingOld,          // committed: the old files removed, everything let go
    RollingBack,          // a failure while Renaming or FlushingDirectories: old files back
  };

  // The stages of one name, from its new file's creation on.
  enum class NameStage {
    Created,        // the new file under its temporary name; the old one (if any) under the name
    OldLinked,      // (no swapping) the old file under a second name as well
    OldMovedAside,  // (no swapping, no hard links) the old file under its second name only:
                    // the name is free for a moment
    Replaced,       // the new file under the name; the old one under the second name, or none
    PutBack,        // rolled back: the old file under the name again (or the name free again),
                    // the new file under no name
  };

  explicit FamilyReplacement(FileSystem& fs);
  ~FamilyReplacement();
  FamilyReplacement(const FamilyReplacement&) = delete;
  FamilyReplacement& operator=(const FamilyReplacement&) = delete;

  // Checks that the old file under the name (as on disk; fullPath is where
  // it resolves to) can be replaced: its directory writable, a regular
  // file, ours or the directory's in a sticky directory, not held by
  // another quorle (75 otherwise, or the error of the refusal). It is then
  // held against other quorles until the replacement ends. A name held
  // already is checked anew.
  void hold(const std::string& name, const std::string& fullPath);

  // A new file for the name under the file number, under a temporary name
  // beside it, with the held old file's owner (where that may be given) and
  // permissions, or those of any new file for a name not held.
  struct NewFile {
    int fd;                // kept here: closed by commit or abandon
    std::string fullPath;  // of the file it will replace
  };
  NewFile create(const std::string& name, int number);

  // Each new file (their end markers written by the caller) flushed to
  // disk, given its name, ".Q" last, the directories flushed, the old files
  // removed, every descriptor closed and every held file let go. A failure
  // puts every old file back under its name and raises its error; anything
  // else that stops it (a break, the window closed) does the same.
  void commit();

  // Lets go of everything: the new files that have no name yet are removed,
  // the held files let go. The old files stay as they are.
  void abandon() noexcept;

 private:
  struct HeldFile {
    std::string name;
    std::string fullPath;
    int lockFd = -1;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
  };
  struct Created {
    int number = 0;
    std::string target;     // the name it takes
    std::string temporary;  // its name until then
    int fd = -1;
    NameStage stage = NameStage::Created;
    // The old file's second name, from OldLinked on ("" when the name was
    // free).
    std::string oldAt;
  };

  // One name's rename (Created to Replaced); a failure is raised once the
  // name holds its old file alone again.
  void giveName(Created& file);
  // Every name back as it was, the last renamed first.
  void putBack();
  // Undoes the half-made steps of a name that did not get its new file.
  void undoHalfway(Created& file);
  // Flushes each directory the names lie in: 0, or the first error number.
  int flushDirectories();
  void releaseHeld();

  FileSystem& fs_;
  Stage stage_ = Stage::Idle;
  std::vector<HeldFile> held_;
  std::vector<Created> created_;      // by file number
  std::vector<Created*> renameOrder_;  // set by commit
};

}  // namespace quorle
