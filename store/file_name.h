#pragma once
// The name a family file has on disk. The editor holds names as CP932 bytes,
// as typed; the file system's names follow the user's locale (UTF-8 on most
// systems), so a name typed in Japanese is converted on its way to the
// kernel and shows as typed in `ls` and other programs.

#include <string>
#include <string_view>

namespace quorle {

// The CP932 name in the locale's character set. Unchanged when the locale is
// ASCII or Shift-JIS itself, and when the bytes do not convert (a name that
// is not valid CP932, or has characters the locale lacks): such names go to
// the kernel byte for byte.
std::string systemFileName(std::string_view cp932);

// Whether names on disk in this character set (nl_langinfo(CODESET)) are the
// CP932 bytes themselves: ASCII (which cannot hold anything else) and the
// Shift-JIS sets.
bool namesKeepCp932Bytes(std::string codeset);

}  // namespace quorle
