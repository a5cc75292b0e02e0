/*
 * Splits a file's bytes into lines at CR or CR LF, and at an end marker in the last place, noting
 * where each line stands; an absent or empty file gives no lines.
 */
#include "tools/family_scan.h"

#include "runtime/string_value.h"
#include "tools/set_files.h"

namespace quorle::tools {

ScannedFile scanFile(const std::optional<std::string>& bytes) {
  ScannedFile out;
  out.present = bytes.has_value();
  std::string_view file = bytes ? std::string_view(*bytes) : std::string_view();
  out.endMarker = !file.empty() && file.back() == kEndMarker;
  // The open pass adds the marker a file lacks; it is never read as text.
  const std::size_t size = file.size() + (out.endMarker ? 0 : 1);
  std::size_t at = 0;
  while (at + 1 < size) {
    ScannedLine line;
    line.begin = at;
    if (file[at] == kEndMarker && at + 1 < file.size()) out.afterMarker.push_back(out.lines.size());
    while (at < size) {
      const char b = at < file.size() ? file[at] : kEndMarker;
      if (b == '\r') {
        line.end = at;
        ++at;
        if (at < file.size() && file[at] == '\n') ++at;
        break;
      }
      ++at;
      // The 00 byte counts in the line's span but not in its text.
      if (b == '\0') {
        line.end = at;
        continue;
      }
      // Only a marker in the last place ends the line; an earlier one falls through and becomes
      // text.
      if (b == kEndMarker && at == size) {
        line.end = at - 1;
        break;
      }
      line.text += b;
      line.end = at;
    }
    if (line.text.size() > StringValue::kMaxLength) line.tooLong = true;
    out.lines.push_back(std::move(line));
  }
  return out;
}

}  // namespace quorle::tools
