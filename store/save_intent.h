#pragma once
// The record a save writes, flushes to disk and locks before it gives the
// first new file its name, and removes once every name holds its new file
// (store/family_replacement.h): for each file of the save, its name, the
// hidden name its new file waits under, and the new and the old file by
// inode number and size. A load that finds the record finishes the save it
// tells of (store/interrupted_save.h): the new files are complete on disk
// before the record is written, so whatever name does not hold its new file
// yet is given it.
//
// The bytes end with a checksum of everything before it: a record cut short
// by a crash while it was written is no record (no name had changed yet).

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle {

struct IntentEntry {
  int number = 0;         // the file number
  std::string name;       // the family file's name, without its directory (as on disk)
  std::string temporary;  // the new file's hidden name, without its directory
  ino_t newInode = 0;
  off_t newSize = 0;
  ino_t oldInode = 0;  // 0: the name held no file
  off_t oldSize = 0;
};

std::string encodeIntent(const std::vector<IntentEntry>& entries);
// Nothing when the bytes are not a whole record.
std::optional<std::vector<IntentEntry>> decodeIntent(std::string_view bytes);

// The longest record: eight files with names of 255 bytes, and room to spare.
inline constexpr std::size_t kLongestIntent = 8192;

}  // namespace quorle
