// Inputs without bounds: an import of an input far longer than any set's
// document, in every format, read from a pipe and from a file, under an
// address-space limit the input's size would break; what it says, and that
// nothing is written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/program_run.h"
#include "tests/tools/tools_test_util.h"

#ifndef QUORLE_PROGRAM
#error "QUORLE_PROGRAM: the program under test"
#endif

namespace quorle::tools {
namespace {

using test::familyFiles;
using test::runProgram;
using test::TempDir;

constexpr const char* kPrlimit = "/usr/bin/prlimit";
// Room for the program and a set's worth of input, far less than the
// inputs below.
constexpr std::size_t kAddressSpace = std::size_t{48} << 20;
constexpr std::size_t kInputBytes = std::size_t{64} << 20;

// AddressSanitizer reserves terabytes of shadow memory at the start, which no
// address-space limit lets through: the sanitizer build leaves these tests to
// the plain one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// Why the limit cannot be set here, or nothing when it can.
const char* noLimitHere() {
  if (kAddressSanitizer) return "an address-space limit leaves AddressSanitizer no room";
  if (::access(kPrlimit, X_OK) != 0) return "no prlimit";
  return nullptr;
}

struct Format {
  const char* name;
  std::string head;                               // before the first question
  std::function<std::string(std::size_t)> question;  // the n-th, from 1
  std::size_t linesBefore301;                     // the line the 301st begins on, less one
};

void PrintTo(const Format& f, std::ostream* os) { *os << f.name; }

std::string many(const Format& f, std::size_t bytes) {
  std::string out = f.head;
  for (std::size_t n = 1; out.size() < bytes; ++n) out += f.question(n);
  return out;
}

const std::vector<Format>& formats() {
  static const std::vector<Format> all = {
      {"csv", "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n",
       [](std::size_t n) { return std::to_string(n) + ",q" + std::to_string(n) + ",a,b,c,d,e,1\r\n"; },
       301},
      {"tsv", "", [](std::size_t n) { return "q" + std::to_string(n) + "\ta\tb\tc\td\te\t2\n"; }, 300},
      // An array that never closes.
      {"json", "{\"questions\": [\n",
       [](std::size_t n) {
         return "{\"question\": \"q" + std::to_string(n) +
                "\", \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"answer\": \"3\"},\n";
       },
       301},
      {"aiken", "",
       [](std::size_t n) {
         return "q" + std::to_string(n) + "\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: D\n\n";
       },
       300 * 8},
      {"gift", "",
       [](std::size_t n) { return "q" + std::to_string(n) + " {=a ~b ~c ~d ~e}\n\n"; }, 300 * 2},
  };
  return all;
}

class ALongInput : public ::testing::TestWithParam<Format> {
 protected:
  void SetUp() override {
    if (const char* why = noLimitHere()) GTEST_SKIP() << why;
    // The program stops reading long before the input ends.
    ::signal(SIGPIPE, SIG_IGN);
  }
  // quorle import quiz FILE under the limit, the bytes on its standard input.
  test::ProgramRun import(const std::string& file, const std::string& standardInput) {
    return runProgram(kPrlimit,
                      {"--as=" + std::to_string(kAddressSpace), QUORLE_PROGRAM, "import", "quiz",
                       file, "--format", GetParam().name},
                      dir.path(), {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"}, standardInput);
  }
  TempDir dir;
};

// Questions without end: reading stops at the 301st, which is told where
// it begins, as of a short input of 301 questions.
TEST_P(ALongInput, OfQuestionsStopsAtThe301st) {
  const std::string input = many(GetParam(), kInputBytes);
  const std::string said = "error: question 301: a set holds at most 300 questions\n";
  const std::string line = std::to_string(GetParam().linesBefore301 + 1);
  const test::ProgramRun piped = import("-", input);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err, "(standard input):" + line + ": " + said + "quorle: nothing was written\n");

  // The same from a file (a prefix of it: a few MiB are past any set).
  test::writeBytes(dir.file("in.txt"), input.substr(0, std::size_t{4} << 20));
  const test::ProgramRun read = import("in.txt", "");
  EXPECT_EQ(read.status, 1);
  EXPECT_EQ(read.err, "in.txt:" + line + ": " + said + "quorle: nothing was written\n");
  EXPECT_TRUE(familyFiles(dir.file("quiz")).empty());
}

// Bytes without a question: refused by their length.
TEST_P(ALongInput, WithoutQuestionsIsRefusedByItsLength) {
  const std::string input(kInputBytes, 'x');
  const test::ProgramRun r = import("-", input);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "quorle: cannot read (standard input): it is longer than 1,048,576 bytes, more than the "
            "document of any set; nothing was written\n");
  EXPECT_TRUE(familyFiles(dir.file("quiz")).empty());
}

// A set whose question file begins with a line of hundreds of MiB of 00
// bytes (a sparse file), which the editor's load passes over: the tools
// read it as the editor does, in no more memory than the set needs.
TEST(ALineOfZeros, IsReadByTheToolsWithinTheSetsMemory) {
  if (const char* why = noLimitHere()) GTEST_SKIP() << why;
  TempDir dir;
  test::writeSaved(dir.file("quiz"), {test::typed("q", {"a", "b", "c", "d", "e"}, "1")});
  const std::string q = dir.file("quiz.Q");
  ASSERT_EQ(::truncate(q.c_str(), 0), 0);
  ASSERT_EQ(::truncate(q.c_str(), off_t{256} << 20), 0);
  {
    std::FILE* f = std::fopen(q.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("q\r\n\x1A", f);
    std::fclose(f);
  }
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--as=" + std::to_string(kAddressSpace), QUORLE_PROGRAM});
    return runProgram(kPrlimit, args, dir.path(), {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
  };
  const test::ProgramRun check = run({"check", "quiz"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.rfind("quiz.Q:1: warning: control byte \\x00 at byte 1 (the editor leaves it out)\n"
                            "quiz: 1 of 300 questions;", 0),
            0u)
      << check.out;
  const test::ProgramRun list = run({"list", "--brief", "quiz"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "1  q  [1]\n");
}

// An import still reading an input that has not ended (a pipe whose writer
// goes on) ends at the break key's signal and at SIGTERM, as any program
// does, and leaves nothing behind.
TEST(ASignal, EndsAnImportThatIsStillReading) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    int in[2];
    ASSERT_EQ(::pipe(in), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(in[0], 0);
      ::close(in[0]);
      ::close(in[1]);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      char* const env[] = {const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
      ::execle(QUORLE_PROGRAM, QUORLE_PROGRAM, "import", "quiz", "-", static_cast<char*>(nullptr),
               env);
      ::_exit(127);
    }
    ::close(in[0]);
    const std::string rows = many(formats()[0], 64 << 10);
    ASSERT_EQ(::write(in[1], rows.data(), rows.size()), static_cast<ssize_t>(rows.size()));
    ::usleep(200 * 1000);
    ASSERT_EQ(::kill(child, sig), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(in[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_TRUE(familyFiles(dir.file("quiz")).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ALongInput, ::testing::ValuesIn(formats()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorle::tools
