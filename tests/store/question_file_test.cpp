// The file operations of a question-set family: bytes on disk, the reading
// rules, the error numbers in their order, the refusals of the kernel, and
// the locks that keep a second quorle out.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/string_value.h"
#include "store/question_file.h"
#include "store/save_names.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/store_test_util.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

using test::errorAsNobody;
using test::errorOf;
using test::FaultyFileSystem;
using test::Op;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

class QuestionFileTest : public ::testing::Test {
 protected:
  // The open pass of a load: open for appending and close.
  void openPass(const std::string& path) {
    QuestionFiles files;
    files.openAppend(path, 1);
    files.closeAll();
  }
  // Every line up to the end, as a load reads them.
  std::vector<std::string> readAll(const std::string& path) {
    QuestionFiles files;
    files.openRead(path, 1);
    std::vector<std::string> lines;
    while (!files.isAtEnd(1)) lines.push_back(files.readLine(1).bytes());
    files.closeAll();
    return lines;
  }

  StringSpace::Scope space;
  TempDir dir;
};

// ---------------------------------------------------------------------------
// Reading rules, after the open pass of a load

TEST_F(QuestionFileTest, ReadingRulesAfterTheOpenPass) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string afterOpenPass;
    std::vector<std::string> lines;
  };
  const std::string z = "\x1A";
  const std::vector<Case> cases = {
      {"two lines and the marker", "ABC\r\nDE\r\n" + z, "ABC\r\nDE\r\n" + z, {"ABC", "DE"}},
      {"empty file", "", z, {}},
      {"no final CR LF, no marker", "AB\r\nCD", "AB\r\nCD" + z, {"AB", "CD"}},
      {"two markers: the first is text", z + z, z + z, {z}},
      {"CR alone ends a line", "AB\rCD\r\n" + z, "AB\rCD\r\n" + z, {"AB", "CD"}},
      {"00 bytes are skipped", std::string("A\0B\0\r\n", 6) + z, "", {"AB"}},
      {"LF alone and 1A inside are text", "A\nB" + z + "C\r\n" + z, "", {"A\nB" + z + "C"}},
      {"blanks, commas, quotes, tab", " a, \"b\"\t \r\n" + z, "", {" a, \"b\"\t "}},
      {"an empty line", "A\r\n\r\nB\r\n" + z, "", {"A", "", "B"}},
      {"CR at the very end", "A\r", "A\r" + z, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("f.Q");
    writeBytes(path, c.bytes);
    openPass(path);
    const std::string expected = c.afterOpenPass.empty() ? c.bytes : c.afterOpenPass;
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(readAll(path), c.lines);
  }
}

TEST_F(QuestionFileTest, LineLengthLimit) {
  const std::string path = dir.file("long.Q");
  writeBytes(path, std::string(32767, 'x') + "\r\n\x1A");
  EXPECT_EQ(readAll(path), std::vector<std::string>{std::string(32767, 'x')});

  writeBytes(path, std::string(32768, 'x') + "\r\n\x1A");
  QuestionFiles files;
  files.openRead(path, 1);
  EXPECT_EQ(errorOf([&] { files.readLine(1); }), 15);
  files.closeAll();

  // 00 bytes do not count.
  writeBytes(path, std::string(32767, 'x') + std::string(10, '\0') + "\x1A");
  EXPECT_EQ(readAll(path), std::vector<std::string>{std::string(32767, 'x')});
}

TEST_F(QuestionFileTest, ReadingPastTheEnd) {
  const std::string path = dir.file("a.S1");
  writeBytes(path, "x\r\n\x1A");
  QuestionFiles files;
  files.openRead(path, 2);
  EXPECT_EQ(files.readLine(2).bytes(), "x");
  // One line short: the marker reads as an empty line.
  EXPECT_TRUE(files.isAtEnd(2));
  EXPECT_EQ(files.readLine(2).bytes(), "");
  // Two lines short: input past end.
  EXPECT_EQ(errorOf([&] { files.readLine(2); }), 54);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(QuestionFileTest, AppendingWritesThroughAndKeepsOneMarker) {
  const std::string path = dir.file("w.Q");
  {
    QuestionFiles files;
    files.openAppend(path, 1);
    EXPECT_EQ(readBytes(path), "");
    files.writeLine(1, "ABC");
    // Each line is in the file at once.
    EXPECT_EQ(readBytes(path), "ABC\r\n");
    files.writeLine(1, "DE");
    files.closeAll();
  }
  EXPECT_EQ(readBytes(path), "ABC\r\nDE\r\n\x1A");
  {
    QuestionFiles files;
    files.openAppend(path, 1);
    files.writeLine(1, "");
    files.closeAll();
  }
  EXPECT_EQ(readBytes(path), "ABC\r\nDE\r\n\r\n\x1A");

  // Without a marker at the end, the line goes after the last byte.
  writeBytes(path, "AB");
  {
    QuestionFiles files;
    files.openAppend(path, 1);
    files.writeLine(1, "C");
  }  // the end of the owner closes as closeAll does
  EXPECT_EQ(readBytes(path), "ABC\r\n\x1A");
}

TEST_F(QuestionFileTest, EveryByteButCrAndNulSurvives) {
  std::string text;
  for (int b = 1; b < 256; ++b)
    if (b != 0x0D) text.push_back(static_cast<char>(b));
  const std::string path = dir.file("all.Q");
  {
    QuestionFiles files;
    files.openAppend(path, 1);
    files.writeLine(1, text);
    files.writeLine(1, "\x1A");
    files.closeAll();
  }
  openPass(path);
  EXPECT_EQ(readAll(path), (std::vector<std::string>{text, "\x1A"}));
}

// ---------------------------------------------------------------------------
// Errors of the operations, in their order

TEST_F(QuestionFileTest, OpeningChecksInOrder) {
  const std::string base = dir.file("");
  const std::string longName = base + std::string(128 - base.size(), 'n');
  const std::string justShort = base + std::string(127 - base.size(), 'n');
  struct Case {
    std::string name;
    bool numberOpen;  // file number 3 is open already
    int appendError;
    int readError;
  };
  const std::vector<Case> cases = {
      {justShort, false, 0, 0},
      {longName, false, 55, 55},
      {longName, true, 55, 55},  // the length comes before the number
      {base + "a?b", true, 52, 52},
      {base + "a?b", false, 55, 55},
      {base + "a*", false, 55, 55},
      {base + std::string("a\0b", 3), false, 55, 55},
      {base + "q(", false, 5, 5},
      {base + "q)(", false, 5, 5},
      {base + "q()", false, 5, 5},
      {base + "q(x)", false, 5, 5},
      {base + "q(2049)", false, 5, 5},
      {base + "q(-1)", false, 5, 5},
      {base + "q(12", false, 5, 5},
      {base + "q(0)", false, 51, 51},
      {base + "q( 2048 )", false, 51, 51},
      {base + "q(12)x", false, 51, 51},
      {base + "q(*)", false, 55, 55},  // "*" before the parentheses
      {base + "missing-dir/q.Q", false, 55, 55},
      {base + "no-such-file.Q", false, 0, 63},
      {base.substr(0, base.size() - 1), false, 75, 75},  // a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.name == justShort) writeBytes(justShort, "");
    for (bool append : {true, false}) {
      QuestionFiles files;
      if (c.numberOpen) files.openRead(justShort, 3);
      const int error = errorOf([&] {
        if (append)
          files.openAppend(c.name, 3);
        else
          files.openRead(c.name, 3);
      });
      EXPECT_EQ(error, append ? c.appendError : c.readError) << (append ? "append" : "read");
      files.closeAll();
      ::unlink((base + "no-such-file.Q").c_str());
    }
  }
}

// Every failure names the file it concerns as it was typed (CP932, also
// where the name on disk is UTF-8): the name handed to the operation, or
// the open file's name; and the name checks say why.
TEST_F(QuestionFileTest, FailuresNameTheFileAndSayWhy) {
  test::LocaleGuard guard;
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const std::string base = dir.file("");
  const std::string longName = base + std::string(128 - base.size(), 'n');
  const std::string atEnd = dir.file("end.S1");
  const std::string appending = dir.file("w.Q");
  const std::string japanese = sj(dir.file("なぞ.Q"));
  writeBytes(atEnd, "\x1A");
  struct Case {
    const char* what;
    std::function<void(QuestionFiles&, FaultyFileSystem&)> call;
    int number;
    FailureCause cause;
    std::string subject;
  };
  const std::vector<Case> cases = {
      {"a ( without a number", [&](auto& f, auto&) { f.openAppend(base + "q(", 3); }, 5,
       FailureCause::MalformedParentheses, base + "q("},
      {"a number out of range in ( )", [&](auto& f, auto&) { f.openRead(base + "q(2049)", 3); },
       5, FailureCause::MalformedParentheses, base + "q(2049)"},
      {"an option in ( )", [&](auto& f, auto&) { f.openAppend(base + "q(12)", 3); }, 51,
       FailureCause::OptionInName, base + "q(12)"},
      {"128 bytes", [&](auto& f, auto&) { f.openAppend(longName, 3); }, 55,
       FailureCause::NameTooLong, longName},
      {"128 bytes to delete", [&](auto& f, auto&) { f.deleteFile(longName); }, 55,
       FailureCause::NameTooLong, longName},
      {"a ?", [&](auto& f, auto&) { f.openRead(base + "a?b", 3); }, 55,
       FailureCause::CharacterNotAllowed, base + "a?b"},
      {"a *", [&](auto& f, auto&) { f.openAppend(base + "a*", 3); }, 55,
       FailureCause::CharacterNotAllowed, base + "a*"},
      {"a missing directory", [&](auto& f, auto&) { f.openAppend(base + "none/q.Q", 3); }, 55,
       FailureCause::None, base + "none/q.Q"},
      {"a missing file, typed in Japanese", [&](auto& f, auto&) { f.openRead(japanese, 3); },
       63, FailureCause::None, japanese},
      {"a missing file to delete", [&](auto& f, auto&) { f.deleteFile(base + "gone.Q"); }, 63,
       FailureCause::None, base + "gone.Q"},
      {"reading past the end",
       [&](auto& f, auto&) {
         f.openRead(atEnd, 3);
         f.readLine(3);
         f.readLine(3);
       },
       54, FailureCause::None, atEnd},
      {"the end test of a file open for appending",
       [&](auto& f, auto&) {
         f.openAppend(appending, 4);
         f.isAtEnd(4);
       },
       51, FailureCause::None, appending},
      {"a full disk",
       [&](auto& f, auto& fs) {
         f.openAppend(appending, 4);
         fs.failAll(Op::Pwrite, ENOSPC);
         f.writeLine(4, "x");
       },
       67, FailureCause::None, appending},
      {"a number not open", [&](auto& f, auto&) { f.readLine(9); }, 57, FailureCause::None, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem fs;
    QuestionFiles files(fs);
    const std::optional<Failure> failure = test::failureOf([&] { c.call(files, fs); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, c.number);
    EXPECT_EQ(failure->cause, c.cause);
    EXPECT_EQ(failure->subject, c.subject);
    fs.clearFaults();
    files.closeAll();
  }
}

TEST_F(QuestionFileTest, FileNumberAndModeChecks) {
  const std::string path = dir.file("m.Q");
  writeBytes(path, "x\r\n\x1A");
  QuestionFiles files;
  files.openAppend(path, 1);
  files.openRead(path, 2);  // the same file twice under one owner
  struct Case {
    const char* what;
    std::function<void()> call;
    int error;
  };
  const std::vector<Case> cases = {
      {"open number 0", [&] { files.openRead(path, 0); }, 50},
      {"open number 256", [&] { files.openAppend(path, 256); }, 50},
      {"open a number already open", [&] { files.openRead(path, 1); }, 52},
      {"write number 0", [&] { files.writeLine(0, "x"); }, 50},
      {"write a closed number", [&] { files.writeLine(3, "x"); }, 57},
      {"write a file open for reading", [&] { files.writeLine(2, "x"); }, 51},
      {"read a closed number", [&] { files.readLine(3); }, 57},
      {"read a file open for appending", [&] { files.readLine(1); }, 51},
      {"end test of a closed number", [&] { files.isAtEnd(3); }, 57},
      {"end test of a file open for appending", [&] { files.isAtEnd(1); }, 51},
      {"end test of number 300", [&] { files.isAtEnd(300); }, 50},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
  EXPECT_EQ(files.readLine(2).bytes(), "x");
}

// ---------------------------------------------------------------------------
// The kernel's refusals

TEST_F(QuestionFileTest, RefusalsBecomeErrorNumbers) {
  struct Case {
    int err;
    int appendError;  // creating or opening for appending
    int readError;
  };
  const std::vector<Case> cases = {
      {ENOENT, 55, 63},   {ENOTDIR, 55, 55},  {ENAMETOOLONG, 55, 55}, {ELOOP, 55, 55},
      {ENFILE, 66, 66},   {EMFILE, 66, 66},   {EACCES, 75, 75},       {EPERM, 75, 75},
      {EBUSY, 75, 75},    {ETXTBSY, 75, 75},  {EISDIR, 75, 75},       {ENOMEM, 7, 7},
      {EROFS, 73, 73},    {ENOSPC, 65, 65},   {EDQUOT, 65, 65},       {ENXIO, 72, 72},
      {ENOMEDIUM, 72, 72}, {EMEDIUMTYPE, 71, 71}, {EIO, 53, 53},      {EXDEV, 27, 27},
      {EOVERFLOW, 27, 27},
  };
  const std::string path = dir.file("r.Q");
  writeBytes(path, "\x1A");
  for (const Case& c : cases) {
    SCOPED_TRACE(strerror(c.err));
    FaultyFileSystem fs;
    QuestionFiles files(fs);
    fs.failAll(Op::Open, c.err);
    EXPECT_EQ(errorOf([&] { files.openAppend(path, 1); }), c.appendError);
    EXPECT_EQ(errorOf([&] { files.openRead(path, 1); }), c.readError);
  }
  EXPECT_EQ(readBytes(path), "\x1A");
}

TEST_F(QuestionFileTest, WriteAndReadFaults) {
  struct Case {
    int err;
    std::size_t shortWrite;  // bytes the first write takes, 0: all
    int error;
    std::string onDisk;      // after the failure and the close
  };
  const std::vector<Case> cases = {
      {ENOSPC, 0, 67, "A\r\n\x1A"},
      {EDQUOT, 0, 67, "A\r\n\x1A"},
      {EFBIG, 0, 67, "A\r\n\x1A"},
      {EIO, 0, 53, "A\r\n\x1A"},
      {ENOSPC, 2, 67, "A\r\nBC\x1A"},  // part of the line got in first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strerror(c.err));
    const std::string path = dir.file("w.Q");
    ::unlink(path.c_str());
    FaultyFileSystem fs;
    QuestionFiles files(fs);
    files.openAppend(path, 1);
    files.writeLine(1, "A");
    if (c.shortWrite) {
      fs.limitWrites(c.shortWrite);
      fs.failNth(Op::Pwrite, 2, c.err);
    } else {
      fs.failNth(Op::Pwrite, 1, c.err);
    }
    EXPECT_EQ(errorOf([&] { files.writeLine(1, "BCDE"); }), c.error);
    fs.clearFaults();
    files.closeAll();
    EXPECT_EQ(readBytes(path), c.onDisk);
  }

  const std::string path = dir.file("rd.Q");
  writeBytes(path, "abc\r\n\x1A");
  FaultyFileSystem fs;
  QuestionFiles files(fs);
  files.openRead(path, 1);
  fs.failNth(Op::Pread, 1, EIO);
  EXPECT_EQ(errorOf([&] { files.readLine(1); }), 53);
}

// The file is read in chunks of kReadChunkBytes (the last one shorter), and
// lines run across them: one whose CR ends a chunk and whose LF begins the
// next, and one cut in two by a chunk's end.
TEST_F(QuestionFileTest, ReadsInChunksThatLinesRunAcross) {
  const std::size_t chunk = kReadChunkBytes;
  std::string bytes;
  std::vector<std::string> lines;
  auto add = [&](std::size_t length) {
    lines.emplace_back(length, static_cast<char>('a' + lines.size() % 26));
    bytes += lines.back() + "\r\n";
  };
  while (bytes.size() + 1002 < chunk - 1) add(1000);
  add(chunk - 1 - bytes.size());  // its CR the chunk's last byte
  ASSERT_EQ(bytes.size(), chunk + 1);
  while (bytes.size() < 2 * chunk + 100) add(1000);
  ASSERT_NE(bytes.size() % chunk, 0U);
  bytes += '\x1A';
  const std::string path = dir.file("c.Q");
  writeBytes(path, bytes);
  FaultyFileSystem fs;
  QuestionFiles files(fs);
  files.openRead(path, 1);
  int reads = 0;
  fs.before = [&](Op op, int) { reads += op == Op::Pread; };
  for (const std::string& line : lines) {
    ASSERT_EQ(files.readLine(1).bytes(), line);
  }
  EXPECT_TRUE(files.isAtEnd(1));
  EXPECT_EQ(reads, static_cast<int>((bytes.size() + chunk - 1) / chunk));
}

// A line of millions of 00 bytes (a sparse file: no disk) is read by the
// same rule, and the run hears its events and the break key every few MiB
// meanwhile, without a statement boundary; a short read never asks it.
TEST_F(QuestionFileTest, ALongReadHearsTheRun) {
  struct Pump final : EventPump {
    bool pumpPendingEvents() override {
      ++calls;
      return open;
    }
    int calls = 0;
    bool open = true;
  };
  const std::size_t zeros = 5 * kBytesBetweenReadChecks;
  const std::string path = dir.file("z.Q");
  const std::string tail = std::string("AB\0C\r\nD\r\n\x1A", 10);
  writeBytes(path, "");
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(zeros)), 0);
  {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(tail.data(), 1, tail.size(), f);
    std::fclose(f);
  }
  enum class Then { Read, Break, WindowGone };
  for (Then then : {Then::Read, Then::Break, Then::WindowGone}) {
    SCOPED_TRACE(static_cast<int>(then));
    RunState run;
    Pump pump;
    pump.open = then != Then::WindowGone;
    run.setEventPump(&pump);
    if (then == Then::Break) run.requestBreak();
    QuestionFiles files;
    files.setLongReadCheck(&run);
    files.openRead(path, 1);
    switch (then) {
      case Then::Read:
        EXPECT_EQ(files.readLine(1).bytes(), "ABC");
        EXPECT_EQ(pump.calls, 5);
        EXPECT_EQ(run.countdown(), 0);
        EXPECT_EQ(files.readLine(1).bytes(), "D");
        EXPECT_EQ(pump.calls, 5);
        break;
      case Then::Break:
        EXPECT_THROW(files.readLine(1), BreakStop);
        EXPECT_EQ(pump.calls, 1);
        EXPECT_FALSE(run.breakPending());
        break;
      case Then::WindowGone:
        EXPECT_THROW(files.readLine(1), ProgramEnd);
        EXPECT_EQ(pump.calls, 1);
        break;
    }
    files.closeAll();
  }
  // Without a run to hear, the line is read all the same.
  EXPECT_EQ(readAll(path), (std::vector<std::string>{"ABC", "D"}));
}

// A tool's look at the bytes keeps a run of 00 bytes to its first 64 KiB,
// across the chunks it reads in; everything else as it is.
TEST_F(QuestionFileTest, RemainingBytesKeepALongRunOfZerosShort) {
  const std::string z(1, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    std::string kept;
  };
  const std::string longRun(3 * kLongestZeroRun + 5, '\0');
  const std::string kept(kLongestZeroRun, '\0');
  const std::vector<Case> cases = {
      {"short runs", "A" + z + z + "B\r\n" + z + "\x1A", "A" + z + z + "B\r\n" + z + "\x1A"},
      {"a long run across chunks", "A" + longRun + "B\r\n\x1A", "A" + kept + "B\r\n\x1A"},
      {"two long runs", longRun + "A" + longRun, kept + "A" + kept},
      {"a run just the longest kept", std::string(kLongestZeroRun, '\0') + "A",
       std::string(kLongestZeroRun, '\0') + "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("r.Q");
    writeBytes(path, c.bytes);
    QuestionFiles files;
    files.openRead(path, 1);
    EXPECT_EQ(files.readRemainingBytes(1), c.kept);
    EXPECT_TRUE(files.readRemainingBytes(1).empty());
    files.closeAll();
  }
}

TEST_F(QuestionFileTest, PermissionsAndSpecialFiles) {
  ::chmod(dir.path().c_str(), 0777);
  const std::string readOnly = dir.file("ro.Q");
  writeBytes(readOnly, "x\r\n\x1A");
  ::chmod(readOnly.c_str(), 0444);
  EXPECT_EQ(errorAsNobody([&] {
              QuestionFiles files;
              files.openAppend(readOnly, 1);
            }),
            75);
  EXPECT_EQ(errorAsNobody([&] {
              QuestionFiles files;
              files.openRead(readOnly, 1);
              if (files.readLine(1).bytes() != "x") raiseError(99);
            }),
            0);
  EXPECT_EQ(readBytes(readOnly), "x\r\n\x1A");

  const std::string closedDir = dir.file("closed");
  ::mkdir(closedDir.c_str(), 0555);
  EXPECT_EQ(errorAsNobody([&] {
              QuestionFiles files;
              files.openAppend(closedDir + "/new.Q", 1);
            }),
            75);

  // A pipe is refused at once instead of waiting for a writer.
  const std::string pipe = dir.file("pipe.Q");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  QuestionFiles files;
  EXPECT_EQ(errorOf([&] { files.openAppend(pipe, 1); }), 75);
  EXPECT_EQ(errorOf([&] { files.openRead(pipe, 1); }), 75);
}

// ---------------------------------------------------------------------------
// Sharing with other quorles

// Another quorle appending to a file keeps every other one from appending to
// it, deleting it or replacing it; readers keep only a deletion out, and are
// kept out by nothing: they read while others append, and a save's checks
// do not wait for them. (Two editors of one set are kept apart by the set's
// hold: SetHoldTest.)
TEST_F(QuestionFileTest, SecondOwnerIsRefusedWhileTheFirstHoldsTheFile) {
  enum class Use { Append, Read, Replace, Delete };
  struct Case {
    Use first;
    Use second;
    int error;
  };
  const std::vector<Case> cases = {
      {Use::Append, Use::Append, 75}, {Use::Append, Use::Read, 0},
      {Use::Read, Use::Append, 0},    {Use::Read, Use::Read, 0},
      {Use::Read, Use::Replace, 0},   {Use::Read, Use::Delete, 75},
      {Use::Append, Use::Replace, 75}, {Use::Append, Use::Delete, 75},
      {Use::Replace, Use::Read, 0},
  };
  const std::string path = dir.file("s.Q");
  auto use = [&](QuestionFiles& files, Use how) {
    switch (how) {
      case Use::Append: files.openAppend(path, 1); break;
      case Use::Read: files.openRead(path, 1); break;
      case Use::Replace: files.checkReplaceable(path); break;
      case Use::Delete: files.deleteFile(path); break;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
    writeBytes(path, "q\r\n\x1A");
    QuestionFiles first;
    QuestionFiles second;
    use(first, c.first);
    const std::optional<Failure> failure = test::failureOf([&] { use(second, c.second); });
    EXPECT_EQ(failure ? failure->number : 0, c.error);
    if (failure) {
      EXPECT_EQ(failure->cause, FailureCause::SetOpenElsewhere);
      EXPECT_EQ(failure->subject, path);
    }
    second.closeAll();
    first.closeAll();
    // Free again once the first has closed.
    writeBytes(path, "q\r\n\x1A");
    EXPECT_EQ(errorOf([&] { use(second, c.second); }), 0);
    second.closeAll();
  }
}

// ---------------------------------------------------------------------------
// Deleting, and the checks of a save's delete pass

TEST_F(QuestionFileTest, DeleteAndReplaceChecks) {
  ::chmod(dir.path().c_str(), 0777);
  const std::string path = dir.file("d.Q");
  const std::string other = dir.file("other.Q");
  const std::string base = dir.file("");
  ::mkdir(dir.file("sub").c_str(), 0777);
  ::symlink(path.c_str(), dir.file("link.Q").c_str());
  const std::string closedDir = dir.file("closed");
  ::mkdir(closedDir.c_str(), 0777);
  writeBytes(closedDir + "/x.Q", "x");
  ::chmod(closedDir.c_str(), 0555);
  struct Case {
    std::string name;
    int error;
    bool asNobody = false;
  };
  const std::vector<Case> cases = {
      {base + std::string(128 - base.size(), 'n'), 55},
      {dir.file("gone.Q"), 63},
      {dir.file("nodir/gone.Q"), 63},
      {path, 52},                         // open under file number 2
      {dir.file("sub/../d.Q"), 52},       // the same file spelt otherwise
      {dir.file("link.Q"), 52},           // or reached through a link
      {closedDir + "/x.Q", 75, true},     // its directory is not writable
      {dir.file("sub"), 75},              // a directory
  };
  for (bool replace : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (replace ? " replace" : " delete"));
      writeBytes(path, "keep\r\n\x1A");
      auto call = [&] {
        QuestionFiles files;
        files.openRead(other, 1);
        files.openRead(path, 2);
        if (replace)
          files.checkReplaceable(c.name);
        else
          files.deleteFile(c.name);
      };
      writeBytes(other, "\x1A");
      EXPECT_EQ(c.asNobody ? errorAsNobody(call) : errorOf(call), c.error);
      EXPECT_EQ(readBytes(path), "keep\r\n\x1A");
      EXPECT_EQ(readBytes(closedDir + "/x.Q"), "x");
    }
  }
  QuestionFiles files;
  files.checkReplaceable(path);
  EXPECT_EQ(readBytes(path), "keep\r\n\x1A");  // checked, not removed
  files.closeAll();
  files.deleteFile(path);
  EXPECT_FALSE(readBytes(path));
  EXPECT_EQ(errorOf([&] { files.deleteFile(path); }), 63);
}

TEST_F(QuestionFileTest, UnfinishedReplacementLeavesTheOldFile) {
  const std::string path = dir.file("u.Q");
  writeBytes(path, "old\r\n\x1A");
  const auto before = test::snapshot(dir.path());
  for (bool byCloseAll : {true, false}) {
    QuestionFiles files;
    files.checkReplaceable(path);
    files.openReplacement(path, 1);
    files.writeLine(1, "new");
    EXPECT_EQ(test::snapshot(dir.path()).size(), 2u);  // the old file and the new one
    if (byCloseAll)
      files.closeAll();
    else
      files.abandonReplacements();
    EXPECT_EQ(test::snapshot(dir.path()), before);
    // The number is free again.
    files.openRead(path, 1);
  }
}

TEST_F(QuestionFileTest, ReplacementKeepsPermissionsAndWorksWithoutSwapping) {
  struct Case {
    const char* what;
    std::vector<std::pair<Op, int>> unsupported;
  };
  const std::vector<Case> cases = {
      {"swapping names", {}},
      {"no swapping: a second name first", {{Op::Exchange, EINVAL}}},
      {"no swapping, no hard links", {{Op::Exchange, EINVAL}, {Op::Link, EPERM}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.file("p.Q");
    writeBytes(path, "old\r\n\x1A");
    ::chmod(path.c_str(), 0640);
    FaultyFileSystem fs;
    for (auto [op, err] : c.unsupported) fs.failAll(op, err);
    QuestionFiles files(fs);
    files.checkReplaceable(path);
    files.openReplacement(path, 1);
    files.writeLine(1, "new");
    files.closeAndReplace();
    EXPECT_EQ(readBytes(path), "new\r\n\x1A");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(test::snapshot(dir.path()).size(), 1u);  // nothing left behind
  }
}

// A replacement gets the old file's mode whatever the umask would make of
// it, and (where we may give it: as root) the old file's owner and group.
TEST_F(QuestionFileTest, ReplacementKeepsModeAndOwnerWhateverTheUmask) {
  struct Case {
    mode_t umask;
    mode_t mode;
    bool givenAway;  // owned by another user (only root can make that so)
  };
  const std::vector<Case> cases = {
      {022, 0644, false}, {077, 0644, false}, {077, 0666, false}, {0, 0600, false},
      {022, 0640, true},  {077, 0604, true},
  };
  const bool root = ::geteuid() == 0;
  const mode_t saved = ::umask(0);
  for (const Case& c : cases) {
    if (c.givenAway && !root) continue;
    SCOPED_TRACE(testing::Message() << std::oct << "umask " << c.umask << " mode " << c.mode
                                    << (c.givenAway ? " another owner" : ""));
    const std::string path = dir.file("m.Q");
    writeBytes(path, "old\r\n\x1A");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.givenAway) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ::umask(c.umask);
    {
      QuestionFiles files;
      files.checkReplaceable(path);
      files.openReplacement(path, 1);
      files.writeLine(1, "new");
      files.closeAndReplace();
    }
    ::umask(0);
    EXPECT_EQ(readBytes(path), "new\r\n\x1A");
    struct stat after;
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file, not the old one rewritten
  }
  ::umask(saved);
}

// A new file for a name that has none gets the permissions of any new file:
// 0666 less the umask.
TEST_F(QuestionFileTest, ANewNameGetsThePermissionsOfAnyNewFile) {
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const std::string path = dir.file("new.Q");
    ::unlink(path.c_str());
    FaultyFileSystem fs;
    fs.fakeUmask(mask);
    QuestionFiles files(fs);
    files.openReplacement(path, 1);
    files.writeLine(1, "new");
    files.closeAndReplace();
    EXPECT_EQ(readBytes(path), "new\r\n\x1A");
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  }
}

// The hidden names a save writes under are picked at random; one that is
// taken already (by a save that crashed, or anyone) is left alone and
// another one tried, up to 64 in all.
TEST_F(QuestionFileTest, TakenTemporaryNamesAreLeftAloneAndOthersTried) {
  const std::string path = dir.file("t.Q");
  // The set's hidden name with this random part, without the directory.
  auto hidden = [&](const char* random) {
    return SaveNames::forQuestionFile(path).temporary(random).substr(dir.path().size() + 1);
  };
  struct Case {
    const char* what;
    std::vector<std::string> suffixes;
    std::vector<std::pair<Op, int>> unsupported;
    std::string takenName;  // in the directory beforehand
    int error;              // of openReplacement
  };
  const std::vector<Case> cases = {
      {"the new file's name", {"AAAAAA", "BBBBBB"}, {}, hidden("AAAAAA"), 0},
      {"every name tried", std::vector<std::string>(64, "AAAAAA"), {}, hidden("AAAAAA"), 27},
      {"the old file's second name, without swapping", {"BBBBBB", "CCCCCC", "DDDDDD"},
       {{Op::Exchange, EINVAL}}, hidden("CCCCCC"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : test::snapshot(dir.path())) ::unlink(dir.file(name).c_str());
    writeBytes(path, "old\r\n\x1A");
    writeBytes(dir.file(c.takenName), "not ours");
    FaultyFileSystem fs;
    for (auto [op, err] : c.unsupported) fs.failAll(op, err);
    fs.nextSuffixes(c.suffixes);
    QuestionFiles files(fs);
    files.checkReplaceable(path);
    EXPECT_EQ(errorOf([&] { files.openReplacement(path, 1); }), c.error);
    if (c.error == 0) {
      files.writeLine(1, "new");
      files.closeAndReplace();
    } else {
      files.closeAll();
    }
    EXPECT_EQ(readBytes(path), c.error == 0 ? "new\r\n\x1A" : "old\r\n\x1A");
    // Nothing else is left, and the taken name still holds what it held.
    const std::map<std::string, std::string> expected = {{"t.Q", *readBytes(path)},
                                                         {c.takenName, "not ours"}};
    EXPECT_EQ(test::snapshot(dir.path()), expected);
  }
}

// In a directory with the sticky bit (as /tmp), only the owner of a file, the
// owner of the directory and root may give its name to another file.
TEST_F(QuestionFileTest, StickyDirectoryRuleFollowsTheEffectiveUid) {
  const uid_t me = ::geteuid();
  struct Case {
    const char* what;
    bool sticky;
    std::optional<uid_t> fileOwner, dirOwner;  // changed only as root
    uid_t uid;                                 // the one the store is told
    int error;
  };
  const std::vector<Case> cases = {
      {"a stranger, sticky", true, {}, {}, 4242, 75},
      {"a stranger, not sticky", false, {}, {}, 4242, 0},
      {"root", true, {}, {}, 0, 0},
      {"the file's owner", true, 4243, 4244, 4243, 0},
      {"the directory's owner", true, 4243, 4244, 4244, 0},
      {"neither", true, 4243, 4244, 4245, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool chowns = c.fileOwner || c.dirOwner;
    if (chowns && me != 0) continue;  // only root can give files away
    const std::string where = dir.file("shared");
    std::filesystem::remove_all(where);
    ASSERT_EQ(::mkdir(where.c_str(), 0777), 0);
    ::chmod(where.c_str(), c.sticky ? 01777 : 0777);
    const std::string path = where + "/s.Q";
    writeBytes(path, "old\r\n\x1A");
    if (c.fileOwner) {
      ASSERT_EQ(::chown(path.c_str(), *c.fileOwner, 0), 0);
    }
    if (c.dirOwner) {
      ASSERT_EQ(::chown(where.c_str(), *c.dirOwner, 0), 0);
    }
    FaultyFileSystem fs;
    fs.fakeUid(c.uid);
    QuestionFiles files(fs);
    EXPECT_EQ(errorOf([&] { files.checkReplaceable(path); }), c.error);
    files.closeAll();
    EXPECT_EQ(readBytes(path), "old\r\n\x1A");
  }
}

}  // namespace
}  // namespace quorle
