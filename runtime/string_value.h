#pragma once
// String values and the one string space that accounts for them.
//
// Every non-empty StringValue that exists (a variable, a table entry, an
// intermediate result) is charged to the StringSpace at its length plus 8
// bytes. The bytes themselves live on the heap; the space keeps the
// placement model exact: values are placed one after another, a released
// value is orphaned, and orphans come back only through compaction, which
// runs when a new value of length n does not find n + 8 bytes in the free
// tail. Error 82 is raised when it still does not fit after compaction.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorle {

class StringSpace {
 public:
  static constexpr std::size_t kCapacity = 65530;
  static constexpr std::size_t kOverhead = 8;

  StringSpace() = default;
  // A space of another size. One too large to be filled lets a run go on
  // where the editor's would stop with error 82, and peak() tells how much
  // of the editor's space that run needs.
  explicit StringSpace(std::size_t capacity) : capacity_(capacity) {}
  StringSpace(const StringSpace&) = delete;
  StringSpace& operator=(const StringSpace&) = delete;

  // Charges a new value of length n (n > 0): compaction first when the free
  // tail is smaller than n + 8; error 82 when it still is.
  void allocate(std::size_t length);
  // Orphans a value of length n (n > 0) that was charged here.
  void release(std::size_t length) noexcept;

  // The end of the placed values (owned and orphaned), in bytes.
  std::size_t tail() const { return tail_; }
  // Bytes held by owned values, bookkeeping included.
  std::size_t owned() const { return owned_; }
  std::size_t freeTail() const { return capacity_ - tail_; }
  std::size_t compactions() const { return compactions_; }
  std::size_t capacity() const { return capacity_; }
  // The most that the owned values and a value being charged came to at
  // one moment, bookkeeping included: what the space must hold for the run
  // so far. A run fails with error 82 exactly when this passes the
  // capacity, whatever compaction does.
  std::size_t peak() const { return peak_; }

  // The space new values are charged to: the process's one space, or the
  // one a Scope installed.
  static StringSpace& active();

  // Installs a fresh space as the active one for its lifetime (tests and
  // benchmarks); the previous one comes back afterwards. Values charged to
  // it must be gone before it ends.
  class Scope;

 private:
  std::size_t capacity_ = kCapacity;
  std::size_t tail_ = 0;
  std::size_t owned_ = 0;
  std::size_t peak_ = 0;
  std::size_t compactions_ = 0;
};

class StringSpace::Scope {
 public:
  Scope();
  explicit Scope(std::size_t capacity);
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  StringSpace& space() { return space_; }

 private:
  StringSpace space_;
  StringSpace* previous_;
};

class StringValue {
 public:
  static constexpr std::size_t kMaxLength = 32767;

  StringValue() noexcept = default;
  // A new value with these bytes: error 15 above 32767 bytes, 82 when the
  // space has no room.
  explicit StringValue(std::string_view bytes);
  // The same, taking the bytes over instead of copying them (a line just
  // read, a concatenation just built).
  static StringValue fromBytes(std::string&& bytes);
  StringValue(const StringValue& other);
  StringValue(StringValue&& other) noexcept;
  // Assignment copies (assignText); a failure leaves the target unchanged.
  // The new copy is charged while the old value still counts; only then is
  // the old value orphaned. A move hands the charge over and makes nothing.
  StringValue& operator=(const StringValue& other);
  StringValue& operator=(StringValue&& other) noexcept;
  ~StringValue();

  std::string_view view() const noexcept { return bytes_; }
  const std::string& bytes() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }

 private:
  friend void assignText(StringValue& target, StringValue&& source);
  friend void assignNewText(StringValue& target, std::string_view bytes);

  std::string bytes_;
  StringSpace* space_ = nullptr;  // where a non-empty value is charged
};

// a followed by b: error 15 when the result would pass 32767 bytes.
StringValue concatText(const StringValue& a, const StringValue& b);
// The same with a constant of the program (a mark, an extension) for one
// side: a constant is no value of the space, only the result is charged.
StringValue concatText(std::string_view a, const StringValue& b);
StringValue concatText(const StringValue& a, std::string_view b);
// Byte-exact equality.
bool textEquals(const StringValue& a, const StringValue& b) noexcept;
bool textEquals(const StringValue& a, std::string_view b) noexcept;
// target holds a copy of source; on failure target keeps its value.
void assignText(StringValue& target, const StringValue& source);
void assignText(StringValue& target, std::string_view source);
// The same for an intermediate result that is used up by the assignment: the
// space is charged exactly as for a copy (the new value while the source
// still counts, then both the source and the old value orphaned), but the
// bytes move instead of being copied. Storing a result (concatText, inkey,
// a formed name) goes through here, never through a move assignment, which
// hands the charge over and so charges less than the copy.
void assignText(StringValue& target, StringValue&& source);
// assignText(target, StringValue(bytes)): a new value of the bytes (a line
// just read) stored at once. The space is charged and the failures come
// exactly as for those two steps (15, 7, then 82 for the new value and 82
// for its copy, the target unchanged by any of them; then the new value and
// the target's old value orphaned), but the bytes are copied only once,
// into the target's own buffer, which keeps its room for the next value.
// The bytes must not be the target's own.
void assignNewText(StringValue& target, std::string_view bytes);

}  // namespace quorle
