#pragma once
// The open files of a question-set family under their file numbers, and
// their operations, and the set they belong to, held open from a load's
// first step to the owner's end. Every failure is raised with its error
// number, the name it concerns as typed (the name handed to the operation,
// or the open file's) and, where the number alone does not say why, a cause.
//
// The locks (store/file_locks.h): a file open for appending is kept from
// other quorles' appending (75), but may be read; a file open for reading
// may be read by others too, and keeps only a deletion out: saves never wait
// for readers (a reader that must see the set whole reads it again when a
// save came between: store/set_identity.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/run_state.h"
#include "runtime/string_value.h"
#include "store/family.h"

namespace quorle {

class FileSystem;  // store/file_system.h: the seam tests use for faults

// A file open for reading is read in chunks of up to this many bytes (fewer
// when less of the file is left): the reading rules see the same bytes
// whatever the size of a chunk, and fewer, larger reads are quicker.
inline constexpr std::size_t kReadChunkBytes = 65536;

// A read that goes on this long (a line of millions of 00 bytes, which the
// reading passes over) lets the run hear the break key and the window's
// events every so many bytes, as a wait does.
inline constexpr std::size_t kBytesBetweenReadChecks = 4 * 1024 * 1024;
inline constexpr std::size_t kLongestZeroRun = 65536;

class QuestionFiles : public FileCloser {
 public:
  // Uses the real file system.
  QuestionFiles();
  explicit QuestionFiles(FileSystem& fs);
  ~QuestionFiles() override;

  // A load's first step, before the question file is opened for appending
  // (store/set_hold.h): the question file's name checked as openAppend
  // checks it; a name that is a symbolic link refused (75); the set held
  // against other quorles (75 when one has it open); a save that was cut
  // short finished and what it left removed.
  void openSet(const FamilyNames& names);
  // A save's first step: the set held again should its question file have
  // become another file since (75 when another quorle has that one).
  void holdSet(const FamilyNames& names);

  // Refuses (75) a name that is a symbolic link, and a file that is open
  // here already under another number (two names of the set that are one
  // file).
  void openAppend(std::string_view name, int number);
  void openRead(std::string_view name, int number);
  void writeLine(int number, std::string_view text);
  // The run whose checkDuringLongWork a long read calls (none: no check).
  void setLongReadCheck(RunState* run);
  StringValue readLine(int number);
  // readLine with the line stored in the target at once: charged and
  // failing as the line's value assigned to it (assignNewText), the line's
  // bytes copied once. A failure leaves the target as it was.
  void readLineInto(int number, StringValue& target);
  // The bytes of a file open for reading, as they are, from its reading
  // position to its end (the position moves there): a tool's look at the
  // file under the same open and lock as a load's. A run of 00 bytes, which
  // the reading passes over, is kept to its first kLongestZeroRun bytes: the
  // lines read are the same, and a file of gigabytes of them costs no more.
  std::string readRemainingBytes(int number);
  // The next line by the reading rules, however long it is (a tool's look
  // at every line), with where its bytes stand in the file: from `begin` to
  // `end`, before the CR or the end marker that ends it. `tooLong`: readLine
  // would fail on it (15).
  struct LineAsRead {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text;
    bool tooLong = false;
  };
  LineAsRead readLineAsIs(int number);
  bool isAtEnd(int number);
  void closeAll();
  void deleteFile(std::string_view name);

  // The number is open for reading (50, 57, 51 otherwise): a load tests the
  // file before the table entry it reads into.
  void checkReadable(int number);

  void closeAllFiles() override { closeAll(); }

  // --- the steps of a save that never loses the set on disk ---
  // The checks of deleteFile (55, 63, 52, 75 when the file could not be
  // removed or replaced), and that the set could be loaded again after the
  // save (75 for a file we may not write), without removing anything.
  void checkReplaceable(std::string_view name);
  // Opens the number for appending with the checks of openAppend, on a new
  // temporary file beside the name that will replace it.
  void openReplacement(std::string_view name, int number);
  // The first half of the close that ends a save (store/family_replacement.h),
  // all of it that can fail: the new files' end markers written, each file
  // flushed to disk, the record of intent made. A failure removes the new
  // files and raises its error: the old set as it was.
  void prepareReplacement();
  // The second half, which reports nothing (the first half first, when it
  // has not been done): the new files given the old ones' names (".Q"
  // last), the directory flushed, the record and the old files removed;
  // what cannot be done now, the next load does. Other open files are
  // closed as closeAll does.
  void closeAndReplace();
  // Removes the temporary files of a save that did not pass
  // prepareReplacement and lets go of the held files; a save that passed it
  // is finished instead (a stop after "!" keeps the new set). closeAll does
  // the same.
  void abandonReplacements() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorle
