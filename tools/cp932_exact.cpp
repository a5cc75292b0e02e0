#include "tools/cp932_exact.h"

#include <bitset>

#include "runtime/encoding.h"
#include "runtime/iconv.h"

namespace quorle::tools {
namespace {

constexpr char32_t kStandInBase = 0xF0000;

// The double-byte codes whose character goes back to another code.
const std::bitset<0x10000>& codesNotComingBack() {
  static const std::bitset<0x10000> codes = [] {
    std::bitset<0x10000> found;
    Iconv toUtf8("UTF-8", "CP932");
    Iconv toCp932("CP932", "UTF-8");
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
      if (!isLeadByte(static_cast<unsigned char>(lead))) continue;
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        if (!isTrailByte(static_cast<unsigned char>(trail))) continue;
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        std::string utf8, back;
        if (toUtf8.convert(std::string_view(bytes, 2), utf8).stop != Iconv::Stop::End) continue;
        toCp932.convert(utf8, back);
        if (back != std::string_view(bytes, 2)) found.set(lead << 8 | trail);
      }
    }
    return found;
  }();
  return codes;
}

void appendUtf8(std::string& out, char32_t c) {
  out += static_cast<char>(0xF0 | (c >> 18));
  out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
}

// The code a stand-in at `at` carries, or nothing when there is none.
std::optional<unsigned> standInAt(std::string_view utf8, std::size_t at) {
  if (static_cast<unsigned char>(utf8[at]) != 0xF3 || utf8SequenceLength(utf8, at) != 4)
    return std::nullopt;
  const char32_t c = utf8CodePoint(utf8, at);
  if (c < kStandInBase || c > kStandInBase + 0xFFFF) return std::nullopt;
  const unsigned code = static_cast<unsigned>(c - kStandInBase);
  if (!codesNotComingBack().test(code)) return std::nullopt;
  return code;
}

}  // namespace

Cp932Decoded decodeCp932Exactly(std::string_view cp932) {
  Cp932Decoded out;
  Iconv toUtf8("UTF-8", "CP932");
  const auto& codes = codesNotComingBack();
  std::size_t from = 0;
  const auto flush = [&](std::size_t to) {
    const Iconv::Result r = toUtf8.convert(cp932.substr(from, to - from), out.utf8);
    if (r.stop != Iconv::Stop::End) out.invalidAt = from + r.used;
    return r.stop == Iconv::Stop::End;
  };
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t length = characterLength(cp932, i);
    if (length == 2) {
      const unsigned code = static_cast<unsigned char>(cp932[i]) << 8 |
                            static_cast<unsigned char>(cp932[i + 1]);
      if (codes.test(code)) {
        if (!flush(i)) return out;
        appendUtf8(out.utf8, kStandInBase + code);
        out.standIns = true;
        from = i + 2;
      }
    }
    i += length;
  }
  flush(cp932.size());
  return out;
}

std::optional<std::string> cp932ToUtf8WithStandIns(std::string_view cp932) {
  Cp932Decoded decoded = decodeCp932Exactly(cp932);
  if (decoded.invalidAt) return std::nullopt;
  return std::move(decoded.utf8);
}

bool hasCodesNotComingBack(std::string_view cp932) {
  const auto& codes = codesNotComingBack();
  for (std::size_t i = 0; i < cp932.size();) {
    const std::size_t length = characterLength(cp932, i);
    if (length == 2 && codes.test(static_cast<unsigned char>(cp932[i]) << 8 |
                                  static_cast<unsigned char>(cp932[i + 1])))
      return true;
    i += length;
  }
  return false;
}

std::optional<std::string> utf8WithStandInsToCp932(std::string_view utf8) {
  Iconv toCp932("CP932", "UTF-8");
  std::string out;
  std::size_t from = 0;
  const auto flush = [&](std::size_t to) {
    return toCp932.convert(utf8.substr(from, to - from), out).stop == Iconv::Stop::End;
  };
  for (std::size_t i = 0; i < utf8.size();) {
    if (const std::optional<unsigned> code = standInAt(utf8, i)) {
      if (!flush(i)) return std::nullopt;
      out += static_cast<char>(*code >> 8);
      out += static_cast<char>(*code & 0xFF);
      i += 4;
      from = i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(utf8, i);
    i += length == 0 ? 1 : length;
  }
  if (!flush(utf8.size())) return std::nullopt;
  return out;
}

Cp932Text makeCp932Exactly(Cp932Maker& maker, std::string_view utf8) {
  Cp932Text out;
  std::size_t from = 0;
  const auto flush = [&](std::size_t to) {
    Cp932Text part = maker.make(utf8.substr(from, to - from));
    out.bytes += part.bytes;
    for (Cp932Text::Problem& p : part.problems) {
      p.offset += from;
      out.problems.push_back(p);
    }
  };
  for (std::size_t i = 0; i < utf8.size();) {
    if (const std::optional<unsigned> code = standInAt(utf8, i)) {
      flush(i);
      out.bytes += static_cast<char>(*code >> 8);
      out.bytes += static_cast<char>(*code & 0xFF);
      i += 4;
      from = i;
      continue;
    }
    const std::size_t length = utf8SequenceLength(utf8, i);
    i += length == 0 ? 1 : length;
  }
  flush(utf8.size());
  return out;
}

}  // namespace quorle::tools
