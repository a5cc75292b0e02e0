#pragma once
// The ring of key codes the window fills: 256 slots, at most 255 codes.

#include <array>
#include <cstdint>
#include <optional>

namespace quorle {

class KeyQueue {
 public:
  static constexpr int kSlots = 256;

  // False when the queue is full: the code is dropped (the caller beeps).
  bool push(std::uint8_t code) {
    if (full()) return false;
    slots_[write_] = code;
    write_ = static_cast<std::uint8_t>(write_ + 1);
    return true;
  }
  std::optional<std::uint8_t> pop() {
    if (empty()) return std::nullopt;
    std::uint8_t c = slots_[read_];
    read_ = static_cast<std::uint8_t>(read_ + 1);
    return c;
  }
  std::optional<std::uint8_t> peek() const {
    if (empty()) return std::nullopt;
    return slots_[read_];
  }
  void clear() { read_ = write_; }
  bool empty() const { return read_ == write_; }
  bool full() const { return static_cast<std::uint8_t>(write_ + 1) == read_; }
  int size() const { return static_cast<std::uint8_t>(write_ - read_); }

 private:
  std::uint8_t read_ = 0;
  std::uint8_t write_ = 0;
  std::array<std::uint8_t, kSlots> slots_{};
};

}  // namespace quorle
