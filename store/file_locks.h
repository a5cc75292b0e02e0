#pragma once
// The locks quorle takes on the files of a set: locks of open file
// descriptions (fcntl F_OFD_SETLK), each on one byte far past the end of any
// file, so that they never cover a byte of the file itself, nor the ranges
// another program may lock in it. Each byte has its own meaning:
//
//   Editor    on the question file, exclusive: the set is open in an editor
//             (or a tool that loads it), from its load's first step to its
//             end, across its saves; on a save's record of intent, exclusive,
//             while the save gives its new files their names.
//   Appender  exclusive, while a file is open for appending.
//   Reader    shared, while a file is open for reading; exclusive on the
//             question file, for a moment, while a save gives the new files
//             their names, so that a reader (which opens the question file
//             first) sees the old set or the new one, never a mix.
//
// A lock belongs to the open file description: a second open of the same
// file, in this process as in another, is another owner, and closing the
// descriptor lets go of its locks. Where the file system keeps no locks, the
// files are used without them.

#include <fcntl.h>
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

// The same, waiting while another owner holds one in the way, for at most a
// few seconds (kLockWaitMilliseconds), in short sleeps.
int takeLockWaiting(FileSystem& fs, int fd, LockByte byte, short type);
inline constexpr int kLockWaitMilliseconds = 5000;

// Whether another owner holds a lock that one of the type would meet, without
// taking it (the descriptor may be open for reading only): 1 yes, 0 no (or
// the file system keeps no locks), -1 with errno set when it cannot be told.
int lockHeldElsewhere(FileSystem& fs, int fd, LockByte byte, short type);

// Raises a refusal of takeLock or takeLockWaiting with the subject (nothing
// for 0): 75 with FailureCause::SetOpenElsewhere when another owner holds a
// lock in the way, otherwise the action's error number for the errno.
void raiseLockRefusal(int err, FileAction action, std::string_view subject);

// Lets go of this owner's lock on the byte (nothing when it holds none).
void releaseLock(FileSystem& fs, int fd, LockByte byte);

}  // namespace quorle
