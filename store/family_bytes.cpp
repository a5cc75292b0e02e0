#include "store/family_bytes.h"

#include "runtime/number_text.h"
#include "store/memory_file_system.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace quorle {

FamilyBytes familyBytes(const std::vector<QuestionTexts>& questions,
                        std::optional<std::string_view> countLine) {
  FamilyBytes out;
  for (std::size_t t = 0; t < kTableCount; ++t) {
    std::string bytes;
    for (const QuestionTexts& q : questions) bytes.append(q[t]).append(kLineEnd);
    bytes += kEndMarker;
    out[familyIndex(*kTableFiles[t])] = std::move(bytes);
  }
  std::string count;
  if (countLine) count.append(*countLine).append(kLineEnd);
  count += kEndMarker;
  out[familyIndex(kCountFile)] = std::move(count);
  return out;
}

FamilyBytes savedFamily(const std::vector<QuestionTexts>& questions) {
  // The save's loop: past 300, or at the first empty question text.
  std::size_t written = 0;
  while (written < questions.size() &&
         written < static_cast<std::size_t>(QuestionSet::kHighestIndex) &&
         !questions[written][kQuestionText].empty())
    ++written;
  const std::vector<QuestionTexts> saved(questions.begin(),
                                         questions.begin() + static_cast<std::ptrdiff_t>(written));
  return familyBytes(saved, numberToText(static_cast<double>(written)));
}

FileLines fileLines(const std::optional<std::string>& bytes) {
  FileLines out;
  if (!bytes) return out;
  out.present = true;
  const std::string_view file(*bytes);
  out.endMarker = !file.empty() && file.back() == kEndMarker;
  // The load's own steps on the file, over its bytes in memory: the open
  // pass, then the read pass line by line until the file is at its end.
  MemoryFileSystem fs;
  const std::string name = "file";
  fs.put(name, *bytes);
  QuestionFiles files(fs);
  constexpr int kNumber = 1;
  files.openAppend(name, kNumber);
  files.closeAll();
  files.openRead(name, kNumber);
  while (!files.isAtEnd(kNumber)) {
    QuestionFiles::LineAsRead line = files.readLineAsIs(kNumber);
    if (line.begin + 1 < file.size() && file[line.begin] == kEndMarker)
      out.afterMarker.push_back(out.lines.size());
    out.lines.push_back(FileLine{line.begin, line.end, std::move(line.text), line.tooLong});
  }
  files.closeAll();
  return out;
}

}  // namespace quorle
