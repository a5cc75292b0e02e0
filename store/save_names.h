#pragma once
// The names of the files a save of a set makes beside the set's own, in the
// same directory: hidden, and of one fixed length whatever the set's name,
// so that every name that loads can also be saved.
//
//   .quorle-KKKKKKKKKKKKKKKK-RRRRRR         a new file until it takes its
//                                           name, or an old one set aside
//                                           (R: random)
//   .quorle-KKKKKKKKKKKKKKKK-RRRRRR.intent  the record of a save giving its
//                                           new files their names
//                                           (store/save_intent.h)
//   .quorle-KKKKKKKKKKKKKKKK-RRRRRR.hold    a hold on the set where readers'
//                                           locks keep the question file's
//                                           lock out (store/set_hold.h)
//
// K is the set's key: 16 hexadecimal digits of a hash of the question file's
// name (as on disk, without its directory). Every one of these files is
// made under a name picked at random at that moment, with O_EXCL (and
// never through a link): a name someone else has taken already is left to
// him and another one picked, so nobody can make a save fail, or hand it
// his file, by taking a name first. Beside a set in a shared folder they may
// be anyone's: the store acts only on those of its own user (a record found
// is carried out, a hidden file removed, a hold file counted, only when it
// is ours), and leaves the others where they are.
//
// An earlier form of the record had one fixed name,
// .quorle-KKKKKKKKKKKKKKKK.intent; a load still reads it when it is ours.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorle {

// FNV-1a, 64 bits: the key of the names, and the intent record's checksum.
std::uint64_t fnv1a64(std::string_view bytes);
// The value's 16 hexadecimal digits (lower case), as the key and the checksum
// are written.
std::string hexDigits(std::uint64_t value);

class SaveNames {
 public:
  SaveNames() = default;
  // For the set whose question file has this name (as on disk).
  static SaveNames forQuestionFile(const std::string& name);

  bool valid() const { return !key_.empty(); }
  // The directory part, its "/" kept ("" for the current directory).
  const std::string& directory() const { return directory_; }
  // A hidden file name with this random part (as FileSystem::randomSuffix).
  std::string temporary(std::string_view random) const;
  std::string intent(std::string_view random) const;
  std::string hold(std::string_view random) const;
  // The earlier form's record name (read, never written).
  std::string intent() const;
  // The name without its directory is one of the set's hidden files of the
  // first kind, a record (of either form), a hold file.
  bool isTemporary(std::string_view name) const;
  bool isIntent(std::string_view name) const;
  bool isHold(std::string_view name) const;

 private:
  std::string directory_;
  std::string key_;
};

// The hidden names an earlier form of the save used, with the family's file
// name (without its directory) in them: ".NAME.EXT.quorle-XXXXXX" and
// "...oldXXXXXX". A load removes these as well.
bool isEarlierTemporary(std::string_view name, const std::vector<std::string>& familyFiles);

}  // namespace quorle
