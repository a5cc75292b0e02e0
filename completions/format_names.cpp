// Prints the names of the exchange formats, apart by blanks, in the order
// of the table: what the build puts into the bash completion.

#include <cstdio>
#include <string>

#include "tools/formats.h"

int main() {
  std::string names;
  for (const quorle::tools::FormatRow& row : quorle::tools::formatTable()) {
    if (!names.empty()) names += ' ';
    names += row.name;
  }
  std::puts(names.c_str());
  return 0;
}
