/*
 * Picks the process's character type at start-up. The environment's locale is applied first, then
 * judged by its name and by a trial conversion of Japanese text; the verdict either leaves it in
 * place or replaces it with C.UTF-8. The judging functions change no locale themselves, and
 * setUpLocale() acts on their answer.
 */
#include "platform/terminal_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/terminal_text.h"
#include "runtime/encoding.h"
#include "runtime/iconv.h"

namespace quorle::platform {
namespace {

constexpr std::string_view kWhatToDo = "use a UTF-8 locale, for example LC_ALL=C.UTF-8";

// The environment's name for the character type's locale, "" for none.
std::string askedLocale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset: LC_ALL="" with LANG=ja_JP.UTF-8 gives ja_JP.UTF-8.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

std::optional<std::string> characterSetProblem(std::string_view codeset) {
  if (charsetKind(codeset) != CharsetKind::Other) return std::nullopt;
  const std::string name(codeset);
  std::optional<Iconv> toLocale = Iconv::open(iconvCharset(codeset), "CP932");
  if (!toLocale) {
    return "the locale's character set " + name +
           " is unknown to iconv, so Japanese text cannot be shown; " + std::string(kWhatToDo);
  }
  // Kana, kanji and the full-width letters of the title screen.
  static const std::string probe = utf8ToCp932("あア漢Ｂ");
  std::string converted;
  // Only a conversion that reaches the end of the probe passes; a set that opens but lacks one of
  // these characters fails here.
  if (toLocale->convert(probe, converted).stop == Iconv::Stop::End) return std::nullopt;
  return "the locale's character set " + name + " cannot show Japanese text; " +
         std::string(kWhatToDo);
}

CharacterTypeChoice chooseCharacterType(std::string_view asked, const char* set,
                                        std::string_view codeset) {
  using Kind = CharacterTypeChoice::Kind;
  // Must come before the string_view below, which cannot be built from a null pointer.
  if (set == nullptr) {
    // glibc keeps the C locale.
    return {Kind::Utf8, "the locale " + std::string(asked) +
                            " is not installed; Japanese text is shown and typed as UTF-8 "
                            "(C.UTF-8)"};
  }
  const std::string_view name(set);
  // Tested before the character set, since plain ASCII would otherwise come out as Unusable.
  // C.UTF-8 does not match and goes on to the check.
  if (name == "C" || name == "POSIX") return {Kind::Utf8, {}};
  if (std::optional<std::string> problem = characterSetProblem(codeset)) {
    return {Kind::Unusable, *problem};
  }
  return {Kind::AsIs, {}};
}

void setUpLocale() {
  const std::string asked = askedLocale();
  const char* set = std::setlocale(LC_CTYPE, "");
  const CharacterTypeChoice choice = chooseCharacterType(asked, set, nl_langinfo(CODESET));
  // AsIs is already in effect from the call above; Unusable is left in effect too, and its message
  // is not printed here.
  if (choice.kind != CharacterTypeChoice::Kind::Utf8) return;
  // Without C.UTF-8 the C locale stays, and the window says that it cannot
  // show Japanese.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  if (!choice.message.empty()) std::fprintf(stderr, "quorle: %s\n", choice.message.c_str());
}

}  // namespace quorle::platform
