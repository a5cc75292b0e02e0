/*
 * Reads the record of intent first, then compares each of its entries by inode and size with what
 * stands under the final and the hidden name. After that the directory is listed for the remaining
 * hidden files, so that a new file still waiting for its name is not counted as a leftover.
 * findInterruptedSave turns this plan into a state and two lists, and a live save's lock outranks
 * everything else found.
 */
#include "store/interrupted_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_locks.h"
#include "store/file_name.h"

namespace quorle {
namespace save_recovery {
namespace {

// The inode and size decide, since the old file may stand under the same name. A failed lstat
// counts as no match.
bool isFile(FileSystem& fs, const std::string& path, ino_t inode, off_t size) {
  struct stat info;
  return fs.lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_ino == inode &&
         info.st_size == size;
}

// The record's bytes, and whether a live save holds it; nothing when there
// is no record.
struct Record {
  std::string bytes;
  bool whole = false;  // read in full (not longer than any record)
  bool locked = false;
};

// Only ENOENT means no record; other failures to open raise.
std::optional<Record> readRecord(FileSystem& fs, const std::string& path,
                                 std::string_view subject) {
  // A link makes this open fail and a pipe does not make it wait; fstat then sorts out what else
  // is not a regular file.
  const int opened = openFile(fs, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (opened < 0) {
    if (errno == ENOENT) return std::nullopt;
    raiseError(errorNumberFor(errno, FileAction::Open), subject);
  }
  PendingDescriptor fd(fs, opened);
  Record record;
  struct stat info;
  if (fs.fstat(fd.fd(), &info) != 0) raiseError(errorNumberFor(errno, FileAction::Open), subject);
  // Something other than a file counts as a record that is neither whole nor locked.
  if (!S_ISREG(info.st_mode)) {
    fd.close();
    return record;
  }
  // Asked before the size is judged, so an overlong record still shows its live save.
  const int held = lockHeldElsewhere(fs, fd.fd(), LockByte::Editor, F_WRLCK);
  if (held < 0) raiseError(errorNumberFor(errno, FileAction::Open), subject);
  record.locked = held == 1;
  // This also bounds the resize below.
  if (info.st_size > static_cast<off_t>(kLongestIntent)) {
    fd.close();
    return record;
  }
  record.bytes.resize(static_cast<std::size_t>(info.st_size));
  const ssize_t got = readAllAt(fs, fd.fd(), record.bytes.data(), record.bytes.size(), 0);
  if (got < 0) raiseError(kErrorDeviceIo, subject);
  // The file may have shrunk since fstat, so only the bytes read are kept.
  record.bytes.resize(static_cast<std::size_t>(got));
  record.whole = true;
  fd.close();
  return record;
}

}  // namespace

Plan plan(FileSystem& fs, const SaveNames& names, const std::vector<std::string>& familyFiles,
          std::string_view subject) {
  Plan plan;
  const std::string& dir = names.directory();
  std::vector<std::string> waiting;  // hidden names of new files still to take their names
  if (std::optional<Record> record = readRecord(fs, names.intent(), subject)) {
    plan.recorded = true;
    plan.committing = record->locked;
    std::optional<std::vector<IntentEntry>> entries;
    if (record->whole) entries = decodeIntent(record->bytes);
    if (entries) {
      plan.whole = true;
      for (IntentEntry& entry : *entries) {
        Name name;
        // Both flags stay false when neither name holds the recorded inode and size; a hidden file
        // there can then end up among the leftovers.
        name.done = isFile(fs, dir + entry.name, entry.newInode, entry.newSize);
        name.found = !name.done && isFile(fs, dir + entry.temporary, entry.newInode, entry.newSize);
        // Kept out of the leftovers below: removing it would lose the new file.
        if (name.found) waiting.push_back(entry.temporary);
        // Moved last, because the checks above still read the entry.
        name.entry = std::move(entry);
        plan.names.push_back(std::move(name));
      }
      // The question file last, as a save gives the names.
      std::stable_partition(plan.names.begin(), plan.names.end(),
                            [](const Name& n) { return n.entry.number != kQuestionFile.number; });
    }
  }
  // The hidden files: a directory that cannot be listed has none that can
  // be found (and removed).
  if (auto listed = fs.listDirectory(directoryPath(dir))) {
    // Sorted, so the result does not depend on the directory's own order.
    std::sort(listed->begin(), listed->end());
    for (const std::string& file : *listed) {
      if (!names.isTemporary(file) && !isEarlierTemporary(file, familyFiles)) continue;
      if (std::find(waiting.begin(), waiting.end(), file) != waiting.end()) continue;
      plan.leftovers.push_back(dir + file);
    }
  }
  return plan;
}

}  // namespace save_recovery

// onDisk and files keep the order of names, so a position found in files leads back to the name as
// given.
InterruptedSave findInterruptedSave(const FamilyNames& names, FileSystem& fs) {
  std::vector<std::string> onDisk;
  for (const StringValue& name : names) onDisk.push_back(systemFileName(name.view()));
  std::vector<std::string> files;
  for (const std::string& name : onDisk) files.push_back(splitName(name).second);
  const std::size_t q = familyIndex(kQuestionFile);
  const SaveNames saveNames = SaveNames::forQuestionFile(onDisk[q]);
  const save_recovery::Plan plan = save_recovery::plan(fs, saveNames, files, names[q].view());

  InterruptedSave found;
  found.toRemove = plan.leftovers;
  if (plan.recorded) found.toRemove.push_back(saveNames.intent());
  // The hidden files belong to a save at work, so the caller is given nothing to remove. The lock
  // alone decides, even when the record is not whole.
  if (plan.committing) {
    found.state = InterruptedSave::State::Committing;
    found.toRemove.clear();
    return found;
  }
  for (const save_recovery::Name& name : plan.names) {
    if (!name.found) continue;
    // Entries carry no directory, so they are matched against the bare names; one outside the
    // family is reported by its path on disk.
    const auto at = std::find(files.begin(), files.end(), name.entry.name);
    found.toFinish.push_back(
        at == files.end()
            ? saveNames.directory() + name.entry.name
            : std::string(names[static_cast<std::size_t>(at - files.begin())].view()));
  }
  // A whole record means Interrupted even with toFinish empty, as when every name was given and
  // only the record remained.
  if (plan.whole)
    found.state = InterruptedSave::State::Interrupted;
  else if (!found.toRemove.empty())
    found.state = InterruptedSave::State::LeftBehind;
  return found;
}

}  // namespace quorle
