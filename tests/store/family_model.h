#pragma once
// A small reference model of a question set's eight files, written from
// their rules alone and sharing nothing with the store: what the load's open
// pass leaves on disk, how a line is read, the load's steps with their line
// numbers and error numbers, the room its texts take in the string space,
// and the bytes a save writes. The store's model test runs the store and
// this model over the same bytes and compares.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorle::test::model {

// The files in the order of their file numbers 1 to 8: seven tables, then
// the count file.
inline constexpr std::array<std::string_view, 8> kExtensions = {".Q",  ".S1", ".S2", ".S3",
                                                                ".S4", ".S5", ".A",  ".NO"};
inline constexpr std::size_t kFiles = kExtensions.size();
inline constexpr std::size_t kTables = 7;
inline constexpr std::size_t kCountFile = 7;
inline constexpr int kHighestIndex = 300;        // of every table
inline constexpr std::size_t kLongestText = 32767;
inline constexpr char kMarker = '\x1A';
inline constexpr std::size_t kSpace = 65530;     // the string space
inline constexpr std::size_t kOverhead = 8;      // ... taken by each value besides its bytes

// The files' bytes as they stand (nothing for a missing file).
using Files = std::array<std::optional<std::string>, kFiles>;
// The files' bytes once they all exist.
using Bytes = std::array<std::string, kFiles>;

// The open pass: a missing file is created and closed, the single marker; a
// file that ends in the marker is left as it is; any other gains one.
inline std::string afterOpenPass(const std::optional<std::string>& bytes) {
  if (!bytes) return std::string(1, kMarker);
  if (!bytes->empty() && bytes->back() == kMarker) return *bytes;
  return *bytes + kMarker;
}

inline Bytes afterOpenPass(const Files& files) {
  Bytes out;
  for (std::size_t i = 0; i < kFiles; ++i) out[i] = afterOpenPass(files[i]);
  return out;
}

// One file open for reading.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}

  // Fewer than two unread bytes.
  bool atEnd() const { return position_ + 1 >= bytes_.size(); }

  // One line by the reading rules: 0 and the text, or the error (54 past
  // the end, 15 for a text that is too long).
  int readLine(std::string& text) {
    if (position_ >= bytes_.size()) return 54;
    std::string line;
    while (position_ < bytes_.size()) {
      const char byte = bytes_[position_++];
      if (byte == '\r') {
        if (position_ < bytes_.size() && bytes_[position_] == '\n') ++position_;
        break;
      }
      if (byte == '\0') continue;
      if (byte == kMarker && position_ == bytes_.size()) break;
      line.push_back(byte);
    }
    if (line.size() > kLongestText) return 15;
    text = std::move(line);
    return 0;
  }

 private:
  const std::string& bytes_;
  std::size_t position_ = 0;
};

// A question set in memory: seven tables of entries 0 to 300 and the count,
// and the bytes that the run's owned string values take in the string space
// (the set's and, from the start, whatever else the run holds).
struct Set {
  explicit Set(std::size_t ownedBefore) : owned(ownedBefore) {
    for (auto& table : tables) table.assign(kHighestIndex + 1, std::string());
  }
  std::array<std::vector<std::string>, kTables> tables;
  std::string count;
  std::size_t owned;

  static std::size_t charge(const std::string& text) {
    return text.empty() ? 0 : text.size() + kOverhead;
  }
  // Stores a text read (an intermediate value) in the target by a copy:
  // while the copy is made, the text read, the copy and the target's old
  // value are all owned. false (error 82) when they do not fit.
  bool assignRead(std::string& target, std::string text) {
    if (!text.empty() && owned + 2 * charge(text) > kSpace) return false;
    owned = owned - charge(target) + charge(text);
    target = std::move(text);
    return true;
  }
  // Stores a constant: only the copy is made.
  void assignConstant(std::string& target, std::string text) {
    owned = owned - charge(target) + charge(text);
    target = std::move(text);
  }
};

// How a load or a save ended: 0 or the error, and the failing step's line.
struct Outcome {
  int error = 0;
  int line = 0;
  bool operator==(const Outcome&) const = default;
};

// The load's read pass, count and question loop over the files as the open
// pass left them, into the set.
inline Outcome load(const Bytes& files, Set& set) {
  std::vector<Reader> readers;
  for (const std::string& bytes : files) readers.emplace_back(bytes);
  // [43] the count file at its end: "0"; else [44] its first line.
  if (readers[kCountFile].atEnd()) {
    set.assignConstant(set.count, "0");
  } else {
    std::string text;
    if (const int error = readers[kCountFile].readLine(text)) return {error, 44};
    if (!set.assignRead(set.count, std::move(text))) return {82, 44};
  }
  for (int n = 1;; ++n) {
    // [45] the question file alone decides.
    if (readers[0].atEnd()) return {};
    // [47] to [53]: the file, the entry (none above 300), the line.
    for (std::size_t t = 0; t < kTables; ++t) {
      const int line = 47 + static_cast<int>(t);
      if (n > kHighestIndex) return {9, line};
      std::string text;
      if (const int error = readers[t].readLine(text)) return {error, line};
      if (!set.assignRead(set.tables[t][static_cast<std::size_t>(n)], std::move(text)))
        return {82, line};
    }
  }
}

// What a save writes: questions 1 up to the first empty question text (at
// most 300), one line each, the marker; the count as a blank and its digits.
inline Bytes save(Set& set) {
  int k = 0;
  while (k < kHighestIndex && !set.tables[0][static_cast<std::size_t>(k + 1)].empty()) ++k;
  Bytes out;
  for (std::size_t t = 0; t < kTables; ++t) {
    for (int n = 1; n <= k; ++n) out[t] += set.tables[t][static_cast<std::size_t>(n)] + "\r\n";
    out[t] += kMarker;
  }
  set.assignRead(set.count, " " + std::to_string(k));
  out[kCountFile] = set.count + "\r\n" + kMarker;
  return out;
}

}  // namespace quorle::test::model
