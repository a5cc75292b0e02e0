#pragma once
// The locks quorle takes on the files of a set: locks of open file
// descriptions (fcntl F_OFD_SETLK), each on one byte far past the end of any
// file, so that they never cover a byte of the file itself, nor the ranges
// another program may lock in it. Each byte has its own meaning:
//
//   Editor    on the question file, exclusive: the set is open in an editor
//             (or a tool that loads it), from its load's first step to its
//             end, across its saves; on a save's record of intent, exclusive,
//             while the save gives its new files their names; on a hold file
//             (store/set_hold.h), exclusive, while it exists.
//   Appender  exclusive, while a file is open for appending.
//   Reader    shared, while a file is open for reading, taken if it can be:
//             it keeps only a deletion of the file out. Nobody waits for it.
//
// Only the exclusive locks mean anything to another quorle, and they are
// looked for as such: an exclusive lock needs a descriptor open for
// writing, so only someone who may write the file can take one. Shared locks
// (anyone who may read a file can take one, on any of its bytes, as backup
// programs do on whole files) never keep a quorle from loading or saving:
// where they stand in the way of an exclusive lock, the file is used without
// it (takeWriteLock says so).
//
// A lock belongs to the open file description: a second open of the same
// file, in this process as in another, is another owner, and closing the
// descriptor lets go of its locks. Where the file system keeps no locks, the
// files are used without them.

#include <fcntl.h>
#include <cerrno>
#include <sys/types.h>

#include <string_view>

#include "store/file_errors.h"

namespace quorle {

class FileSystem;

enum class LockByte { Editor, Appender, Reader };

// Takes the lock of the type (F_RDLCK, F_WRLCK) at once: 0 when taken or
// when the file system keeps no locks; EAGAIN when another owner holds one
// in the way; otherwise the errno of the refusal. kept, when given, tells
// which 0 it was: true for a lock the kernel keeps.
int takeLock(FileSystem& fs, int fd, LockByte byte, short type, bool* kept = nullptr);

// The exclusive lock (the descriptor open for writing), at once: as
// takeLock, but EAGAIN only when another owner's exclusive lock is in the
// way; kOnlySharedLocksInTheWay when only shared ones are (readers': the
// lock is not taken, and the file is to be used without it).
int takeWriteLock(FileSystem& fs, int fd, LockByte byte, bool* kept = nullptr);
inline constexpr int kOnlySharedLocksInTheWay = EBUSY;

// How long a reader waits, at most, for saves to let it read a set whole.
inline constexpr int kLockWaitMilliseconds = 5000;

// Whether another owner holds a lock that one of the type would meet, without
// taking it (the descriptor may be open for reading only): 1 yes, 0 no (or
// the file system keeps no locks), -1 with errno set when it cannot be told.
// F_RDLCK asks for exclusive locks alone, F_WRLCK for any.
int lockHeldElsewhere(FileSystem& fs, int fd, LockByte byte, short type);

// Raises a refusal of takeLock or takeWriteLock with the subject (nothing
// for 0 and kOnlySharedLocksInTheWay): 75 with FailureCause::SetOpenElsewhere when another owner holds a
// lock in the way, otherwise the action's error number for the errno.
void raiseLockRefusal(int err, FileAction action, std::string_view subject);

// Lets go of this owner's lock on the byte (nothing when it holds none).
void releaseLock(FileSystem& fs, int fd, LockByte byte);

}  // namespace quorle
