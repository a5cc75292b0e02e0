#include "store/interrupted_save.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"
#include "store/file_calls.h"
#include "store/file_errors.h"
#include "store/file_locks.h"
#include "store/file_name.h"

namespace quorle {
namespace save_recovery {
namespace {

// A new file of ours under the hidden name, as the record has it.
bool isOurFile(FileSystem& fs, const std::string& path, ino_t inode, off_t size, uid_t me) {
  struct stat info;
  return fs.lstat(path, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == me &&
         info.st_ino == inode && info.st_size == size;
}

// A record's bytes, and whether a live save holds it; nothing when there is
// no such file, or it is no regular file of the owner's.
struct Record {
  std::string path;
  std::string bytes;
  bool whole = false;  // read in full (not longer than any record)
  bool locked = false;
  struct timespec changed {};
};

std::optional<Record> readRecord(FileSystem& fs, const std::string& path, uid_t owner,
                                 bool readBytes, std::string_view subject) {
  const int opened = openFile(fs, path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (opened < 0) {
    // Gone meanwhile, a link put there meanwhile, or not ours to read.
    if (errno == ENOENT || errno == ELOOP || errno == EACCES) return std::nullopt;
    raiseError(errorNumberFor(errno, FileAction::Open), subject);
  }
  PendingDescriptor fd(fs, opened);
  Record record;
  record.path = path;
  struct stat info;
  if (fs.fstat(fd.fd(), &info) != 0) raiseError(errorNumberFor(errno, FileAction::Open), subject);
  if (!S_ISREG(info.st_mode) || info.st_uid != owner) {
    fd.close();
    return std::nullopt;
  }
  record.changed = info.st_mtim;
  // A live save holds its record with the editor's exclusive lock.
  const int held = lockHeldElsewhere(fs, fd.fd(), LockByte::Editor, F_RDLCK);
  if (held < 0) raiseError(errorNumberFor(errno, FileAction::Open), subject);
  record.locked = held == 1;
  if (!readBytes || info.st_size > static_cast<off_t>(kLongestIntent)) {
    fd.close();
    return record;
  }
  record.bytes.resize(static_cast<std::size_t>(info.st_size));
  const ssize_t got = readAllAt(fs, fd.fd(), record.bytes.data(), record.bytes.size(), 0);
  if (got < 0) raiseError(kErrorDeviceIo, subject);
  record.bytes.resize(static_cast<std::size_t>(got));
  record.whole = true;
  fd.close();
  return record;
}

// The record's entries when every one of them gives one of the set's
// names, at most once, a new file of the save's own form: anything else is
// no record of this set's saves.
std::optional<std::vector<IntentEntry>> setEntries(const Record& record, const SaveNames& names,
                                                   const std::vector<std::string>& familyFiles) {
  if (!record.whole) return std::nullopt;
  std::optional<std::vector<IntentEntry>> entries = decodeIntent(record.bytes);
  if (!entries || entries->empty()) return std::nullopt;
  std::vector<bool> named(familyFiles.size(), false);
  for (const IntentEntry& entry : *entries) {
    const auto at = std::find(familyFiles.begin(), familyFiles.end(), entry.name);
    if (at == familyFiles.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(at - familyFiles.begin());
    if (index >= kFamilySize || named[index] || kFamily[index].number != entry.number ||
        !names.isTemporary(entry.temporary))
      return std::nullopt;
    named[index] = true;
  }
  return entries;
}

}  // namespace

Plan plan(FileSystem& fs, const SaveNames& names, const std::vector<std::string>& familyFiles,
          std::string_view subject) {
  Plan plan;
  const std::string& dir = names.directory();
  const uid_t me = fs.effectiveUid();
  // The question file's owner: a save of his that is giving the names their
  // new files is one a reader waits for.
  std::optional<uid_t> questionOwner;
  if (struct stat info; fs.lstat(dir + familyFiles[familyIndex(kQuestionFile)], &info) == 0)
    questionOwner = info.st_uid;

  // The set's hidden files, by listing the directory: one that cannot be
  // listed has none that can be found, but for the earlier record's fixed
  // name.
  std::vector<std::string> listed;
  if (auto files = fs.listDirectory(directoryPath(dir)))
    listed = std::move(*files);
  else
    listed.push_back(splitName(names.intent()).second);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> hidden;  // ours, without the directory
  std::vector<Record> records;      // ours
  for (const std::string& file : listed) {
    const bool isRecord = names.isIntent(file);
    if (!isRecord && !names.isTemporary(file) && !isEarlierTemporary(file, familyFiles)) continue;
    const std::string path = dir + file;
    struct stat info;
    if (fs.lstat(path, &info) != 0) continue;  // gone meanwhile (or never there)
    if (info.st_uid != me) {
      // Someone else's: left where it is. Only a live save's record of the
      // question file's owner is waited for.
      plan.foreign.push_back(path);
      if (isRecord && S_ISREG(info.st_mode) && questionOwner == info.st_uid) {
        if (std::optional<Record> record = readRecord(fs, path, info.st_uid, false, subject))
          plan.committing = plan.committing || record->locked;
      }
      continue;
    }
    if (!isRecord) {
      hidden.push_back(file);
      continue;
    }
    if (std::optional<Record> record = readRecord(fs, path, me, true, subject)) {
      plan.committing = plan.committing || record->locked;
      plan.records.push_back(record->path);
      records.push_back(std::move(*record));
    } else if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
      // Ours but not readable as a record: removed with the rest.
      plan.records.push_back(path);
    } else {
      plan.leftovers.push_back(path);
    }
  }
  plan.recorded = !plan.records.empty();

  // The record carried out: the newest whole one of this set's saves that
  // still has new files to give their names (a save's record is removed
  // once its names are given, so there is one unless removing failed).
  std::vector<std::string> waiting;  // hidden names of new files still to take their names
  std::optional<std::vector<Name>> chosen;
  struct timespec chosenTime {};
  int chosenRank = -1;
  for (const Record& record : records) {
    std::optional<std::vector<IntentEntry>> entries = setEntries(record, names, familyFiles);
    if (!entries) continue;
    plan.whole = true;
    std::vector<Name> found;
    bool any = false;
    for (IntentEntry& entry : *entries) {
      Name name;
      name.done = isOurFile(fs, dir + entry.name, entry.newInode, entry.newSize, me);
      name.found = !name.done &&
                   isOurFile(fs, dir + entry.temporary, entry.newInode, entry.newSize, me);
      any = any || name.found;
      name.entry = std::move(entry);
      found.push_back(std::move(name));
    }
    // One with new files still waiting before one without; the newest.
    const int rank = any ? 1 : 0;
    const bool newer = record.changed.tv_sec > chosenTime.tv_sec ||
                       (record.changed.tv_sec == chosenTime.tv_sec &&
                        record.changed.tv_nsec > chosenTime.tv_nsec);
    if (rank > chosenRank || (rank == chosenRank && newer)) {
      chosen = std::move(found);
      chosenRank = rank;
      chosenTime = record.changed;
    }
  }
  if (chosen) {
    plan.names = std::move(*chosen);
    for (const Name& name : plan.names)
      if (name.found) waiting.push_back(name.entry.temporary);
    // The question file last, as a save gives the names.
    std::stable_partition(plan.names.begin(), plan.names.end(),
                          [](const Name& n) { return n.entry.number != kQuestionFile.number; });
  }
  for (const std::string& file : hidden) {
    if (std::find(waiting.begin(), waiting.end(), file) != waiting.end()) continue;
    plan.leftovers.push_back(dir + file);
  }
  return plan;
}

bool finish(FileSystem& fs, const SaveNames& names, const std::vector<std::string>& files,
            std::string_view subject, Holder& holder) {
  const Plan plan = save_recovery::plan(fs, names, files, subject);
  if (plan.committing)
    raiseError(kErrorAccessDenied, subject, FailureCause::SetOpenElsewhere);
  const std::string& dir = names.directory();
  auto subjectOf = [&](const IntentEntry& entry) {
    const std::string_view typed = holder.typedName(entry.number);
    return typed.empty() ? subject : typed;
  };

  // The new question file is held before it takes the name.
  std::optional<PendingDescriptor> newQuestion;
  struct stat newInfo {};
  bool newKept = false;
  int newLock = 0;
  for (const Name& n : plan.names) {
    if (!n.found || n.entry.number != kQuestionFile.number) continue;
    const int opened =
        openFile(fs, dir + n.entry.temporary, O_RDWR | O_NOFOLLOW | O_NONBLOCK, 0);
    if (opened < 0) raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    newQuestion.emplace(fs, opened);
    if (fs.fstat(opened, &newInfo) != 0)
      raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    newLock = takeWriteLock(fs, opened, LockByte::Editor, &newKept);
    raiseLockRefusal(newLock, FileAction::Create, subject);
  }

  // Every name that does not hold its new file yet is given it, the
  // question file last. Readers are not waited for: one that read
  // meanwhile sees the names change under it and reads again.
  bool renamed = false;
  for (const Name& n : plan.names) {
    if (!n.found) continue;
    if (fs.rename(dir + n.entry.temporary, dir + n.entry.name) != 0)
      raiseError(errorNumberFor(errno, FileAction::Create), subjectOf(n.entry));
    renamed = true;
    if (n.entry.number == kQuestionFile.number) {
      // The old question file's descriptor goes, and its locks with it.
      holder.holdNewQuestionFile(newQuestion->release(), newInfo, newKept, newLock);
    }
  }
  if (renamed) {
    if (const int error = flushDirectory(fs, directoryPath(dir), holder.heldDescriptor()))
      raiseError(error, subject);
  }
  // The record, then whatever else is left: the next load tries again for
  // what cannot be removed now.
  bool removedAll = true;
  for (const std::string& record : plan.records)
    if (fs.unlink(record) != 0) removedAll = false;
  for (const std::string& leftover : plan.leftovers)
    if (fs.unlink(leftover) != 0) removedAll = false;
  return removedAll;
}

}  // namespace save_recovery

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
  found.toRemove.insert(found.toRemove.end(), plan.records.begin(), plan.records.end());
  found.foreign = plan.foreign;
  if (plan.committing) {
    found.state = InterruptedSave::State::Committing;
    found.toRemove.clear();
    return found;
  }
  for (const save_recovery::Name& name : plan.names) {
    if (!name.found) continue;
    const auto at = std::find(files.begin(), files.end(), name.entry.name);
    found.toFinish.push_back(
        at == files.end()
            ? saveNames.directory() + name.entry.name
            : std::string(names[static_cast<std::size_t>(at - files.begin())].view()));
  }
  if (plan.whole)
    found.state = InterruptedSave::State::Interrupted;
  else if (!found.toRemove.empty())
    found.state = InterruptedSave::State::LeftBehind;
  return found;
}

}  // namespace quorle
