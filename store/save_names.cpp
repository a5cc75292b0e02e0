#include "store/save_names.h"

#include <cstdint>

#include "store/file_calls.h"

namespace quorle {
namespace {

constexpr std::string_view kPrefix = ".quorle-";
constexpr std::size_t kKeyDigits = 16;
constexpr std::size_t kRandomLength = 6;
constexpr std::string_view kIntentSuffix = ".intent";
constexpr std::string_view kHoldSuffix = ".hold";

bool alphanumeric(std::string_view text) {
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::uint64_t fnv1a64(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a byte above 127 would be sign-extended where char is signed, and names
    // and checksums would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string hexDigits(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(kKeyDigits, '0');
  // Fills from the right, lowest four bits first, so leading zeros stay: 42 gives
  // "000000000000002a".
  for (std::size_t i = kKeyDigits; i-- > 0; value >>= 4) hex[i] = kDigits[value & 15];
  return hex;
}

SaveNames SaveNames::forQuestionFile(const std::string& name) {
  SaveNames names;
  auto [directory, file] = splitName(name);
  names.directory_ = std::move(directory);
  names.key_ = hexDigits(fnv1a64(file));
  return names;
}

std::string SaveNames::temporary(std::string_view random) const {
  std::string name = directory_;
  name.append(kPrefix).append(key_).append("-").append(random);
  return name;
}

std::string SaveNames::intent(std::string_view random) const {
  return temporary(random).append(kIntentSuffix);
}

std::string SaveNames::hold(std::string_view random) const {
  return temporary(random).append(kHoldSuffix);
}

std::string SaveNames::intent() const {
  std::string name = directory_;
  name.append(kPrefix).append(key_).append(kIntentSuffix);
  return name;
}

bool SaveNames::isTemporary(std::string_view name) const {
  const std::size_t head = kPrefix.size() + kKeyDigits + 1;
  if (name.size() != head + kRandomLength) return false;
  if (name.substr(0, kPrefix.size()) != kPrefix) return false;
  if (name.substr(kPrefix.size(), kKeyDigits) != key_) return false;
  // This test keeps the intent record out: its name is also 31 bytes long with the same key, and
  // "intent" passes as six alphanumeric characters, but a dot stands where a temporary has its
  // dash.
  if (name[head - 1] != '-') return false;
  return alphanumeric(name.substr(head));
}

bool SaveNames::isIntent(std::string_view name) const {
  if (name == splitName(intent()).second) return true;
  return name.size() > kIntentSuffix.size() && name.ends_with(kIntentSuffix) &&
         isTemporary(name.substr(0, name.size() - kIntentSuffix.size()));
}

bool SaveNames::isHold(std::string_view name) const {
  return name.size() > kHoldSuffix.size() && name.ends_with(kHoldSuffix) &&
         isTemporary(name.substr(0, name.size() - kHoldSuffix.size()));
}

bool isEarlierTemporary(std::string_view name, const std::vector<std::string>& familyFiles) {
  static constexpr std::string_view kMark = ".quorle-";
  static constexpr std::string_view kOld = ".old";
  for (const std::string& file : familyFiles) {
    // "." + file + ".quorle-" + 6, then possibly ".old" + 6.
    const std::size_t head = 1 + file.size() + kMark.size();
    // For a family file "A.Q", both ".A.Q.quorle-x1Y2z3" and ".A.Q.quorle-x1Y2z3.oldab12CD" match.
    // A failed test moves on to the next file, since the name may belong to another member of the
    // family.
    if (name.size() < head + kRandomLength) continue;
    if (name[0] != '.' || name.substr(1, file.size()) != file) continue;
    if (name.substr(1 + file.size(), kMark.size()) != kMark) continue;
    std::string_view rest = name.substr(head);
    if (!alphanumeric(rest.substr(0, kRandomLength))) continue;
    rest.remove_prefix(kRandomLength);
    if (rest.empty()) return true;
    if (rest.size() == kOld.size() + kRandomLength && rest.substr(0, kOld.size()) == kOld &&
        alphanumeric(rest.substr(kOld.size())))
      return true;
  }
  return false;
}

}  // namespace quorle
