#include "store/file_name.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace quorle {
namespace {

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Codesets whose names are the CP932 bytes themselves (or that cannot hold
// anything else).
bool keepsBytes(std::string codeset) {
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
         codeset == "CP932" || codeset == "SHIFT_JIS" || codeset == "SJIS" ||
         codeset == "SHIFT-JIS" || codeset == "WINDOWS-31J";
}

}  // namespace

std::string systemFileName(std::string_view cp932) {
  if (isAscii(cp932)) return std::string(cp932);
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || keepsBytes(codeset)) return std::string(cp932);

  iconv_t cd = iconv_open(codeset, "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(cp932);
  std::string out(cp932.size() * 4, '\0');
  char* src = const_cast<char*>(cp932.data());
  std::size_t left = cp932.size();
  char* dst = out.data();
  std::size_t room = out.size();
  const std::size_t r = iconv(cd, &src, &left, &dst, &room);
  const bool flushed = r != static_cast<std::size_t>(-1) &&
                       iconv(cd, nullptr, nullptr, &dst, &room) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (!flushed || left != 0) return std::string(cp932);
  out.resize(out.size() - room);
  return out;
}

}  // namespace quorle
