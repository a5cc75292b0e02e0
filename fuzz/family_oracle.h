#pragma once
// A plain reading of the family files' rules, for the store's fuzz targets:
// what the load's open pass makes of a file, and the lines readLine gives.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorle::fuzz {

constexpr char kEndMarker = 0x1A;
constexpr std::size_t kLongestLine = 32767;

// A file after it was opened for appending and closed: one end marker at
// the end (a missing or empty file becomes the marker alone).
inline std::string afterOpenPass(std::optional<std::string_view> bytes) {
  std::string out(bytes.value_or(std::string_view()));
  if (out.empty() || out.back() != kEndMarker) out.push_back(kEndMarker);
  return out;
}

// The reading rules over the bytes of one file.
class OracleFile {
 public:
  explicit OracleFile(std::string bytes) : bytes_(std::move(bytes)) {}

  bool atEnd() const { return position_ + 1 >= bytes_.size(); }

  // The next line, or the error number readLine fails with: 54 with no byte
  // left, 15 for a line of 32768 text bytes or more.
  std::optional<std::string> readLine(int& error) {
    error = 0;
    if (position_ >= bytes_.size()) {
      error = 54;
      return std::nullopt;
    }
    std::string line;
    while (position_ < bytes_.size()) {
      const char b = bytes_[position_++];
      if (b == '\r') {
        if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
        break;
      }
      if (b == '\0') continue;
      if (b == kEndMarker && position_ == bytes_.size()) break;
      if (line.size() == kLongestLine) {
        error = 15;
        return std::nullopt;
      }
      line.push_back(b);
    }
    return line;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace quorle::fuzz
