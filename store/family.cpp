/*
 * Joins a base name with the extensions in kFamily, for one file or for the whole table.
 */
#include "store/family.h"

#include <string>

namespace quorle {

StringValue familyName(const StringValue& base, const FamilyFile& file) {
  return concatText(base, file.extension);
}

FamilyNames familyNames(std::string_view base) {
  FamilyNames names;
  for (const FamilyFile& file : kFamily) {
    std::string name(base);
    name += file.extension;
    // Moving the temporary hands its charge over, so each name is charged once.
    names[familyIndex(file)] = StringValue(name);
  }
  return names;
}

}  // namespace quorle
