#include "tests/support/family_files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorle::test {

std::string familyPath(const std::string& base, const FamilyFile& file) {
  return base + std::string(file.extension);
}

void writeFamily(const std::string& base, const FamilyBytes& files) {
  for (const FamilyFile& file : kFamily) {
    const std::string path = familyPath(base, file);
    const std::optional<std::string>& bytes = files[familyIndex(file)];
    if (!bytes) {
      ::unlink(path.c_str());
      continue;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
}

FamilyBytes readFamily(const std::string& base) {
  FamilyBytes files;
  for (const FamilyFile& file : kFamily) {
    std::ifstream in(familyPath(base, file), std::ios::binary);
    if (!in) continue;
    // A name that is a directory opens, and reads as nothing.
    std::ostringstream all;
    all << in.rdbuf();
    files[familyIndex(file)] = all.str();
  }
  return files;
}

std::map<std::string, std::string> byExtension(const FamilyBytes& files) {
  std::map<std::string, std::string> out;
  for (const FamilyFile& file : kFamily)
    if (files[familyIndex(file)]) out[std::string(file.extension)] = *files[familyIndex(file)];
  return out;
}

FamilyBytes fromExtensions(const std::map<std::string, std::string>& files) {
  FamilyBytes out;
  for (const FamilyFile& file : kFamily) {
    const auto it = files.find(std::string(file.extension));
    if (it != files.end()) out[familyIndex(file)] = it->second;
  }
  return out;
}

}  // namespace quorle::test
