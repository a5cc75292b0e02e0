// The field splitter behind input: one field per target kind, the quotes,
// the separators, the blanks, the number forms, and whether a further field
// remains (which makes input refuse the line).

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/read_field.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"

namespace quorle {
namespace {

struct StringCase {
  std::string line;
  std::optional<std::string> value;  // nothing: the read fails
  bool further = false;              // a field follows (input refuses)
};
// The line with bytes outside printable ASCII escaped, for test names.
std::string shown(std::string_view line) {
  std::string out;
  for (unsigned char b : line) {
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
  return out;
}

void PrintTo(const StringCase& c, std::ostream* os) { *os << "line [" << shown(c.line) << "]"; }

class StringField : public testing::TestWithParam<StringCase> {};

TEST_P(StringField, ReadsOneField) {
  const StringCase& c = GetParam();
  FieldReader reader(c.line);
  std::optional<FieldValue> field = reader.readField(FieldKind::String);
  if (!c.value) {
    EXPECT_FALSE(field) << "line [" << c.line << "]";
    return;
  }
  ASSERT_TRUE(field) << "line [" << c.line << "]";
  EXPECT_EQ(std::get<std::string>(*field), *c.value) << "line [" << c.line << "]";
  EXPECT_EQ(reader.furtherField(), c.further) << "line [" << c.line << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, StringField,
    testing::Values(
        StringCase{"abc", "abc"}, StringCase{"  abc  ", "abc"}, StringCase{"", ""},
        StringCase{"    ", ""},
        // Unquoted fields end at a comma or colon, keeping trailing blanks.
        StringCase{"a,b", "a", true}, StringCase{"a:b", "a", true},
        StringCase{"abc  ,x", "abc  ", true}, StringCase{"abc,", "abc", true},
        StringCase{"ab\"c", "ab\"c"},
        // Quoted fields keep everything up to the closing quote.
        StringCase{"\"a,b\"", "a,b"}, StringCase{"\"  a:b  \"   ", "  a:b  "},
        StringCase{"  \"\"", ""}, StringCase{"\"abc\"  , x", "abc", true},
        StringCase{"\"abc\":x", "abc", true}, StringCase{"\"abc\" x", std::nullopt},
        StringCase{"\"abc\"def", std::nullopt},
        // An unclosed quote runs to the end of the line, less its blanks.
        StringCase{"\"abc  ", "abc"}, StringCase{"\" a,b:c ", " a,b:c"},
        // The line ends at a zero byte.
        StringCase{std::string("ab\0,c", 5), "ab"}));

struct NumberCase {
  const char* line;
  std::optional<double> value;
  bool further = false;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << "line [" << shown(c.line) << "]"; }

class NumberField : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberField, ReadsOneField) {
  const NumberCase& c = GetParam();
  for (FieldKind kind : {FieldKind::Int16, FieldKind::Int32, FieldKind::Single,
                         FieldKind::Double}) {
    FieldReader reader(c.line);
    std::optional<FieldValue> field = reader.readField(kind);
    if (!c.value) {
      EXPECT_FALSE(field) << "line [" << c.line << "]";
      continue;
    }
    ASSERT_TRUE(field) << "line [" << c.line << "]";
    EXPECT_EQ(std::get<double>(*field), *c.value) << "line [" << c.line << "]";
    EXPECT_EQ(reader.furtherField(), c.further) << "line [" << c.line << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, NumberField,
    testing::Values(NumberCase{"5", 5.0}, NumberCase{" 5 ", 5.0}, NumberCase{"", std::nullopt},
                    NumberCase{"   ", std::nullopt}, NumberCase{"abc", std::nullopt},
                    NumberCase{"1 2", std::nullopt}, NumberCase{"\"5\"", std::nullopt},
                    NumberCase{"5,6", 5.0, true}, NumberCase{"5 :6", 5.0, true},
                    NumberCase{",5", std::nullopt}, NumberCase{"&H1F", 31.0},
                    NumberCase{"&O17", 15.0}, NumberCase{"&H", std::nullopt},
                    NumberCase{"-5", -5.0}, NumberCase{"- 5", std::nullopt},
                    NumberCase{".5", 0.5}, NumberCase{"1E3", 1000.0},
                    // Bytes after the number are ignored; after a blank only
                    // blanks and double quotes may follow.
                    NumberCase{"12abc", 12.0}, NumberCase{"5\"", 5.0},
                    NumberCase{"5 \" ", 5.0}, NumberCase{"5 x", std::nullopt},
                    // Past double precision: refused, not an overflow.
                    NumberCase{"1D400", std::nullopt}));

TEST(FieldReader, TakesFieldsInTurnUntilTheLineEnds) {
  FieldReader reader("\"x,y\" , 12 :abc");
  auto first = reader.readField(FieldKind::String);
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<std::string>(*first), "x,y");
  auto second = reader.readField(FieldKind::Single);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::get<double>(*second), 12.0);
  EXPECT_TRUE(reader.furtherField());
  auto third = reader.readField(FieldKind::String);
  ASSERT_TRUE(third);
  EXPECT_EQ(std::get<std::string>(*third), "abc");
  EXPECT_FALSE(reader.furtherField());
  // Too few fields: nothing after the end of the line.
  EXPECT_FALSE(reader.readField(FieldKind::String));
}

TEST(FieldReader, AFieldAfterATrailingCommaIsEmpty) {
  FieldReader reader("abc,");
  ASSERT_TRUE(reader.readField(FieldKind::String));
  auto empty = reader.readField(FieldKind::String);
  ASSERT_TRUE(empty);
  EXPECT_EQ(std::get<std::string>(*empty), "");
  EXPECT_FALSE(reader.furtherField());
  FieldReader numbers("5,");
  ASSERT_TRUE(numbers.readField(FieldKind::Single));
  EXPECT_FALSE(numbers.readField(FieldKind::Single));  // an empty numeric field
}

TEST(FieldReader, JapaneseTextIsTakenByteForByte) {
  // No trail byte of CP932 is a quote, comma or colon.
  const std::string text = utf8ToCp932("問題：「日本語」、ソ表");
  FieldReader reader(text);
  auto field = reader.readField(FieldKind::String);
  ASSERT_TRUE(field);
  EXPECT_EQ(std::get<std::string>(*field), text);
  EXPECT_FALSE(reader.furtherField());
}

TEST(FieldReader, FurtherFieldBeforeAnyReadMeansAnythingButBlanks) {
  EXPECT_FALSE(FieldReader("   ").furtherField());
  EXPECT_TRUE(FieldReader(" x ").furtherField());
}

struct WholeCase {
  double value;
  std::optional<long long> whole;  // nothing: error 6
};

TEST(StoreWhole, Int16RoundsHalvesAwayFromZeroAndChecksTheRange) {
  const std::vector<WholeCase> cases = {
      {0.4, 0},           {0.5, 1},           {-0.5, -1},           {2.5, 3},
      {-2.5, -3},         {32767.4, 32767},   {32767.5, std::nullopt}, {-32768.4, -32768},
      {-32768.5, std::nullopt}, {40000, std::nullopt}, {1e300, std::nullopt},
      // The largest double below one half, its negative, halves near the ends.
      {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {32766.5, 32767}, {-32767.5, -32768},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
      {-std::numeric_limits<double>::infinity(), std::nullopt}};
  for (const WholeCase& c : cases) {
    if (c.whole) {
      EXPECT_EQ(storeInt16(c.value), *c.whole) << c.value;
    } else {
      try {
        storeInt16(c.value);
        ADD_FAILURE() << c.value << " was stored";
      } catch (const Failure& f) {
        EXPECT_EQ(f.number, 6) << c.value;
      }
    }
  }
}

TEST(StoreWhole, Int32RoundsHalvesAwayFromZeroAndChecksTheRange) {
  const std::vector<WholeCase> cases = {{1.5, 2},
                                        {-1.5, -2},
                                        {2147483647.0, 2147483647},
                                        {2147483647.5, std::nullopt},
                                        {-2147483648.0, -2147483648LL},
                                        {-2147483648.5, std::nullopt},
                                        {1e12, std::nullopt}};
  for (const WholeCase& c : cases) {
    if (c.whole) {
      EXPECT_EQ(storeInt32(c.value), *c.whole) << c.value;
    } else {
      try {
        storeInt32(c.value);
        ADD_FAILURE() << c.value << " was stored";
      } catch (const Failure& f) {
        EXPECT_EQ(f.number, 6) << c.value;
      }
    }
  }
}

}  // namespace
}  // namespace quorle
