/*
 * Finds a locale directory made ahead of the test run and puts the process's locale state back
 * after a test. testLocale works from two paths compiled in as macros and reports a skip when
 * either is empty. LocaleEnvironment copies the variables in kVariables and the current locale
 * name on construction and writes them back on destruction, so it has to exist before a test
 * changes any of them.
 */
#include "tests/support/test_locales.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef QUORLE_TEST_LOCALE_DIR
#define QUORLE_TEST_LOCALE_DIR ""
#endif
#ifndef QUORLE_LOCALEDEF
#define QUORLE_LOCALEDEF ""
#endif

namespace quorle::test {
namespace {

constexpr const char* kVariables[] = {
    "LANG",        "LC_ALL",     "LC_CTYPE",   "LC_NUMERIC", "LC_COLLATE",     "LC_MESSAGES",
    "LC_MONETARY", "LC_TIME",    "LC_PAPER",   "LC_NAME",    "LC_ADDRESS",     "LC_TELEPHONE",
    "LC_MEASUREMENT", "LC_IDENTIFICATION", "LOCPATH", "LANGUAGE"};

}  // namespace

std::optional<TestLocale> testLocale(std::string_view name, std::string& skip) {
  const std::string directory = QUORLE_TEST_LOCALE_DIR;
  if (std::string(QUORLE_LOCALEDEF).empty() || directory.empty()) {
    skip = "localedef is missing (Debian package libc-bin): no " + std::string(name) +
           " locale can be built for the test";
    return std::nullopt;
  }
  const std::filesystem::path locale = std::filesystem::path(directory) / std::string(name);
  // ADD_FAILURE does not stop the function, so the caller still gets nothing back and a reason in
  // `skip`.
  if (!std::filesystem::exists(locale / "LC_CTYPE")) {
    std::ifstream stamp(locale.string() + ".stamp");
    std::stringstream how;
    how << stamp.rdbuf();
    ADD_FAILURE() << "the test locale " << name << " was not built in " << directory << ": "
                  << how.str();
    skip = "no " + std::string(name) + " locale";
    return std::nullopt;
  }
  return TestLocale{std::string(name), directory};
}

// With a null name setlocale only reads; the answer is copied because a later setlocale call may
// overwrite it.
LocaleEnvironment::LocaleEnvironment() : locale_(std::setlocale(LC_ALL, nullptr)) {
  for (const char* v : kVariables) {
    const char* value = std::getenv(v);
    saved_.emplace_back(v, value ? std::optional<std::string>(value) : std::nullopt);
  }
}

LocaleEnvironment::~LocaleEnvironment() {
  for (const auto& [variable, value] : saved_) {
    if (value) {
      ::setenv(variable.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(variable.c_str());
    }
  }
  // The variables are back first, since glibc uses LOCPATH to find a locale by name.
  std::setlocale(LC_ALL, locale_.c_str());
}

void LocaleEnvironment::set(const char* variable, const std::string& value) {
  ::setenv(variable, value.c_str(), 1);
}

void LocaleEnvironment::unset(const char* variable) { ::unsetenv(variable); }

void LocaleEnvironment::clear() {
  for (const char* v : kVariables) {
    if (std::string_view(v) != "LOCPATH") ::unsetenv(v);
  }
}

}  // namespace quorle::test
