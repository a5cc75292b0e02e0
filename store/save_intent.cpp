/*
 * Turns a save's entries into one checksummed text and back. encodeIntent writes a header, a count
 * and one line per entry, then a closing line with the hash of all before it. decodeIntent tests
 * that hash first, then consumes the text from the front through take and takeBytes, so its reads
 * must keep the order of the writes. A mismatch anywhere gives nothing rather than part of a list.
 */
#include "store/save_intent.h"

#include <charconv>
#include <cstdint>

#include "store/save_names.h"

namespace quorle {
namespace {

constexpr std::string_view kHeader = "quorle save 1\n";
constexpr std::string_view kEnd = "end ";

void appendNumber(std::string& out, unsigned long long value) {
  out += std::to_string(value);
}

// Reads "<decimal><stop>" from the front of the text.
template <typename Number>
bool take(std::string_view& text, Number& value, char stop) {
  unsigned long long parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Digits that run to the end of the text fail, because the stop must follow them: with a space
  // as stop, "42 7" gives 42 and leaves "7", while "42" alone is refused.
  if (error != std::errc() || end == text.data() || end == text.data() + text.size() ||
      *end != stop)
    return false;
  value = static_cast<Number>(parsed);
  // A number too large for its field changes in the cast: 5000000000 read into a 32-bit int
  // becomes 705032704, which differs from the parsed value.
  if (static_cast<unsigned long long>(value) != parsed) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
  return true;
}

// Reads "<length>:<bytes>" from the front of the text.
bool takeBytes(std::string_view& text, std::string& value) {
  std::size_t length = 0;
  // The length comes first so that a name may hold spaces, colons or line ends. It is checked
  // against what is left because substr would silently return fewer bytes.
  if (!take(text, length, ':') || length > text.size()) return false;
  value.assign(text.substr(0, length));
  text.remove_prefix(length);
  return true;
}

}  // namespace

std::string encodeIntent(const std::vector<IntentEntry>& entries) {
  std::string out(kHeader);
  appendNumber(out, entries.size());
  out += '\n';
  for (const IntentEntry& e : entries) {
    appendNumber(out, static_cast<unsigned long long>(e.number));
    out += ' ';
    appendNumber(out, e.newInode);
    out += ' ';
    appendNumber(out, static_cast<unsigned long long>(e.newSize));
    out += ' ';
    appendNumber(out, e.oldInode);
    out += ' ';
    appendNumber(out, static_cast<unsigned long long>(e.oldSize));
    out += ' ';
    appendNumber(out, e.name.size());
    out += ':';
    out += e.name;
    appendNumber(out, e.temporary.size());
    out += ':';
    out += e.temporary;
    out += '\n';
  }
  const std::string sum = hexDigits(fnv1a64(out));
  out.append(kEnd).append(sum).append("\n");
  return out;
}

std::optional<std::vector<IntentEntry>> decodeIntent(std::string_view bytes) {
  // The checksum line: "end " + 16 digits + "\n".
  const std::size_t trailer = kEnd.size() + 16 + 1;
  if (bytes.size() < kHeader.size() + trailer) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - trailer);
  const std::string_view end = bytes.substr(bytes.size() - trailer);
  if (end.substr(0, kEnd.size()) != kEnd || end.back() != '\n') return std::nullopt;
  std::uint64_t sum = 0;
  const std::string_view hex = end.substr(kEnd.size(), 16);
  const auto [stop, error] = std::from_chars(hex.data(), hex.data() + hex.size(), sum, 16);
  if (error != std::errc() || stop != hex.data() + hex.size() || sum != fnv1a64(body))
    return std::nullopt;

  std::string_view text = body;
  if (text.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  text.remove_prefix(kHeader.size());
  std::size_t count = 0;
  // The count is limited before it sizes the vector.
  if (!take(text, count, '\n') || count > 255) return std::nullopt;
  std::vector<IntentEntry> entries(count);
  for (IntentEntry& e : entries) {
    if (!take(text, e.number, ' ') || !take(text, e.newInode, ' ') ||
        !take(text, e.newSize, ' ') || !take(text, e.oldInode, ' ') ||
        !take(text, e.oldSize, ' ') || !takeBytes(text, e.name) || !takeBytes(text, e.temporary))
      return std::nullopt;
    if (text.empty() || text.front() != '\n') return std::nullopt;
    text.remove_prefix(1);
    // Names of one directory, as the save wrote them.
    if (e.name.empty() || e.temporary.empty() || e.name.find('/') != std::string::npos ||
        e.temporary.find('/') != std::string::npos)
      return std::nullopt;
  }
  // Bytes left after the last counted entry mean that the count and the entries disagree.
  if (!text.empty()) return std::nullopt;
  return entries;
}

}  // namespace quorle
