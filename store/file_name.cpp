/*
 * Converts a CP932 file name to the locale's character set through iconv. Names that are pure
 * ASCII, or whose locale keeps CP932 bytes, return before a converter is opened.
 */
#include "store/file_name.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "runtime/iconv.h"

namespace quorle {
namespace {

bool isAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool namesKeepCp932Bytes(std::string codeset) {
  // Upper case makes the comparison ignore case, so "sjis" matches "SJIS".
  std::transform(codeset.begin(), codeset.end(), codeset.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" ||
         codeset == "CP932" || codeset == "SHIFT_JIS" || codeset == "SJIS" ||
         codeset == "SHIFT-JIS" || codeset == "WINDOWS-31J";
}

std::string systemFileName(std::string_view cp932) {
  if (isAscii(cp932)) return std::string(cp932);
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || namesKeepCp932Bytes(codeset)) return std::string(cp932);

  std::optional<Iconv> toLocale = Iconv::open(codeset, "CP932");
  if (!toLocale) return std::string(cp932);
  std::string out;
  // A conversion that stops early may have filled part of out; the original bytes are returned
  // instead, so a truncated name is not used.
  if (toLocale->convert(cp932, out).stop != Iconv::Stop::End) return std::string(cp932);
  return out;
}

}  // namespace quorle
