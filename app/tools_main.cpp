// quorle-tools: the command-line tools, the program quorle hands its
// arguments to. A program of its own, so that the editor, started without
// arguments, carries none of the tools' code or of what that code sets up
// when a program starts (the C++ streams of the command-line parser).

#include <cstdio>
#include <exception>

#include "platform/terminal_locale.h"
#include "tools/tools.h"

#ifndef QUORLE_VERSION
#define QUORLE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
  quorle::platform::setUpLocale();
  try {
    return quorle::tools::runCommandLine(argc, argv, QUORLE_VERSION);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quorle: internal error: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "quorle: internal error\n");
  }
  return 1;
}
