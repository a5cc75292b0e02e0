#pragma once
// The one family-on-disk helper of the tests: a set's eight files written
// with the bytes given (the store's FamilyBytes: the one writer,
// familyBytes and savedFamily, makes them) and read back, and the same
// bytes by extension for tests that name the files so.

#include <map>
#include <optional>
#include <string>

#include "store/family.h"
#include "store/family_bytes.h"

namespace quorle::test {

// The file of the set named base (a path): base followed by the extension.
std::string familyPath(const std::string& base, const FamilyFile& file);

// Every file written with its bytes; one given as nothing is removed.
void writeFamily(const std::string& base, const FamilyBytes& files);
// Every file's bytes; nothing for one that does not exist.
FamilyBytes readFamily(const std::string& base);

// The files present, by extension (".Q" .. ".NO").
std::map<std::string, std::string> byExtension(const FamilyBytes& files);
// The files by extension, one not named as nothing.
FamilyBytes fromExtensions(const std::map<std::string, std::string>& files);

}  // namespace quorle::test
