// The locale the program runs in: the choice of its character type, and
// the set-up at the start under the locales users have.

#include "platform/terminal_locale.h"

#include <gtest/gtest.h>
#include <langinfo.h>

#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_locales.h"

namespace quorle::platform {
namespace {

using Kind = CharacterTypeChoice::Kind;

// The answers of the system are given as plain values, so these cases need none of the locales
// installed.
struct ChoiceCase {
  const char* what;
  const char* asked;
  const char* set;  // nullptr: setlocale failed
  const char* codeset;
  Kind kind;
  // An empty list demands an empty message, not merely one without particular words.
  std::vector<std::string> said;  // in the message
};

TEST(CharacterType, IsTheLocalesUnlessItIsTheCLocaleOrCannotShowJapanese) {
  // There are four outcomes: the C locale goes to UTF-8 silently, a set that can show Japanese is
  // kept, any other set is unusable with its name in the message, and a missing locale goes to
  // UTF-8 with a message. In the last case the codeset is that of the C locale, because a failed
  // setlocale leaves the locale as it was.
  const ChoiceCase cases[] = {
      {"nothing set", "", "C", "ANSI_X3.4-1968", Kind::Utf8, {}},
      {"LANG=C", "C", "C", "ANSI_X3.4-1968", Kind::Utf8, {}},
      {"LANG=POSIX", "POSIX", "POSIX", "ANSI_X3.4-1968", Kind::Utf8, {}},
      {"C.UTF-8", "C.UTF-8", "C.UTF-8", "UTF-8", Kind::AsIs, {}},
      {"a UTF-8 locale", "de_DE.UTF-8", "de_DE.UTF-8", "UTF-8", Kind::AsIs, {}},
      {"EUC-JP", "ja_JP.eucJP", "ja_JP.eucJP", "EUC-JP", Kind::AsIs, {}},
      {"Shift-JIS", "ja_JP.SJIS", "ja_JP.SJIS", "SHIFT_JIS", Kind::AsIs, {}},
      {"CP932", "ja_JP.CP932", "ja_JP.CP932", "CP932", Kind::AsIs, {}},
      {"another set with kana and kanji", "zh_CN.GB18030", "zh_CN.GB18030", "GB18030",
       Kind::AsIs, {}},
      {"Latin-1", "en_US.ISO-8859-1", "en_US.ISO-8859-1", "ISO-8859-1", Kind::Unusable,
       {"ISO-8859-1", "Japanese", "UTF-8"}},
      {"Latin-1, the short name", "en_US", "en_US", "ISO-8859-1", Kind::Unusable,
       {"ISO-8859-1"}},
      {"Cyrillic", "ru_RU.KOI8-R", "ru_RU.KOI8-R", "KOI8-R", Kind::Unusable, {"KOI8-R"}},
      {"a set iconv does not know", "xx_XX.NOSUCHSET", "xx_XX.NOSUCHSET", "NOSUCHSET",
       Kind::Unusable, {"NOSUCHSET", "UTF-8"}},
      {"a locale the system lacks", "ja_JP.UTF-8", nullptr, "ANSI_X3.4-1968", Kind::Utf8,
       {"ja_JP.UTF-8", "C.UTF-8"}},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.what);
    CharacterTypeChoice choice = chooseCharacterType(c.asked, c.set, c.codeset);
    EXPECT_EQ(choice.kind, c.kind);
    for (const std::string& word : c.said) {
      EXPECT_NE(choice.message.find(word), std::string::npos) << choice.message;
    }
    // The loop above has nothing to check when no words are listed, so a stray message is caught
    // here.
    if (c.said.empty()) {
      EXPECT_EQ(choice.message, "");
    }
    EXPECT_EQ(choice.message.find('\n'), std::string::npos) << "one line";
    // The window's own check, on the character set alone: ASCII cannot
    // show Japanese either (the C locale where C.UTF-8 is missing).
    const bool ascii = std::string_view(c.codeset) == "ANSI_X3.4-1968";
    // LANG=C shows the difference: its kind is Utf8, not Unusable, yet ASCII by itself is still a
    // problem.
    EXPECT_EQ(characterSetProblem(c.codeset).has_value(), c.kind == Kind::Unusable || ascii);
  }
}

struct SetUpCase {
  const char* what;
  std::vector<std::pair<const char*, std::string>> environment;
  const char* codeset;  // after the set-up
  bool notice;          // a word on the standard error
};

// German is used because its decimal separator is a comma, so a set-up that took over more than
// the character type would show in the numeric checks.
TEST(LocaleSetUp, TakesOnlyTheCharacterTypeAndTheUtf8OneForTheCLocale) {
  std::string skip;
  std::optional<test::TestLocale> german = test::testLocale("de_DE.UTF-8", skip);
  if (!german) GTEST_SKIP() << skip;
  std::optional<test::TestLocale> latin = test::testLocale("en_US.ISO-8859-1", skip);
  if (!latin) GTEST_SKIP() << skip;
  const SetUpCase cases[] = {
      {"nothing set", {}, "UTF-8", false},
      {"LANG=C", {{"LANG", "C"}}, "UTF-8", false},
      {"LANG=POSIX", {{"LANG", "POSIX"}}, "UTF-8", false},
      {"LC_ALL=C over a UTF-8 LANG", {{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, "UTF-8", false},
      {"a decimal-comma locale", {{"LANG", "de_DE.UTF-8"}}, "UTF-8", false},
      {"all of it", {{"LC_ALL", "de_DE.UTF-8"}}, "UTF-8", false},
      {"Latin-1 (refused later by the window)", {{"LANG", "en_US.ISO-8859-1"}}, "ISO-8859-1",
       false},
      {"a locale the system lacks", {{"LANG", "xx_YY.UTF-8"}}, "UTF-8", true},
  };
  for (const SetUpCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::LocaleEnvironment environment;
    // The clear has to come before the case's own variables, or it would take them away again.
    environment.clear();
    environment.set("LOCPATH", german->directory);
    for (const auto& [variable, value] : c.environment) environment.set(variable, value);
    // The locale belongs to the whole process. Without this reset the UTF-8 of one case would
    // still be there in the next, and the codeset check could pass though the set-up had done
    // nothing.
    std::setlocale(LC_ALL, "C");
    testing::internal::CaptureStderr();
    setUpLocale();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(nl_langinfo(CODESET), c.codeset);
    // A null second argument asks for the current name and changes nothing. The decimal point is
    // checked as well, since that is what number formatting and parsing use.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    EXPECT_STREQ(std::setlocale(LC_COLLATE, nullptr), "C");
    // Checks whether anything was said, not the wording, which is the business of the cases above.
    EXPECT_EQ(!said.empty(), c.notice) << said;
  }
}

}  // namespace
}  // namespace quorle::platform
