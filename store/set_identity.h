#pragma once
// What the eight names of a set hold at one moment, so that a reader can
// tell that no save came between its look before and its look after: saves
// never wait for readers (store/file_locks.h), readers read again instead.

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <functional>

#include "store/family.h"
#include "store/file_system.h"

namespace quorle {

struct NameIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t changedSeconds = 0;
  long changedNanoseconds = 0;
  bool operator==(const NameIdentity&) const = default;
};
using SetIdentity = std::array<NameIdentity, kFamilySize>;

// What each name holds (itself, should it be a link), in the family's order.
SetIdentity setIdentity(const FamilyNames& names, FileSystem& fs = realFileSystem());

// Calls read until it read the set whole: it said so (false: it saw a save
// giving the names their new files), and the names held the same files
// before and after it. Between tries it sleeps a moment, for at most
// kLockWaitMilliseconds in all: false when saves kept coming (what the last
// read got may then be a mix).
bool readWhole(const FamilyNames& names, const std::function<bool()>& read,
               FileSystem& fs = realFileSystem());

}  // namespace quorle
