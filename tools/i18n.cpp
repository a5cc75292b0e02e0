#include "tools/i18n.h"

#include <libintl.h>

#include <clocale>

#include <filesystem>
#include <system_error>

#include "runtime/message_library.h"

// The installed catalogues' folder, seen from the folder of the tools'
// program (in the library folder); the build sets it from its install
// directories.
#ifndef QUORLE_LOCALEDIR_FROM_TOOLSDIR
#define QUORLE_LOCALEDIR_FROM_TOOLSDIR "../../share/locale"
#endif

namespace quorle::tools {
namespace {

constexpr const char* kDomain = "quorle";
// A catalogue every build has: the folder that holds it is the one bound.
constexpr const char* kProbe = "ja/LC_MESSAGES/quorle.mo";

}  // namespace

void setUpMessages() {
  // The language of the messages is the user's; every other category (the
  // numbers among them) stays the C locale.
  std::setlocale(LC_MESSAGES, "");
  const auto exe = executablePath();
  if (exe) {
    // The installed layout first, then the build tree (its messages/ folder).
    const auto candidates = companionFileCandidates(*exe, QUORLE_LOCALEDIR_FROM_TOOLSDIR, kProbe);
    for (const auto& candidate : candidates) {
      std::error_code ignored;
      if (!std::filesystem::is_regular_file(candidate, ignored)) continue;
      // <dir>/ja/LC_MESSAGES/quorle.mo: the folder three levels up.
      const auto dir = candidate.parent_path().parent_path().parent_path();
      bindtextdomain(kDomain, dir.c_str());
      break;
    }
  }
  // Without a catalogue found, gettext looks in its compiled-in folder, which
  // is never the current directory.
  textdomain(kDomain);
}

const char* tr(const char* message) { return gettext(message); }

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
  std::string out;
  out.reserve(pattern.size() + 32);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
      out += '{';
      ++i;
      continue;
    }
    if (c == '{') {
      std::size_t j = i + 1;
      std::size_t index = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
        index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
        ++j;
      }
      if (j < pattern.size() && pattern[j] == '}' && j > i + 1 && index >= 1 &&
          index <= arguments.size()) {
        out += *(arguments.begin() + (index - 1));
        i = j;
        continue;
      }
    }
    out += c;
  }
  return out;
}

std::string grouped(unsigned long long n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 4) return digits;
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace quorle::tools
