// The program's global allocation functions: those of the C++ library, done
// the same way (malloc, the new-handler, std::bad_alloc), but compiled with
// the program.
//
// The program links the C++ run time in (cmake/lean_link.cmake), and the
// linker puts the library's pieces after all of the program's code: the
// allocation functions, which every part of the program calls from the
// first moment, would alone keep a stretch of memory near the end of the
// program file mapped. Defined here, they lie with the code that calls them.
// The library's other forms (nothrow, arrays) come down to these.

#include <cstdlib>
#include <new>

namespace {

std::size_t atLeastOne(std::size_t size) { return size == 0 ? 1 : size; }

// Calls the new-handler until it gives up, as operator new does.
void outOfMemory() {
  std::new_handler handler = std::get_new_handler();
  if (handler == nullptr) throw std::bad_alloc();
  handler();
}

}  // namespace

void* operator new(std::size_t size) {
  for (;;) {
    if (void* p = std::malloc(atLeastOne(size))) return p;
    outOfMemory();
  }
}

void* operator new(std::size_t size, std::align_val_t alignment) {
  auto align = static_cast<std::size_t>(alignment);
  // An alignment must be a power of two.
  if (align == 0 || (align & (align - 1)) != 0) throw std::bad_alloc();
  if (align < sizeof(void*)) align = sizeof(void*);
  for (;;) {
    void* p = nullptr;
    if (posix_memalign(&p, align, atLeastOne(size)) == 0) return p;
    outOfMemory();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return ::operator new(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
