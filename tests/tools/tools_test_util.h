#pragma once
// What the tools' tests share: sets written as the editor saves them, the
// family's files read back, a readable question.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "store/family.h"
#include "store/file_locks.h"
#include "store/file_system.h"
#include "tests/store/store_test_util.h"
#include "tests/support/family_files.h"
#include "tests/support/test_support.h"
#include "tools/set_files.h"

namespace quorle::tools::test {

using quorle::test::readBytes;
using quorle::test::TempDir;
using quorle::test::writeBytes;

// A question from UTF-8 texts: the question, five choices as typed (the
// editor's marks are added), the answer.
inline QuestionTexts typed(std::string_view question, std::array<std::string_view, 5> choices,
                           std::string_view answer) {
  static const std::array<std::string_view, 5> marks = {"①", "②", "③", "④", "⑤"};
  QuestionTexts q;
  q[0] = sj(question);
  for (std::size_t c = 0; c < 5; ++c) q[1 + c] = sj(std::string(marks[c]) + std::string(choices[c]));
  q[6] = sj(answer);
  return q;
}

// The set's files as the editor's save leaves them.
inline void writeSaved(const std::string& base, const std::vector<QuestionTexts>& questions) {
  quorle::test::writeFamily(base, savedFamily(questions));
}

// Each file of the set by its extension; missing files are absent.
inline std::map<std::string, std::string> familyFiles(const std::string& base) {
  return quorle::test::byExtension(quorle::test::readFamily(base));
}

inline SetName nameOf(const std::string& base) { return SetName{base, base}; }

// The set held as an editor holds it from its load to its end: the editor's
// lock on the question file, taken the way the store takes it, until the
// object goes.
class HeldByAnEditor {
 public:
  explicit HeldByAnEditor(const std::string& base)
      : fd_(::open((base + std::string(kQuestionFile.extension)).c_str(), O_RDWR | O_CLOEXEC)) {
    if (fd_ < 0 || takeLock(realFileSystem(), fd_, LockByte::Editor, F_WRLCK) != 0) std::abort();
  }
  ~HeldByAnEditor() { ::close(fd_); }
  HeldByAnEditor(const HeldByAnEditor&) = delete;
  HeldByAnEditor& operator=(const HeldByAnEditor&) = delete;

 private:
  int fd_;
};

// The set's save, of the questions given, cut short by a kill just after
// the first of its files took its new name: the editor's next load finishes
// it. The set must hold as many questions, saved, beforehand.
void interruptedSave(const std::string& base, const std::vector<QuestionTexts>& questions);

}  // namespace quorle::tools::test
