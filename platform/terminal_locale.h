#pragma once
// The locale the program runs in. Of the user's locale only the character
// type (LC_CTYPE) is taken: it is the terminal's character set, in which
// Japanese is shown and typed. Everything else stays the C locale's, so the
// number forms read and print a point whatever the locale says.
//
// The C and POSIX locales (LANG unset, C or POSIX) give the character type
// of C.UTF-8 instead, as current language runtimes do: their ASCII cannot
// show Japanese, and a terminal today speaks UTF-8. So does a locale the
// environment names but the system lacks (glibc leaves the C locale then),
// with a word on the standard error. A locale whose character set cannot
// show Japanese (ISO-8859-1, an unknown set) is refused by the terminal
// window with a message that says so.

#include <optional>
#include <string>
#include <string_view>

namespace quorle::platform {

struct CharacterTypeChoice {
  enum class Kind {
    AsIs,      // the locale's character type
    Utf8,      // C.UTF-8's instead
    Unusable,  // no Japanese: the window refuses to start
  };
  Kind kind = Kind::AsIs;
  // Utf8: a notice when the locale asked for is missing, else empty.
  // Unusable: the problem, one line without the program's name.
  std::string message;
};

// `asked` is the locale the environment names for the character type (the
// first of LC_ALL, LC_CTYPE and LANG that is set, "" for none); `set` is
// what setlocale(LC_CTYPE, "") gave, nullptr when it failed; `codeset` is
// the character set then in effect (nl_langinfo(CODESET)).
CharacterTypeChoice chooseCharacterType(std::string_view asked, const char* set,
                                        std::string_view codeset);

// Nothing when the character set can show Japanese (UTF-8, Shift-JIS and
// CP932, EUC-JP, or another set that holds kana and kanji); else why not,
// in one line, with what to do.
std::optional<std::string> characterSetProblem(std::string_view codeset);

// Sets the process's character type from the environment as above, and
// writes the notice, if any, to the standard error. Called once at the start,
// before anything reads the locale.
void setUpLocale();

}  // namespace quorle::platform
