// A replacement of the global operator new for the runtime tests, so that
// the out-of-memory paths (error 7) can be reached on purpose.

#include <cstdlib>
#include <new>

#include "tests/runtime/runtime_test_support.h"

namespace {
std::size_t failFrom = 0;  // 0: nothing fails
}

namespace quorle::testing {
FailingAllocations::FailingAllocations(std::size_t minimum) { failFrom = minimum; }
FailingAllocations::~FailingAllocations() { failFrom = 0; }
}  // namespace quorle::testing

void* operator new(std::size_t size) {
  if (failFrom != 0 && size >= failFrom) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
