#pragma once
// The error numbers the family's file operations raise for the kernel's
// refusals (errno), by what was asked when it refused.

#include <string>

namespace quorle {

class FileSystem;

// What the file system was asked to do when it refused.
enum class FileAction {
  Open,    // open an existing file (reading)
  Create,  // create or open for writing, make or rename a directory entry
  Write,   // write or flush to disk
  Remove,  // delete, or check that a file could be deleted or replaced
};

// The error number for the refusal err of the action.
int errorNumberFor(int err, FileAction action);

// The same for an open of the name that failed with err: ENOENT on an
// existing file's open is 55 when the directory part does not exist either.
int openErrorNumberFor(FileSystem& fs, int err, const std::string& name, FileAction action);

// Lock refusals that mean the file system keeps no locks at all: the file
// is used without one rather than not at all.
bool locksUnsupported(int err);

// Refusals of a swap of two names that mean the kernel or the file system
// cannot swap names at all (rather than that these two may not be swapped).
bool swappingUnsupported(int err);

}  // namespace quorle
