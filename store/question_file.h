#pragma once
// The open files of a question-set family under their file numbers, and
// their operations. Every failure is raised with its error number.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/run_state.h"
#include "runtime/string_value.h"

namespace quorle {

class FileSystem;  // store/file_system.h: the seam tests use for faults

class QuestionFiles : public FileCloser {
 public:
  // Uses the real file system.
  QuestionFiles();
  explicit QuestionFiles(FileSystem& fs);
  ~QuestionFiles() override;

  void openAppend(std::string_view name, int number);
  void openRead(std::string_view name, int number);
  void writeLine(int number, std::string_view text);
  StringValue readLine(int number);
  // The bytes of a file open for reading, as they are, from its reading
  // position to its end (the position moves there): a tool's look at the
  // file under the same open and lock as a load's.
  std::string readRemainingBytes(int number);
  bool isAtEnd(int number);
  void closeAll();
  void deleteFile(std::string_view name);

  // The number is open for reading (50, 57, 51 otherwise): a load tests the
  // file before the table entry it reads into.
  void checkReadable(int number);

  void closeAllFiles() override { closeAll(); }

  // --- the steps of a save that never loses the set on disk ---
  // The checks of deleteFile (55, 63, 52, 75 when the file could not be
  // removed or replaced), without removing anything. The file is then held
  // against other quorles until the save ends.
  void checkReplaceable(std::string_view name);
  // Opens the number for appending with the checks of openAppend, on a new
  // temporary file beside the name that will replace it.
  void openReplacement(std::string_view name, int number);
  // The close that ends a save (store/family_replacement.h): the end
  // markers, everything flushed to disk, the new files renamed over the old
  // ones (".Q" last), the directory flushed, the old files removed. A
  // failure puts back every old file and raises its error. Other open files
  // are closed as closeAll does.
  void closeAndReplace();
  // Removes the temporary files of a save that did not reach
  // closeAndReplace and lets go of the held files. closeAll does the same.
  void abandonReplacements() noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorle
