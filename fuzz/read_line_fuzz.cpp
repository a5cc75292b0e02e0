// readLine over one file of arbitrary bytes, read as a load reads a table
// file: lines while isAtEnd says more are left, then one more past the end.
// Every line and every failure (15 for a line too long, 54 past the end) is
// the one the reading rules give; no line holds a CR or a 00 byte; every
// readLine takes at least one byte, so the reading ends.

#include <cstdint>
#include <string>

#include "fuzz/family_oracle.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_dir.h"
#include "runtime/failure.h"
#include "runtime/string_value.h"
#include "store/question_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorle::fuzz::enterFuzzDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string name = quorle::fuzz::inFuzzDir("FUZZ.Q");
  quorle::fuzz::writeFile(name, bytes);
  quorle::StringSpace::Scope space;
  quorle::QuestionFiles files;
  quorle::fuzz::OracleFile oracle(bytes);
  const std::string about = "file of " + std::to_string(size) + " bytes " +
                            quorle::fuzz::hexBytes(bytes);

  try {
    files.openRead(name, 1);
  } catch (const quorle::Failure& f) {
    FUZZ_CHECK(false, "openRead failed with " + std::to_string(f.number));
  }
  // Lines up to the end and past it, until error 54 (or 15): at most one
  // line per byte, and one more.
  bool ended = false;
  for (std::size_t lines = 0; lines <= size + 1; ++lines) {
    const bool last = files.isAtEnd(1);
    FUZZ_CHECK(last == oracle.atEnd(), about + ": isAtEnd differs at line " +
                                           std::to_string(lines));
    int expectedError = 0;
    const std::optional<std::string> expected = oracle.readLine(expectedError);
    int error = 0;
    std::string line;
    try {
      line = std::string(files.readLine(1).view());
    } catch (const quorle::Failure& f) {
      error = f.number;
    }
    FUZZ_CHECK(error == expectedError, about + ": line " + std::to_string(lines) + " failed with " +
                                           std::to_string(error) + ", expected " +
                                           std::to_string(expectedError));
    if (error != 0) {
      ended = true;
      break;
    }
    FUZZ_CHECK(line.find('\r') == std::string::npos && line.find('\0') == std::string::npos,
               about + ": a line holds CR or 00");
    FUZZ_CHECK(line == *expected, about + ": line " + std::to_string(lines) + " reads " +
                                      quorle::fuzz::hexBytes(line) + ", expected " +
                                      quorle::fuzz::hexBytes(*expected));
  }
  FUZZ_CHECK(ended, about + ": more lines than bytes");
  files.closeAll();
  FUZZ_CHECK(quorle::fuzz::readFile(name) == bytes, about + ": reading changed the file");
  return 0;
}
