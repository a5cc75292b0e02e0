#pragma once
// What a save that was cut short (a crash, a kill, a power loss) left beside
// a set, and what the set's next load does about it: planned and carried
// out here (save_recovery::finish), by the load's first step before it
// reads anything (store/set_hold.h); a reader that changes nothing
// (a tool that checks a set) can ask here what it would find and do, and
// nothing is touched: no file is written, renamed, removed or locked.

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/family.h"
#include "store/file_system.h"
#include "store/save_intent.h"
#include "store/save_names.h"

namespace quorle {

struct InterruptedSave {
  enum class State {
    // Nothing of a save beside the set.
    None,
    // Another quorle's save is giving its new files their names at this
    // moment: read the set again in a moment.
    Committing,
    // A save was cut short while its new files were taking their names: some
    // names may hold the new files, others the old ones. The next load gives
    // every name in toFinish its new file (the set is then the new one
    // throughout) and removes the files in toRemove.
    Interrupted,
    // Only hidden files of saves cut short before any name changed (and
    // perhaps a record of intent cut short while it was written): the set is
    // the old one throughout; the next load removes the files in toRemove.
    LeftBehind,
  };
  State state = State::None;
  // The family's names (as given) that the next load gives their new file.
  std::vector<std::string> toFinish;
  // The hidden files (names on disk, with their directory) it removes.
  std::vector<std::string> toRemove;
  // Files under the set's hidden names (records, new files) of
  // another user's: no load carries them out, counts them or removes them.
  std::vector<std::string> foreign;
};

// Raises the error numbers of a failed open or read (with the question
// file's name as the subject) when the directory or the record cannot be
// read.
InterruptedSave findInterruptedSave(const FamilyNames& names, FileSystem& fs = realFileSystem());

namespace save_recovery {

// One file of a save's record, as things stand.
struct Name {
  IntentEntry entry;
  bool done = false;   // the name holds its new file
  bool found = false;  // the new file waits under its hidden name
};

// What the set's directory holds of its saves. Only files of the user
// running quorle count: a record is carried out only when it is ours and
// every entry gives one of the set's names a new file of ours under a
// hidden name of the save's own form; anyone else's files are left alone.
struct Plan {
  bool recorded = false;    // a record of intent of ours exists
  bool whole = false;       // ... and one is a whole record of this set's saves
  bool committing = false;  // a live save (ours, or the question file's owner's) holds its record
  std::vector<Name> names;  // the record's files, the question file last
  // Our records (with their directory), removed once the names are given.
  std::vector<std::string> records;
  // Our hidden files of the set other than the new files still to take
  // their names (with their directory); the records not included.
  std::vector<std::string> leftovers;
  // Files under the set's hidden names that are another user's.
  std::vector<std::string> foreign;
};

// familyFiles: the family's file names as on disk without their directory
// (for the hidden names of the earlier form); subject: the question file's
// name as typed, for failures.
Plan plan(FileSystem& fs, const SaveNames& names, const std::vector<std::string>& familyFiles,
          std::string_view subject);

// What finishing a save needs of whoever holds the set (store/set_hold.h).
class Holder {
 public:
  // The question file's new file, opened and given the editor's lock (lock:
  // what takeWriteLock told; kept: a lock the kernel keeps), has taken the
  // question file's name: it is held from now on, the old one let go.
  virtual void holdNewQuestionFile(int fd, const struct stat& info, bool kept, int lock) = 0;
  // The descriptor held of the question file (-1: none), which the
  // directory's flush may go through.
  virtual int heldDescriptor() const = 0;
  // The family's name of a file number as typed ("" when not known): the
  // subject of a failure on that file.
  virtual std::string_view typedName(int number) const = 0;

 protected:
  ~Holder() = default;
};

// A load's first step on what saves cut short left: the plan made and
// carried out. 75 while another save is giving its files their names.
// Every name that does not hold its new file yet is given it (the question
// file last, held before it takes the name), the directory flushed, then
// the record and the leftovers removed. Whether it removed everything it
// found (what it cannot remove now, the next load tries again).
bool finish(FileSystem& fs, const SaveNames& names, const std::vector<std::string>& familyFiles,
            std::string_view subject, Holder& holder);

}  // namespace save_recovery
}  // namespace quorle
