#pragma once
// Helpers shared by the runtime tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "runtime/failure.h"

namespace quorle::testing {

// Runs the body and checks that it fails with exactly this error number.
template <typename Body>
::testing::AssertionResult failsWith(int number, Body&& body) {
  try {
    body();
  } catch (const Failure& failure) {
    if (failure.number == number) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "failed with error " << failure.number
                                         << " instead of " << number;
  }
  return ::testing::AssertionFailure() << "did not fail (expected error " << number << ")";
}

#define EXPECT_FAILURE(number, ...) \
  EXPECT_TRUE(::quorle::testing::failsWith(number, [&] { __VA_ARGS__; }))

// While one exists, every allocation of at least `minimum` bytes made with
// operator new throws std::bad_alloc (smaller ones, such as the test
// framework's own, go through).
class FailingAllocations {
 public:
  explicit FailingAllocations(std::size_t minimum);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};

// Bytes of a given length, each different from its neighbour, zero bytes
// included.
inline std::string bytesOf(std::size_t length, unsigned char seed = 0) {
  std::string s(length, '\0');
  for (std::size_t i = 0; i < length; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

}  // namespace quorle::testing
