#pragma once
// The command-line tools: what main runs when quorle is given arguments.

#include <string_view>

namespace quorle::tools {

// Exit statuses of every tool.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // problems found, or refused to write
inline constexpr int kExitUsage = 2;

// quorle with at least one argument: --help, --version (this version) or a
// tool with its arguments. Writes to the standard output and error, reads the standard
// input where a tool is told to; needs no terminal. The locale must be set.
int runCommandLine(int argc, char** argv, std::string_view version);

}  // namespace quorle::tools
