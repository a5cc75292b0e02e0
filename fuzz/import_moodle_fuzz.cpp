// Import of arbitrary Moodle XML documents (fuzz/import_fuzz.h says what must hold).

#include <cstddef>
#include <cstdint>

#include "fuzz/import_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorle::fuzz::initializeImportFuzz();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return quorle::fuzz::importOne(quorle::tools::Format::Moodle, data, size);
}
