// The number forms never follow the locale: under a locale with a decimal
// comma, set for the whole process as any library may set it, typed numbers
// read and numbers print exactly as they do in the C locale.

#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/read_field.h"
#include "runtime/number_text.h"
#include "tests/support/test_locales.h"

namespace quorle {
namespace {

struct Results {
  std::vector<std::uint64_t> read;     // textToNumber, bit for bit
  std::vector<std::uint64_t> fields;   // readField of a single and a double target
  std::vector<std::string> printed;    // formatNumber with 6 and 15 digits
};

const char* const kTexts[] = {"1.5",   "-2.25",      ".5",         "3.14159",     "1.5D0",
                              "1.5E3", "2.5e-3",     "0.1",        "123456789.5", "1E-40",
                              "&H1F",  "1.7976931348623157D308",   "16777217.5",  "7"};
const long double kValues[] = {1.5L, -2.25L, 0.1L, 123456.7L, 1e-20L, 5e30L, 2.0L / 3.0L,
                               16777216.5L, 0.000123L};

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

Results convertEverything() {
  Results r;
  for (const char* text : kTexts) {
    r.read.push_back(bits(textToNumber(text)));
    for (FieldKind kind : {FieldKind::Single, FieldKind::Double}) {
      FieldReader reader(text);
      std::optional<FieldValue> field = reader.readField(kind);
      r.fields.push_back(field ? bits(std::get<double>(*field)) : 0xFFFFFFFFFFFFFFFFu);
    }
  }
  for (long double v : kValues) {
    r.printed.push_back(formatNumber(v, 6));
    r.printed.push_back(formatNumber(v, 15));
  }
  return r;
}

TEST(NumbersUnderALocale, ReadAndPrintAsInTheCLocaleWhateverTheProcessLocale) {
  std::string skip;
  std::optional<test::TestLocale> german = test::testLocale("de_DE.UTF-8", skip);
  if (!german) GTEST_SKIP() << skip;
  test::LocaleEnvironment environment;
  environment.set("LOCPATH", german->directory);

  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const Results inC = convertEverything();
  EXPECT_EQ(inC.read[0], bits(1.5));
  EXPECT_EQ(inC.printed[0], " 1.5");

  ASSERT_NE(std::setlocale(LC_ALL, german->name.c_str()), nullptr);
  ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",") << "not a decimal-comma locale";
  const Results inGerman = convertEverything();
  EXPECT_EQ(inGerman.read, inC.read);
  EXPECT_EQ(inGerman.fields, inC.fields);
  EXPECT_EQ(inGerman.printed, inC.printed);
  EXPECT_EQ(textToNumber("1.5"), 1.5) << "a typed 1.5 under " << german->name;
}

}  // namespace
}  // namespace quorle
