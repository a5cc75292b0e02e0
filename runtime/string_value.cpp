#include "runtime/string_value.h"

#include <new>
#include <utility>

#include "runtime/error_numbers.h"
#include "runtime/failure.h"

namespace quorle {
namespace {

// The process's one space. constinit: it exists before any static object
// that could hold a string, and its destructor does nothing.
constinit StringSpace processSpace;
constinit StringSpace* activeSpace = &processSpace;


// A heap copy of the bytes; running out of memory is error 7.
std::string copyBytes(std::string_view bytes) {
  try {
    return std::string(bytes);
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// StringSpace

void StringSpace::allocate(std::size_t length) {
  const std::size_t need = length + kOverhead;
  if (owned_ + need > peak_) peak_ = owned_ + need;
  if (capacity_ - tail_ < need) {
    // Compaction: the orphans go, the owned values close up in their order,
    // so the placed values end where the owned bytes end.
    tail_ = owned_;
    ++compactions_;
    if (capacity_ - tail_ < need) raiseError(kErrorStringSpaceFull);
  }
  tail_ += need;
  owned_ += need;
}

void StringSpace::release(std::size_t length) noexcept {
  // The value stays placed (its bytes count in the tail) until compaction.
  owned_ -= length + kOverhead;
}

StringSpace& StringSpace::active() { return *activeSpace; }

StringSpace::Scope::Scope() : previous_(activeSpace) { activeSpace = &space_; }

StringSpace::Scope::Scope(std::size_t capacity) : space_(capacity), previous_(activeSpace) {
  activeSpace = &space_;
}

StringSpace::Scope::~Scope() { activeSpace = previous_; }

// ---------------------------------------------------------------------------
// StringValue

StringValue StringValue::fromBytes(std::string&& bytes) {
  if (bytes.size() > kMaxLength) raiseError(kErrorStringTooLong);
  StringValue value;
  if (!bytes.empty()) {
    StringSpace& space = StringSpace::active();
    space.allocate(bytes.size());
    value.bytes_ = std::move(bytes);
    value.space_ = &space;
  }
  return value;
}

StringValue::StringValue(std::string_view bytes) {
  if (bytes.size() > kMaxLength) raiseError(kErrorStringTooLong);
  if (bytes.empty()) return;
  // The bytes first: if they cannot be had, nothing has been charged.
  std::string copy = copyBytes(bytes);
  StringSpace& space = StringSpace::active();
  space.allocate(copy.size());
  bytes_ = std::move(copy);
  space_ = &space;
}

StringValue::StringValue(const StringValue& other) : StringValue(other.view()) {}

StringValue::StringValue(StringValue&& other) noexcept
    : bytes_(std::move(other.bytes_)), space_(std::exchange(other.space_, nullptr)) {
  other.bytes_.clear();
}

// Assignment makes the new copy while the old value still counts, and only
// then orphans the old value. So replacing m bytes by n bytes needs n + 8
// free bytes (after compaction) with the m + 8 of the old value still owned;
// when they are not there, error 82 leaves the target as it was. Assigning a
// value to itself is no exception: it is copied like any other.
StringValue& StringValue::operator=(const StringValue& other) {
  StringValue copy(other);
  *this = std::move(copy);
  return *this;
}

StringValue& StringValue::operator=(StringValue&& other) noexcept {
  if (this == &other) return *this;
  if (space_ != nullptr) space_->release(bytes_.size());
  bytes_ = std::move(other.bytes_);
  space_ = std::exchange(other.space_, nullptr);
  other.bytes_.clear();
  return *this;
}

StringValue::~StringValue() {
  if (space_ != nullptr) space_->release(bytes_.size());
}

// ---------------------------------------------------------------------------
// Operations

namespace {

StringValue joined(std::string_view a, std::string_view b) {
  const std::size_t length = a.size() + b.size();
  if (length > StringValue::kMaxLength) raiseError(kErrorStringTooLong);
  std::string bytes;
  try {
    bytes.reserve(length);
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory);
  }
  bytes.append(a);
  bytes.append(b);
  return StringValue::fromBytes(std::move(bytes));
}

}  // namespace

StringValue concatText(const StringValue& a, const StringValue& b) {
  return joined(a.view(), b.view());
}

StringValue concatText(std::string_view a, const StringValue& b) { return joined(a, b.view()); }

StringValue concatText(const StringValue& a, std::string_view b) { return joined(a.view(), b); }

bool textEquals(const StringValue& a, const StringValue& b) noexcept {
  return a.view() == b.view();
}

bool textEquals(const StringValue& a, std::string_view b) noexcept { return a.view() == b; }

void assignText(StringValue& target, const StringValue& source) { target = source; }

void assignText(StringValue& target, std::string_view source) {
  // The copy is made before the target lets go, so a source that views the
  // target's own bytes is safe too.
  StringValue copy(source);
  target = std::move(copy);
}

void assignText(StringValue& target, StringValue&& source) {
  if (&target == &source) return;
  if (source.empty()) {
    target = StringValue();
    return;
  }
  // The copy's charge comes first: error 82 leaves both as they were.
  StringSpace& space = StringSpace::active();
  space.allocate(source.size());
  if (target.space_ != nullptr) target.space_->release(target.bytes_.size());
  if (source.space_ != nullptr) source.space_->release(source.bytes_.size());
  target.bytes_ = std::move(source.bytes_);
  target.space_ = &space;
  source.bytes_.clear();
  source.space_ = nullptr;
}

void assignNewText(StringValue& target, std::string_view bytes) {
  if (bytes.size() > StringValue::kMaxLength) raiseError(kErrorStringTooLong);
  if (bytes.empty()) {
    target = StringValue();
    return;
  }
  // The room first: if it cannot be had, nothing has been charged (the
  // target's value stays as it is in a larger buffer).
  try {
    target.bytes_.reserve(bytes.size());
  } catch (const std::bad_alloc&) {
    raiseError(kErrorOutOfMemory);
  }
  StringSpace& space = StringSpace::active();
  space.allocate(bytes.size());  // the new value
  try {
    space.allocate(bytes.size());  // its copy, while the new value still counts
  } catch (...) {
    space.release(bytes.size());
    throw;
  }
  space.release(bytes.size());  // the new value, used up
  if (target.space_ != nullptr) target.space_->release(target.bytes_.size());
  target.bytes_.assign(bytes.data(), bytes.size());
  target.space_ = &space;
}

}  // namespace quorle
