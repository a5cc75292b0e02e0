// The texts of libquorle-messages.so and its lookupErrorMessage, called
// straight through dlsym so that what it writes into the buffer is seen.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>

#include "messages/error_texts.h"
#include "runtime/failure.h"
#include "runtime/encoding.h"
#include "tests/messages/raisable_errors.h"
#include "tests/messages/test_paths.h"

namespace {

using quorle::messages::kMaxMessageBytes;
using quorle::testing::kProgramFaultErrors;
using quorle::testing::kRaisableErrors;
using Lookup = int (*)(void*, int, char*, std::size_t);

class LookupFunction : public ::testing::Test {
 protected:
  void SetUp() override {
    handle_ = dlopen(quorle::testing::kMessagesLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    lookup_ = reinterpret_cast<Lookup>(dlsym(handle_, "lookupErrorMessage"));
    ASSERT_NE(lookup_, nullptr);
  }
  void TearDown() override {
    if (handle_) dlclose(handle_);
  }
  // Calls with `size` and returns what lies in a larger guarded buffer.
  int call(int number, std::size_t size, std::array<char, 300>& buffer) {
    buffer.fill('\x55');
    return lookup_(handle_, number, buffer.data(), size);
  }

  void* handle_ = nullptr;
  Lookup lookup_ = nullptr;
};

TEST_F(LookupFunction, EveryRaisableNumberHasATextThatFits) {
  for (int number : kRaisableErrors) {
    SCOPED_TRACE(number);
    auto utf8 = quorle::messages::findErrorText(number);
    ASSERT_TRUE(utf8);
    std::string expected = quorle::utf8ToCp932(*utf8);  // throws for a character CP932 lacks
    EXPECT_LE(expected.size(), kMaxMessageBytes);
    EXPECT_GT(expected.size(), 0u);

    std::array<char, 300> buffer;
    ASSERT_NE(call(number, 126, buffer), 0);
    EXPECT_EQ(std::string(buffer.data()), expected);
  }
}

TEST_F(LookupFunction, AccessDeniedSpeaksToTheQuizAuthor) {
  std::array<char, 300> buffer;
  ASSERT_NE(call(75, 126, buffer), 0);
  EXPECT_EQ(quorle::cp932ToUtf8(buffer.data()),
            "ファイルを読み書きできません。許可を確かめ、同じ問題集を開いているほかのプログラムを"
            "終了してください。");
}

TEST_F(LookupFunction, NumberWithoutTextGivesZeroAndAnEmptyBuffer) {
  for (int number : {0, -1, 8, 999, 1001, 99075, 100000}) {
    SCOPED_TRACE(number);
    std::array<char, 300> buffer;
    EXPECT_EQ(call(number, 126, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
  }
}

TEST_F(LookupFunction, NoBufferGivesZero) {
  EXPECT_EQ(lookup_(handle_, 75, nullptr, 126), 0);
  std::array<char, 300> buffer;
  EXPECT_EQ(call(75, 0, buffer), 0);
  EXPECT_EQ(buffer[0], '\x55');  // size 0: not even a terminator is written
}

// The text of 75 starts with double-byte characters: a size that would cut
// one in half keeps the character out.
TEST_F(LookupFunction, SmallBufferIsRespectedTerminatedAndCutBetweenCharacters) {
  const std::string full = quorle::utf8ToCp932(*quorle::messages::findErrorText(75));
  struct Case {
    std::size_t size;
    std::size_t textBytes;  // 0: no text fits, the call gives 0
  };
  const Case cases[] = {{1, 0},  {2, 0},  {3, 2},  {4, 2},           {5, 4},
                        {11, 10}, {12, 10}, {126, full.size()}, {127, full.size()},
                        {300, full.size()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::array<char, 300> buffer;
    int result = call(75, c.size, buffer);
    EXPECT_EQ(result != 0, c.textBytes > 0);
    std::size_t length = strnlen(buffer.data(), c.size);
    ASSERT_LT(length, c.size) << "not terminated inside the buffer";
    EXPECT_EQ(length, c.textBytes);
    EXPECT_EQ(std::string(buffer.data(), length), full.substr(0, c.textBytes));
    for (std::size_t i = c.size; i < buffer.size(); ++i) {
      ASSERT_EQ(buffer[i], '\x55') << "wrote past the buffer at " << i;
    }
  }
}

// Every cause the program raises, with the error number it comes with, has a
// text that says why, one that also names the file, and both fit.
TEST(DetailTexts, EveryCauseHasATextWithAndWithoutTheName) {
  using quorle::FailureCause;
  const std::pair<int, FailureCause> raised[] = {
      {75, FailureCause::SymbolicLink},       {75, FailureCause::SetOpenElsewhere},
      {75, FailureCause::SameFile},           {51, FailureCause::OptionInName},
      {5, FailureCause::MalformedParentheses}, {75, FailureCause::ReadOnly},
      {55, FailureCause::NameTooLong},        {55, FailureCause::CharacterNotAllowed},
  };
  for (auto [number, cause] : raised) {
    SCOPED_TRACE(static_cast<int>(cause));
    const std::string plain = quorle::utf8ToCp932(*quorle::messages::findErrorText(number));
    auto without = quorle::messages::composeMessage(number, static_cast<int>(cause), "",
                                                    kMaxMessageBytes);
    auto with = quorle::messages::composeMessage(number, static_cast<int>(cause), "quiz.S1",
                                                 kMaxMessageBytes);
    ASSERT_TRUE(without && with);
    EXPECT_NE(*without, plain);
    EXPECT_EQ(with->find("quiz.S1") != std::string::npos, true) << quorle::cp932ToUtf8(*with);
    EXPECT_EQ(without->find("{name}"), std::string::npos);
  }
  for (const auto& text : quorle::messages::detailTexts()) {
    std::string cp932 = quorle::utf8ToCp932(text.utf8);  // throws for a character CP932 lacks
    EXPECT_LE(cp932.size(), kMaxMessageBytes) << text.utf8;
  }
}

TEST(DetailTexts, ALongNameIsShortenedSoTheReasonStillFits) {
  const std::string name = quorle::utf8ToCp932("とても長い名前の問題集") + std::string(100, 'x');
  auto text = quorle::messages::composeMessage(75, 1, name, kMaxMessageBytes);
  ASSERT_TRUE(text);
  EXPECT_LE(text->size(), kMaxMessageBytes);
  EXPECT_GE(text->size(), kMaxMessageBytes - 1);  // as much of the name as fits
  const std::string utf8 = quorle::cp932ToUtf8(*text);
  EXPECT_NE(utf8.find("「とても長い名前の問題集xxx"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("…」はシンボリックリンクです。"), std::string::npos) << utf8;
  EXPECT_NE(utf8.find("本物のファイルにしてください。"), std::string::npos) << utf8;
}

// The most telling text there is: why and which file; why; which file; the
// number's own text.
TEST(DetailTexts, TheMostTellingTextIsGiven) {
  using quorle::utf8ToCp932;
  const auto plain = [](int n) { return utf8ToCp932(*quorle::messages::findErrorText(n)); };
  const std::string quizQ = "quiz.Q";
  struct Case {
    int number, cause;
    std::string subject;
    std::size_t limit;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // A number with no text about a name: its own text.
      {82, 0, quizQ, kMaxMessageBytes, plain(82)},
      // A cause that has no text for this number, without and with a name.
      {63, 2, "", kMaxMessageBytes, plain(63)},
      {63, 2, quizQ, kMaxMessageBytes,
       utf8ToCp932("「quiz.Q」が見つかりません。作業中に消されていないか確かめて、もう一度起動"
                   "してください。")},
      {63, 0, quizQ, kMaxMessageBytes,
       utf8ToCp932("「quiz.Q」が見つかりません。作業中に消されていないか確かめて、もう一度起動"
                   "してください。")},
      // A cause with a text: why, before which file.
      {75, 1, "", kMaxMessageBytes,
       utf8ToCp932("問題ファイルがシンボリックリンクです。リンクはたどりません。本物のファイルに"
                   "してください。")},
      {75, 99, "q.S1", kMaxMessageBytes,
       utf8ToCp932("「q.S1」を読み書きできません。許可を確かめ、同じ問題集を開いたほかのプログラ"
                   "ムを終了してください。")},
      // No room for the text with the name, not even shortened: the text
      // without it, cut between characters.
      {75, 1, quizQ, 21, utf8ToCp932("問題ファイルがシンボ")},
      {8, 0, quizQ, kMaxMessageBytes, std::nullopt},
      {8, 4, "", kMaxMessageBytes, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.number << "/" << c.cause << " " << c.subject);
    EXPECT_EQ(quorle::messages::composeMessage(c.number, c.cause, c.subject, c.limit), c.expected);
  }
}

// A name of 30 bytes fits whole into every text that names the subject.
TEST(DetailTexts, TextsWithTheNameLeaveRoomForIt) {
  const std::string name = "sets/2024/spring-quiz-final.S1";
  ASSERT_EQ(name.size(), 30u);
  for (const auto& text : quorle::messages::detailTexts()) {
    if (text.utf8.find(quorle::messages::kNamePlaceholder) == std::string_view::npos) continue;
    SCOPED_TRACE(text.utf8);
    auto message = quorle::messages::composeMessage(text.number, text.cause, name, kMaxMessageBytes);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(quorle::utf8ToCp932("「" + name + "」")), std::string::npos)
        << quorle::cp932ToUtf8(*message);
  }
}

// What the author caused never sends them to the developer: only the
// program's own faults do, and those say it is one.
TEST(DetailTexts, OnlyTheProgramsOwnFaultsSpeakOfTheDeveloper) {
  const std::string developer = "開発者";
  const auto isProgramFault = [](int n) {
    return std::find(std::begin(kProgramFaultErrors), std::end(kProgramFaultErrors), n) !=
           std::end(kProgramFaultErrors);
  };
  for (int number : kRaisableErrors) {
    const auto found = quorle::messages::findErrorText(number);
    ASSERT_TRUE(found) << number;
    const std::string_view text = *found;
    EXPECT_EQ(text.find(developer) != std::string_view::npos, isProgramFault(number)) << text;
    if (isProgramFault(number)) {
      EXPECT_NE(text.find("プログラム内部の誤り"), std::string_view::npos) << text;
    }
  }
  // A cause is always the author's or the files' doing; a text that only
  // names the file speaks as the number's own text does.
  for (const auto& detail : quorle::messages::detailTexts()) {
    const bool fault = detail.cause == 0 && isProgramFault(detail.number);
    EXPECT_EQ(detail.utf8.find(developer) != std::string_view::npos, fault) << detail.utf8;
  }
}

// Every text with the name has its counterpart without it: the cause's own
// text, or for a failure with no cause the number's text.
TEST(DetailTexts, EveryTextWithTheNameHasOneWithout) {
  for (const auto& named : quorle::messages::detailTexts()) {
    if (named.utf8.find(quorle::messages::kNamePlaceholder) == std::string_view::npos) continue;
    SCOPED_TRACE(named.utf8);
    if (named.cause == 0) {
      EXPECT_TRUE(quorle::messages::findErrorText(named.number));
      continue;
    }
    const auto& all = quorle::messages::detailTexts();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const auto& d) {
      return d.number == named.number && d.cause == named.cause &&
             d.utf8.find(quorle::messages::kNamePlaceholder) == std::string_view::npos;
    }));
  }
}

// A base name with "(3)" in it: the parentheses are named as what cannot
// stand in a name, with the file as typed, never as a fault of the program.
TEST(DetailTexts, AnOptionInANameSaysTheParenthesesCannotStandThere) {
  const auto text = quorle::messages::composeMessage(
      51, static_cast<int>(quorle::FailureCause::OptionInName), "x(3).Q", kMaxMessageBytes);
  ASSERT_TRUE(text);
  EXPECT_EQ(quorle::cp932ToUtf8(*text),
            "「x(3).Q」：ファイル名に「(...)」は書けません。かっこの部分を取った名前を入力して"
            "ください。");
}

TEST(MessageTexts, FittingLengthKeepsDoubleByteCharactersWhole) {
  const std::string text = "A" + quorle::utf8ToCp932("漢字") + "B";  // A, 2+2 bytes, B
  struct Case {
    std::size_t limit, expected;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{5, 5},
                 Case{6, 6}, Case{50, 6}}) {
    EXPECT_EQ(quorle::messages::fittingLength(text, c.limit), c.expected) << c.limit;
  }
}

TEST(MessageTexts, ConversionRefusesWhatCp932Lacks) {
  EXPECT_FALSE(quorle::messages::toCp932("\xF0\x9F\x98\x80"));  // an emoji
  EXPECT_FALSE(quorle::messages::toCp932("\xE3\x81"));          // cut UTF-8
  EXPECT_EQ(quorle::messages::toCp932("ｱ"), std::string("\xB1"));
}

}  // namespace
