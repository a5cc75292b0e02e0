// The help topics: the file's format, the topic numbers, how the file is
// found, and the help file that ships with the program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "console/help_file.h"
#include "runtime/encoding.h"
#include "runtime/message_library.h"
#include "tests/messages/raisable_errors.h"
#include "tests/messages/test_paths.h"

namespace {

namespace fs = std::filesystem;
using quorle::HelpFile;
using quorle::HelpTopic;
using quorle::testing::InDirectory;
using quorle::testing::ScratchDir;

// CR LF line ends in places, comments, blank lines around texts, a header
// that does not parse and a line that only looks like one.
const std::string kFixture =
    "# comment before the topics\n"
    "stray text before the first topic\n"
    "@topic 5 エラー 5：かっこ\r\n"
    "\r\n"
    "first line\r\n"
    "# a comment inside a topic\n"
    "  indented line\n"
    "\n"
    "last line\n"
    "\n"
    "@topic 75\tエラー 75：書き込めません  \n"
    "@topicality is text, not a header\n"
    "@topic x broken header\n"
    "text under a broken header\n"
    "@topic 100000 エラー 1000：画面\n"
    "closed\n"
    "@topic 100000 a second topic of the same number\n"
    "ignored\n"
    "@topic 63 empty\n";

TEST(HelpFileFormat, TopicsAreFoundWithTheirTitleAndText) {
  struct Case {
    int topic;
    std::optional<HelpTopic> expected;
  };
  const Case cases[] = {
      {5, HelpTopic{"エラー 5：かっこ", "first line\n  indented line\n\nlast line"}},
      {75, HelpTopic{"エラー 75：書き込めません", "@topicality is text, not a header"}},
      {100000, HelpTopic{"エラー 1000：画面", "closed"}},
      {63, HelpTopic{"empty", ""}},
      {9, std::nullopt},
      {0, std::nullopt},
      {-1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HelpFile::findTopic(kFixture, c.topic), c.expected) << c.topic;
  }
  EXPECT_EQ(HelpFile::findTopic("", 5), std::nullopt);
  EXPECT_EQ(HelpFile::findTopic("@topic 5 no newline at the end", 5),
            (HelpTopic{"no newline at the end", ""}));
}

TEST(HelpFileFormat, ErrorsFrom1000To1019UseTopicsFrom100000) {
  struct Case {
    int error, topic;
  };
  for (Case c : {Case{5, 5}, Case{75, 75}, Case{999, 999}, Case{1000, 100000},
                 Case{1019, 100019}, Case{1020, 1020}}) {
    EXPECT_EQ(HelpFile::topicNumber(c.error), c.topic) << c.error;
  }
}

class HelpFileOnDisk : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& text) {
    fs::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  ScratchDir dir_;
};

TEST_F(HelpFileOnDisk, GivesTheErrorsTopicInCp932) {
  HelpFile help({write("help.txt", kFixture)});
  auto topic = help.helpTopic(1000);
  ASSERT_TRUE(topic);
  EXPECT_EQ(topic->first, quorle::utf8ToCp932("エラー 1000：画面"));
  EXPECT_EQ(topic->second, "closed");
  EXPECT_EQ(help.helpTopic(5)->second, "first line\n  indented line\n\nlast line");
  EXPECT_EQ(help.helpTopic(9), std::nullopt);
}

TEST_F(HelpFileOnDisk, NoFileOrNoUsableTopicGivesNothing) {
  const fs::path good = write("help.txt", kFixture);
  const fs::path other = write("other.txt", "@topic 9 from the other file\ntext\n");
  const fs::path outsideCp932 = write("emoji.txt", "@topic 9 絵文字\n\xF0\x9F\x98\x80\n");
  const fs::path notUtf8 = write("sjis.txt", "@topic 9 \x83\x65\x83\x58\x83\x67\ntext\n");

  EXPECT_EQ(HelpFile({}).helpTopic(5), std::nullopt);
  EXPECT_EQ(HelpFile({dir_.path() / "missing.txt"}).helpTopic(5), std::nullopt);
  EXPECT_EQ(HelpFile({dir_.path()}).helpTopic(5), std::nullopt);  // a folder
  EXPECT_EQ(HelpFile({outsideCp932}).helpTopic(9), std::nullopt);
  EXPECT_EQ(HelpFile({notUtf8}).helpTopic(9), std::nullopt);
  // The first file that can be read is the help file; its gaps are not filled
  // from the next one.
  EXPECT_TRUE(HelpFile({dir_.path() / "missing.txt", good}).helpTopic(5));
  EXPECT_EQ(HelpFile({good, other}).helpTopic(9), std::nullopt);
}

TEST_F(HelpFileOnDisk, AFileInTheCurrentDirectoryIsNotRead) {
  write(std::string(HelpFile::kFileName), kFixture);
  InDirectory in(dir_.path());
  EXPECT_EQ(HelpFile({fs::path(HelpFile::kFileName)}).helpTopic(5), std::nullopt);
  EXPECT_EQ(HelpFile::forThisProgram().helpTopic(5), std::nullopt);
}

TEST(HelpFilePlaces, CandidatesFollowTheExecutable) {
  // Installed, only the installed place.
  auto candidates = HelpFile::candidatesFor("/opt/quiz/bin/quorle");
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_TRUE(candidates[0].string().starts_with("/opt/quiz/")) << candidates[0];
  EXPECT_EQ(candidates[0].filename(), HelpFile::kFileName);
  EXPECT_EQ(candidates[0].string().find(".."), std::string::npos) << candidates[0];
  // In the build tree (this test lies in build/tests/messages/), the build
  // tree's messages/ folder next.
  const auto exe = quorle::executablePath();
  ASSERT_TRUE(exe);
  const fs::path build = exe->parent_path().parent_path().parent_path();
  candidates = HelpFile::candidatesFor(build / "app" / "quorle");
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[1], build / "messages" / "quorle-help.txt");
  EXPECT_TRUE(HelpFile::candidatesFor("quorle").empty());
}

// The help file that is installed: a topic for every error quorle can raise,
// all in CP932, each within what the help viewer shows over the 80 x 24
// console without cutting (72 columns, 18 lines of text).
TEST(ShippedHelpFile, HasATopicForEveryRaisableError) {
  constexpr std::size_t kViewerColumns = 72;
  constexpr int kViewerLines = 18;
  HelpFile help({quorle::testing::kShippedHelpFile});
  for (int number : quorle::testing::kRaisableErrors) {
    SCOPED_TRACE(number);
    auto topic = help.helpTopic(number);
    ASSERT_TRUE(topic);
    EXPECT_FALSE(topic->first.empty());
    EXPECT_FALSE(topic->second.empty());
    EXPECT_LE(topic->first.size(), kViewerColumns);
    std::istringstream lines(topic->second);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_LE(line.size(), kViewerColumns) << quorle::cp932ToUtf8(line);
    }
    EXPECT_LE(count, kViewerLines);
    // The title names the error the user sees.
    EXPECT_NE(quorle::cp932ToUtf8(topic->first).find(std::to_string(number)), std::string::npos);
  }
}

}  // namespace
