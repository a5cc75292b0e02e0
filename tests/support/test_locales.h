#pragma once
// Locales the tests need that a system may not have generated (one with a
// decimal comma, one whose character set cannot show Japanese): built with
// localedef into the build tree when the tests are built, and found through
// LOCPATH.
//
//   std::string skip;
//   std::optional<TestLocale> de = testLocale("de_DE.UTF-8", skip);
//   if (!de) GTEST_SKIP() << skip;   // localedef missing (a failed build fails the test)
//   LocaleEnvironment env;           // restores the variables and the locale
//   env.set("LOCPATH", de->directory);

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorle::test {

struct TestLocale {
  std::string name;       // for LANG, LC_ALL and setlocale
  std::string directory;  // for LOCPATH
};

// The locale built for the tests ("de_DE.UTF-8", "en_US.ISO-8859-1").
// Nothing when it is not there: `skip` then says that localedef is missing,
// or the test is failed with what went wrong.
std::optional<TestLocale> testLocale(std::string_view name, std::string& skip);

// The locale variables of the environment and the process's locale, given
// back as they were when the object goes.
class LocaleEnvironment {
 public:
  LocaleEnvironment();
  ~LocaleEnvironment();
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  void set(const char* variable, const std::string& value);
  void unset(const char* variable);
  // LANG, LC_ALL and every LC_ variable unset.
  void clear();

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string locale_;
};

}  // namespace quorle::test
