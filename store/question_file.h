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
  bool isAtEnd(int number);
  void closeAll();
  void deleteFile(std::string_view name);

  void closeAllFiles() override { closeAll(); }

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace quorle
