#pragma once
// One file of a set read line by line as the load reads it (after the load's
// open pass, which gives a file without an end marker one), with where each
// line's bytes stand, for check's look at every line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle::tools {

struct ScannedLine {
  std::size_t begin = 0;  // the line's bytes in the file, without what ends it
  std::size_t end = 0;
  std::string text;       // what readLine gives (a 00 byte is left out)
  bool tooLong = false;   // 32768 text bytes or more: readLine fails with error 15
};

struct ScannedFile {
  bool present = false;
  // The lines a load reads before the file is at its end (fewer than two
  // bytes left): for the question file, one per question.
  std::vector<ScannedLine> lines;
  bool endMarker = false;  // the file's last byte is the end marker
  // Lines (indexes) that begin with an end marker which is not the file's
  // last byte: bytes after an end marker, read as text.
  std::vector<std::size_t> afterMarker;
};

ScannedFile scanFile(const std::optional<std::string>& bytes);

}  // namespace quorle::tools
