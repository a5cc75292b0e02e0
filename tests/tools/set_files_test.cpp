// A set as the tools see it: its files read without a change, what the
// editor's first load makes of bytes, the string space that load needs, and
// the files as the editor's save writes them.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "runtime/error_numbers.h"
#include "runtime/string_value.h"
#include "tests/tools/tools_test_util.h"
#include "tools/set_files.h"
#include "tools/set_reading.h"

namespace quorle::tools {
namespace {

using test::familyFiles;
using test::nameOf;
using test::TempDir;
using test::typed;
using test::writeBytes;
using test::writeSaved;

const std::vector<QuestionTexts> kTwo = {
    typed("ABC", {"a", "b", "c", "d", "e"}, "1"),
    typed("なぞ", {"x", "y", "z", "w", "v"}, "２"),
};

std::size_t at(const FamilyFile& file) { return familyIndex(file); }

TEST(SavedFamily, IsWhatTheEditorsSaveWrites) {
  const FamilyBytes bytes = savedFamily(kTwo);
  EXPECT_EQ(*bytes[at(kQuestionFile)], "ABC\r\n" + sj("なぞ") + "\r\n\x1A");
  EXPECT_EQ(*bytes[at(kFamily[1])], sj("①a") + "\r\n" + sj("①x") + "\r\n\x1A");
  EXPECT_EQ(*bytes[at(kCountFile)], " 2\r\n\x1A");
  EXPECT_EQ(*savedFamily({})[at(kCountFile)], " 0\r\n\x1A");
  EXPECT_EQ(*savedFamily({})[at(kQuestionFile)], "\x1A");
  // It stops where the save stops: at an empty question text, and at 300.
  std::vector<QuestionTexts> gap = kTwo;
  gap.insert(gap.begin() + 1, typed("", {"", "", "", "", ""}, ""));
  EXPECT_EQ(*savedFamily(gap)[at(kCountFile)], " 1\r\n\x1A");
  EXPECT_EQ(*savedFamily(std::vector<QuestionTexts>(301, kTwo[0]))[at(kCountFile)], " 300\r\n\x1A");
}

TEST(FirstLoad, ReadsWhatTheSaveWrote) {
  const LoadedSet loaded = firstLoad("quiz", savedFamily(kTwo));
  ASSERT_FALSE(loaded.stop);
  EXPECT_EQ(loaded.count, " 2");
  EXPECT_EQ(loaded.questions, kTwo);
}

TEST(FirstLoad, StopsWhereTheEditorStops) {
  struct Case {
    const char* name;
    std::size_t file;
    std::optional<std::string> bytes;
    int error;
    std::uint16_t step;
    std::size_t stopFile, line;
  };
  const std::size_t s3 = at(kFamily[3]);
  const std::size_t q = at(kQuestionFile);
  const std::vector<Case> cases = {
      {"TableFileEmpty", s3, std::string("\x1A"), kErrorPastEnd, 50, s3, 2},
      {"TableFileMissing", s3, std::nullopt, kErrorPastEnd, 50, s3, 2},
      {"LineTooLong", s3, std::string(32768, 'x') + "\r\n", kErrorStringTooLong, 50, s3, 1},
      {"CountLineTooLong", at(kCountFile), std::string(32768, '1'), kErrorStringTooLong, 44,
       at(kCountFile), 1},
  };
  // 301 lines in every file: the question file decides, at its entry 301.
  std::vector<QuestionTexts> many(301, kTwo[0]);
  FamilyBytes tooMany = savedFamily(many);
  for (std::size_t t = 0; t < kTableCount; ++t) {
    std::string bytes;
    for (const QuestionTexts& m : many) bytes += m[t] + "\r\n";
    tooMany[at(*kTableFiles[t])] = bytes + "\x1A";
  }
  const LoadedSet past = firstLoad("quiz", tooMany);
  ASSERT_TRUE(past.stop);
  EXPECT_EQ(past.stop->error, kErrorSubscript);
  EXPECT_EQ(past.stop->step, 47);
  EXPECT_EQ(past.stop->file, q);
  EXPECT_EQ(past.stop->line, 301u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyBytes files = savedFamily(kTwo);
    files[c.file] = c.bytes;
    const LoadedSet loaded = firstLoad("quiz", files);
    ASSERT_TRUE(loaded.stop);
    EXPECT_EQ(loaded.stop->error, c.error);
    EXPECT_EQ(loaded.stop->step, c.step);
    EXPECT_EQ(loaded.stop->file, c.stopFile);
    EXPECT_EQ(loaded.stop->line, c.line);
  }
  // The name alone: its open step.
  const LoadedSet named = firstLoad("qu?iz", savedFamily(kTwo));
  ASSERT_TRUE(named.stop);
  EXPECT_EQ(named.stop->error, kErrorBadFileName);
  EXPECT_EQ(named.stop->step, 27);
}

// 300 questions whose load needs exactly `need` bytes of the string space,
// the last answer made as long as it must be.
std::vector<QuestionTexts> setNeeding(std::size_t need, std::string_view base) {
  std::vector<QuestionTexts> set(300, typed("なぞなぞ なぞなぞ なぞなぞ", {"こたえ", "い", "う", "え", "お"}, "1"));
  for (;;) {
    const std::size_t now = firstLoad(base, savedFamily(set)).space;
    if (now == need) return set;
    if (now > need) {
      ADD_FAILURE() << "cannot make a set of " << need;
      return set;
    }
    // A byte more in the first text counts once; the last value counts
    // twice at the peak.
    const std::size_t more = need - now;
    if (more % 2 == 1) {
      set.front()[0] += 'x';
    } else {
      set.back()[6] += std::string(more / 2, '9');
    }
  }
}

TEST(StringSpace, TheFirstLoadFailsExactlyWhenItNeedsMoreThanTheSpaceHolds) {
  for (std::string_view base : {"q", "a/longer/base name"}) {
    SCOPED_TRACE(std::string(base));
    for (std::size_t need : {StringSpace::kCapacity - 1, StringSpace::kCapacity}) {
      const LoadedSet loaded = firstLoad(base, savedFamily(setNeeding(need, base)));
      EXPECT_FALSE(loaded.stop) << need;
    }
    for (std::size_t need : {StringSpace::kCapacity + 1, StringSpace::kCapacity + 2}) {
      const std::vector<QuestionTexts> set = setNeeding(need, base);
      const LoadedSet loaded = firstLoad(base, savedFamily(set));
      ASSERT_TRUE(loaded.stop) << need;
      EXPECT_EQ(loaded.stop->error, kErrorStringSpaceFull);
      EXPECT_EQ(loaded.stop->step, kFamily[6].load.fill);  // the last answer
      EXPECT_EQ(loaded.stop->line, 300u);
    }
  }
}

class ReadFamily : public ::testing::Test {
 protected:
  TempDir dir;
  std::string base = dir.file("quiz");
};

TEST_F(ReadFamily, ReadsEveryFileAsItIsAndChangesNothing) {
  writeSaved(base, kTwo);
  writeBytes(base + ".S2", "no marker\r\nat all");  // the load's open pass would add one
  std::remove((base + ".A").c_str());
  const auto before = familyFiles(base);
  const FamilyOnDisk disk = readFamily(nameOf(base));
  EXPECT_FALSE(disk.stop);
  EXPECT_EQ(*disk.files[at(kFamily[2])], "no marker\r\nat all");
  EXPECT_FALSE(disk.files[at(kFamily[6])]);
  EXPECT_EQ(familyFiles(base), before);  // nothing changed, nothing created
}

// An editor that has the set open lets it be read: a reader is no second
// editor, and neither waits for it nor stops it.
TEST_F(ReadFamily, ASetOpenInAnEditorIsReadAllTheSame) {
  writeSaved(base, kTwo);
  const auto before = familyFiles(base);
  test::HeldByAnEditor editor(base);
  const FamilyOnDisk disk = readFamily(nameOf(base));
  EXPECT_FALSE(disk.stop);
  for (const FamilyFile& f : kFamily)
    EXPECT_EQ(disk.files[at(f)], before.at(std::string(f.extension))) << f.extension;
}

// A save cut short while its files took their names is told, and left for
// the editor's next load to finish: the reader changes nothing. Shown or
// exported, its files (part old, part new) would be no set at all.
TEST_F(ReadFamily, ASaveCutShortIsToldAndLeftAsItIs) {
  writeSaved(base, kTwo);
  test::interruptedSave(base, {typed("ABC", {"a", "b", "c", "d", "e"}, "5"), kTwo[1]});
  const auto left = quorle::test::snapshot(dir.path());
  const FamilyOnDisk disk = readFamily(nameOf(base));
  EXPECT_FALSE(disk.stop);
  EXPECT_EQ(disk.interrupted, InterruptedSave::State::Interrupted);
  EXPECT_FALSE(readSetForShowing(nameOf(base)));
  EXPECT_EQ(quorle::test::snapshot(dir.path()), left);
}

TEST_F(ReadFamily, AReadOnlyFileIsARefusalOfTheOpenPass) {
  writeSaved(base, kTwo);
  ::chmod(dir.path().c_str(), 0777);
  for (const FamilyFile& f : kFamily) ::chmod((base + std::string(f.extension)).c_str(), 0666);
  ::chmod((base + ".S4").c_str(), 0444);
  std::remove((base + ".A").c_str());
  // Root may write any file: the refusal is looked for as another user.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    const FamilyOnDisk disk = readFamily(nameOf(base));
    const auto refusal = openPassRefusal(nameOf(base), disk.files);
    ::_exit(refusal && refusal->error == kErrorAccessDenied && refusal->step == 31 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quorle::tools
