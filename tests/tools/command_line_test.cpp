// The program with arguments, run as a user runs it without a terminal: the
// exit statuses, the messages, the character set of the output, the
// language of the messages.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/tools/program_run.h"
#include "tests/tools/tools_test_util.h"

#ifndef QUORLE_PROGRAM
#error "QUORLE_PROGRAM: the program under test"
#endif
#ifndef QUORLE_TEST_LOCALES
#error "QUORLE_TEST_LOCALES: the folder the test locales are made in"
#endif

namespace quorle::tools {
namespace {

using test::familyFiles;
using test::runProgram;
using test::TempDir;
using test::typed;

// The environment run() uses unless a test passes another. The messages come out in English and
// the output in UTF-8, so expected strings below can be compared as they are written in this
// source.
const std::vector<std::string> kUtf8 = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};
const std::vector<std::string> kPlain = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
// LOCPATH is where glibc looks for locales, so these come from the test folder and need not be
// installed on the machine. The macro has to expand to a string literal, because it is joined to
// "LOCPATH=" by literal concatenation.
const std::vector<std::string> kLatin1 = {"PATH=/usr/bin:/bin", "LOCPATH=" QUORLE_TEST_LOCALES,
                                          "LC_ALL=en_US.ISO-8859-1"};
const std::vector<std::string> kJapanese = {"PATH=/usr/bin:/bin",
                                            "LOCPATH=" QUORLE_TEST_LOCALES, "LC_ALL=ja_JP.UTF-8"};
// Japanese messages as in kJapanese, but in another character set, so expectations under it are
// written as byte escapes and not as UTF-8 literals.
const std::vector<std::string> kEucJp = {"PATH=/usr/bin:/bin", "LOCPATH=" QUORLE_TEST_LOCALES,
                                         "LC_ALL=ja_JP.EUC-JP"};

// The program run with its standard output on a terminal (a pseudo-
// terminal's): what it wrote there.
std::string runOnATerminal(const std::vector<std::string>& args, const std::string& dir) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) std::abort();
  const std::string slaveName = ::ptsname(master);
  const pid_t child = ::fork();
  if (child == 0) {
    const int slave = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    if (slave < 0 || ::dup2(slave, 1) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(QUORLE_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>("LC_ALL=C.UTF-8"),
                    nullptr};
    ::execve(QUORLE_PROGRAM, argv.data(), envp);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // What it wrote waits on the master side (a few hundred bytes).
  std::string out;
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  return out;
}

// googletest builds a fresh fixture for each test, so each one starts in an empty folder of its
// own. The program gets that folder's path, and so a bare name such as quiz in the arguments means
// dir.file("quiz") here.
class Program : public ::testing::Test {
 protected:
  // Each call starts the program anew. What one run leaves for the next is in the files under dir,
  // which is why the order of calls matters in tests that write a set first.
  test::ProgramRun run(const std::vector<std::string>& args,
                       const std::vector<std::string>& env = kUtf8, const std::string& input = {}) {
    return runProgram(QUORLE_PROGRAM, args, dir.path(), env, input);
  }
  // Saves a set of two questions with the answers 1 and 2. The first is Japanese, to make the
  // character set count; the second holds a comma and double quotes, to make CSV quoting count.
  // Other tests depend on the exact texts and on there being two.
  void writeQuiz() {
    test::writeSaved(dir.file("quiz"),
                     {typed("なぞなぞ: 上は大水", {"風呂", "火山", "雨", "雷", "台風"}, "1"),
                      typed("ABC, \"DEF\"", {"a", "b", "c", "d", "e"}, "2")});
  }
  TempDir dir;
};

TEST_F(Program, SaysWhichArgumentItDoesNotTake) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  const std::vector<Case> cases = {
      {{"foo"}, "quorle: no tool foo\n"},
      {{"--bogus"}, "quorle: unknown option --bogus\n"},
      {{"--help", "more"}, "quorle: unexpected argument more\n"},
      {{"--window", "more"}, "quorle: unexpected argument more\n"},
      {{"check"}, "quorle: check: "},
      {{"check", "quiz", "--nope"}, "quorle: check: unknown option --nope\n"},
      {{"list", "quiz", "-z"}, "quorle: list: unknown option -z\n"},
      {{"import", "quiz", "-", "--force"}, "quorle: import: unknown option --force\n"},
      {{"export", "quiz", "--", "--bom"}, "quorle: export: unexpected argument --bom\n"},
      {{"list", "quiz", "x1"}, "quorle: list: x1 is no question number\n"},
      {{"export", "quiz", "--format", "xml"}, "quorle: export: no format xml"},
      {{"export", "quiz", "--encoding", "latin1"}, "quorle: export: no encoding latin1"},
      {{"export", "quiz", "--encoding", "cp932", "--bom"}, "--bom is for UTF-8 only"},
      {{"export", "quiz", "-f", "json", "-e", "cp932"}, "JSON is always UTF-8"},
      {{"export", "quiz", "--format"}, "quorle: export: an option without its value"},
      {{"import", "quiz"}, "quorle: import: "},
      {{"import", "quiz", "-", "--replace", "--append"}, "exclude each other"},
      {{"export", "quiz", "-f", "txt"}, "no format txt (csv, tsv, json, aiken, gift, xlsx, moodle)\n"},
      {{"export", "quiz", "-o", "q.xlsx", "-e", "utf-8"}, "xlsx has no encoding to choose"},
      {{"export", "quiz", "-f", "xlsx", "--bom"}, "xlsx has no encoding to choose"},
      {{"import", "quiz", "q.xlsx", "-e", "cp932"}, "xlsx has no encoding to choose"},
      {{"import", "quiz", "-", "--separator", "|"}, "no separator | (, or ;)"},
      {{"import", "quiz", "q.tsv", "--separator", ";"}, "--separator is for CSV only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    const test::ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_TRUE(familyFiles(dir.file("quiz")).empty());  // nothing made
}

// A name that ends in "/" names a folder, not a set: every tool that takes
// a set's name refuses it, and nothing is made in the folder (an import
// would have made its hidden .Q to .NO).
TEST_F(Program, ANameWithoutABaseIsRefusedByEveryTool) {
  std::filesystem::create_directory(dir.file("sub"));
  test::writeBytes(dir.file("in.csv"), "q,a,b,c,d,e,1\n");
  for (const std::string& name : {std::string("sub/"), dir.file("sub") + "/"}) {
    const std::vector<std::vector<std::string>> commands = {
        {"check", name},
        {"list", name},
        {"export", name},
        {"import", name, "in.csv"},
        {"import", name, "in.csv", "--replace"},
        {"check", "quiz", name},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(args.front() + " " + name);
      const test::ProgramRun r = run(args);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find("the name " + name + " ends in \"/\""), std::string::npos) << r.err;
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("sub")));
}

// The tools are a program of their own beside quorle's files: a quorle
// copied elsewhere alone says they are missing, and runs nothing else (not
// what lies where the build tree keeps them).
TEST_F(Program, WithoutItsToolsBesideItSaysSo) {
  TempDir alone;
  const std::string copy = alone.file("bin/quorle");
  std::filesystem::create_directories(alone.file("bin"));
  std::filesystem::copy_file(QUORLE_PROGRAM, copy);
  // Where the build tree keeps them is no place of an installed program's.
  std::filesystem::create_directories(alone.file("messages"));
  test::writeBytes(alone.file("messages/quorle-tools"), "#!/bin/sh\necho PLANTED\n");
  std::filesystem::permissions(alone.file("messages/quorle-tools"),
                               std::filesystem::perms::owner_all);
  const test::ProgramRun r = runProgram(copy, {"--version"}, dir.path(), kUtf8);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("quorle: the command-line tools (quorle-tools) are not installed"),
            std::string::npos)
      << r.err;
}

// quorle hands its arguments over before it sets up a locale of its own:
// a locale that is missing is told once, by the tools.
TEST_F(Program, TellsOfAMissingLocaleOnce) {
  // A locale that is not installed costs a warning and nothing more: the version is still printed
  // and the status stays 0.
  const test::ProgramRun r = run({"--version"}, {"PATH=/usr/bin:/bin", "LC_ALL=xx_YY.UTF-8"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "quorle 1.0\n");
  // The whole error output is compared, not searched, since a second copy of the line would pass a
  // search.
  EXPECT_EQ(r.err,
            "quorle: the locale xx_YY.UTF-8 is not installed; Japanese text is shown and typed as "
            "UTF-8 (C.UTF-8)\n");
}

TEST_F(Program, HelpListsTheToolsAndEachExplainsItself) {
  const test::ProgramRun help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* tool : {"check NAME", "list NAME", "export NAME", "import NAME FILE",
                           "       quorle --window\n", "\n  --window   edit in a desktop window"})
    EXPECT_NE(help.out.find(tool), std::string::npos) << help.out;
  // The short usage after a mistake names the window too.
  EXPECT_NE(run({"foo"}).err.find("usage: quorle | quorle --window | quorle TOOL"),
            std::string::npos);
  EXPECT_EQ(run({"--version"}).out, "quorle 1.0\n");
  struct Case {
    const char* tool;
    const char* option;
  };
  for (const Case& c : {Case{"check", "--quiet"}, Case{"list", "--brief"},
                        Case{"export", "--keep-marks"}, Case{"import", "--dry-run"}}) {
    const test::ProgramRun r = run({c.tool, "--help"});
    EXPECT_EQ(r.status, 0) << c.tool;
    EXPECT_NE(r.out.find(c.option), std::string::npos) << r.out;
  }
}

TEST_F(Program, CheckExitsWithOneForAnErrorOnly) {
  writeQuiz();
  EXPECT_EQ(run({"check", "quiz"}).status, 0);
  // Nothing found: only the room the set has left (no bar: no terminal).
  const std::string room =
      "quiz: 2 of 300 questions; 332 of 65,530 bytes of the editor's text space (1 %)\n";
  EXPECT_EQ(run({"check", "quiz"}).out, room);
  test::writeBytes(dir.file("quiz.NO"), " 7\r\n\x1A");
  const test::ProgramRun warned = run({"check", "quiz"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, "quiz.NO:1: warning: the count is 7, but quiz.Q holds 2 questions\n" + room);
  const test::ProgramRun both = run({"check", "quiz", "other"});
  EXPECT_EQ(both.status, 1);
  EXPECT_NE(both.out.find("other.Q:0: error: missing"), std::string::npos) << both.out;
  const test::ProgramRun quiet = run({"check", "--quiet", "quiz", "other"});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out + quiet.err, "");
  EXPECT_FALSE(test::readBytes(dir.file("other.Q")));
}

// check and import --dry-run end with the room the set has left; the bar of
// the share only on a terminal.
TEST_F(Program, TellsHowMuchRoomTheSetHasLeft) {
  writeQuiz();
  const std::string room =
      "quiz: 2 of 300 questions; 332 of 65,530 bytes of the editor's text space (1 %)";
  EXPECT_EQ(runOnATerminal({"check", "quiz"}, dir.path()), room + " [--------------------]\r\n");
  // The set as it would be: a third question of 11 bytes, five choices of
  // 3 (with their marks) and an answer of 1, 83 bytes with 8 for each.
  const test::ProgramRun dry =
      run({"import", "quiz", "-", "--append", "--dry-run"}, kUtf8, "question 3?,a,b,c,d,e,1\n");
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "quiz: 1 questions checked, the set would hold 3; nothing was written (--dry-run)\n"
            "quiz: 3 of 300 questions; 415 of 65,530 bytes of the editor's text space (1 %)\n");
  // Nearly full: said in words, before the line.
  // 300 questions of 200 bytes; the most is needed as the last question
  // text is stored (136 bytes and its copy).
  std::vector<QuestionTexts> full(
      300, typed(std::string(128, 'q'), {"a", "b", "c", "d", "e"}, "1"));
  test::writeSaved(dir.file("quiz"), full);
  const test::ProgramRun nearlyFull = run({"check", "quiz"});
  EXPECT_EQ(nearlyFull.status, 0);
  EXPECT_EQ(nearlyFull.out,
            "quiz.Q:0: warning: the set fills 92 % of the editor's text space: a few more "
            "questions, or longer texts, and the editor can no longer open it (error 82)\n"
            "quiz: 300 of 300 questions; 60,214 of 65,530 bytes of the editor's text space (92 %)\n");
  // --quiet: nothing at all.
  EXPECT_EQ(run({"check", "--quiet", "quiz"}).out, "");
}

TEST_F(Program, ListShowsTheQuestions) {
  writeQuiz();
  const test::ProgramRun all = run({"list", "quiz"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out,
            "1  なぞなぞ: 上は大水\n   ①風呂\n   ②火山\n   ③雨\n   ④雷\n   ⑤台風\n   answer: 1\n"
            "\n2  ABC, \"DEF\"\n   ①a\n   ②b\n   ③c\n   ④d\n   ⑤e\n   answer: 2\n");
  // A single question keeps its number from the set: question 2 is shown as 2, not renumbered to
  // 1. The brief form puts the answer in brackets on the same line.
  EXPECT_EQ(run({"list", "--brief", "quiz", "2"}).out, "2  ABC, \"DEF\"  [2]\n");
  // A number beyond the end is well formed, so it gives status 1; "x1", which is no number at all,
  // gives 2 in the argument test above.
  const test::ProgramRun beyond = run({"list", "quiz", "3"});
  EXPECT_EQ(beyond.status, 1);
  EXPECT_NE(beyond.err.find("no question 3"), std::string::npos);
  EXPECT_EQ(run({"list", "nothing"}).status, 1);
  EXPECT_FALSE(test::readBytes(dir.file("nothing.Q")));
}

TEST_F(Program, TextsReachTheOutputInTheLocalesCharacterSetAndNeverAsControls) {
  // The text holds an escape sequence that clears a terminal's screen. Printed raw, it would act
  // on the terminal of whoever lists the set, so the escape byte has to come out as the four
  // visible characters \x1B while the rest of the sequence stays as text.
  test::writeSaved(dir.file("quiz"), {typed("あ\x1B[2Jい", {"a", "b", "c", "d", "e"}, "1")});
  EXPECT_EQ(run({"list", "--brief", "quiz"}).out, "1  あ\\x1B[2Jい  [1]\n");
  // The C locale has the character type of C.UTF-8.
  EXPECT_EQ(run({"list", "--brief", "quiz"}, kPlain).out, "1  あ\\x1B[2Jい  [1]\n");
  // A character set without Japanese names each character.
  EXPECT_EQ(run({"list", "--brief", "quiz"}, kLatin1).out, "1  \\u3042\\x1B[2J\\u3044  [1]\n");
  // The two kana are the byte pairs A4 A2 and A4 A4 in EUC-JP; the control is named just as in
  // UTF-8.
  EXPECT_EQ(run({"list", "--brief", "quiz"}, kEucJp).out,
            "1  \xA4\xA2\\x1B[2J\xA4\xA4  [1]\n");
  // EUC-JP has no circled digits: they are named.
  EXPECT_NE(run({"list", "quiz"}, kEucJp).out.find("\\u2460a"), std::string::npos);
}

// A name reaches the messages with its control characters escaped, the C1
// ones (U+0080 to U+009F, such as CSI, U+009B) as the C0 ones are.
TEST_F(Program, NamesReachTheMessagesWithoutTheirControls) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string shown;
  };
  const std::string csi = "q\xC2\x9B""2J\xC2\x85";  // U+009B, U+0085 in UTF-8
  const std::vector<Case> cases = {
      {{"list", csi}, kUtf8, "q\\u009B2J\\u0085"},
      {{"check", csi}, kUtf8, "q\\u009B2J\\u0085"},
      {{"import", csi, "in.csv"}, kUtf8, "q\\u009B2J\\u0085"},
      {{"import", "quiz", "in" + csi + ".csv"}, kUtf8, "inq\\u009B2J\\u0085.csv"},
      {{"list", csi}, kPlain, "q\\u009B2J\\u0085"},
      // A byte that is no UTF-8 (80 to 9F on its own) as a byte.
      {{"check", "q\x9B" "2J"}, kUtf8, "q\\x9B2J"},
      // EUC-JP has no such character: the name read as UTF-8 shows it.
      {{"list", "q\x9B" "2J"}, kLatin1, "q\\x9B2J"},
      {{"check", csi}, kEucJp, "q\\u009B2J\\u0085"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.shown);
    const test::ProgramRun r = run(c.args, c.env);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(c.shown), std::string::npos) << r.err;
    const std::string all = r.out + r.err;
    EXPECT_EQ(all.find('\x9B'), std::string::npos) << all;
    EXPECT_EQ(all.find('\x85'), std::string::npos) << all;
  }
}

// With no options the document is CSV in UTF-8 with a header, rows end in CR LF, and the choices
// go out without their circled digits.
TEST_F(Program, ExportWritesTheChosenFormatAndEncoding) {
  writeQuiz();
  const test::ProgramRun csv = run({"export", "quiz"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "number,question,choice1,choice2,choice3,choice4,choice5,answer\r\n"
            "1,なぞなぞ: 上は大水,風呂,火山,雨,雷,台風,1\r\n"
            "2,\"ABC, \"\"DEF\"\"\",a,b,c,d,e,2\r\n");
  // No format is given, so it follows from the extension of the output file. The 15 characters
  // compared next are the brace, the line break, two blanks and the quoted key.
  EXPECT_EQ(run({"export", "quiz", "-o", "out.json"}).status, 0);
  EXPECT_EQ(test::readBytes(dir.file("out.json"))->substr(0, 15), "{\n  \"questions\"");
  // An explicit format and encoding combined with --keep-marks, so the circled digits have to stay
  // in front of the choices between the tabs.
  const std::string cp932 = run({"export", "quiz", "-e", "cp932", "--keep-marks", "-f", "tsv"}).out;
  EXPECT_NE(cp932.find(sj("\t①風呂\t②火山")), std::string::npos);
  EXPECT_EQ(run({"export", "quiz", "--bom"}).out.substr(0, 3), "\xEF\xBB\xBF");
}

// "-o -" is the standard output; "--" ends the options, so a name that
// begins with "-" is a name.
TEST_F(Program, ADashIsTheStandardOutputAndTwoEndTheOptions) {
  writeQuiz();
  const test::ProgramRun plain = run({"export", "quiz"});
  const test::ProgramRun dash = run({"export", "quiz", "-o", "-"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, plain.out);
  EXPECT_FALSE(std::filesystem::exists(dir.file("-")));
  EXPECT_EQ(run({"export", "quiz", "-o", "-", "-f", "json"}).out.substr(0, 15), "{\n  \"questions\"");

  std::filesystem::rename(dir.file("quiz.Q"), dir.file("-q.Q"));
  for (const char* ext : {".S1", ".S2", ".S3", ".S4", ".S5", ".A", ".NO"})
    std::filesystem::rename(dir.file(std::string("quiz") + ext), dir.file(std::string("-q") + ext));
  EXPECT_EQ(run({"check", "--", "-q"}).status, 0);
  EXPECT_EQ(run({"list", "-b", "--", "-q", "2"}).out, "2  ABC, \"DEF\"  [2]\n");
  EXPECT_EQ(run({"export", "--", "-q"}).out, plain.out);
  test::writeBytes(dir.file("-in.csv"), "q,a,b,c,d,e,1\n");
  const test::ProgramRun imported = run({"import", "--", "new", "-in.csv"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(familyFiles(dir.file("new"))[".S1"], sj("①a") + "\r\n\x1A");
}

// The files in a folder, by name.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// An export replaces its file whole or not at all: on a full disk (a small
// file system of its own) the old file stays byte for byte and nothing is
// left beside it; otherwise the new file has the mode a new file gets.
TEST_F(Program, ExportOnAFullDiskLeavesTheOldFileAsItWas) {
  writeQuiz();
  const std::string disk = dir.file("disk");
  std::filesystem::create_directory(disk);
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "a small file system needs root";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};

  const std::string old = "number,question\r\n1,古い\r\n";
  test::writeBytes(disk + "/quiz.csv", old);
  const test::ProgramRun fine = run({"export", "quiz", "-o", "disk/quiz.csv"}, kUtf8);
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_EQ(*test::readBytes(disk + "/quiz.csv"), run({"export", "quiz"}).out);
  EXPECT_EQ(filesIn(disk), std::vector<std::string>({"quiz.csv"}));
  test::writeBytes(disk + "/quiz.csv", old);

  // The rest of the disk taken.
  {
    const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    const char byte = 'x';
    while (::write(fd, &byte, 1) > 0) {
    }
    ::close(fd);
  }
  for (const char* format : {"csv", "json", "xlsx"}) {
    SCOPED_TRACE(format);
    const test::ProgramRun full = run({"export", "quiz", "-f", format, "-o", "disk/quiz.csv"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("cannot write disk/quiz.csv: No space left on device"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(*test::readBytes(disk + "/quiz.csv"), old);
    EXPECT_EQ(filesIn(disk), std::vector<std::string>({"filler", "quiz.csv"}));
  }
}

// The file is made afresh beside the old one: with the mode a new file
// gets, through the author's own link to the file it points at.
TEST_F(Program, ExportGivesTheFileANewFilesModeAndFollowsTheAuthorsLink) {
  writeQuiz();
  const std::string csv = run({"export", "quiz"}).out;
  test::writeBytes(dir.file("old.csv"), "old");
  ::chmod(dir.file("old.csv").c_str(), 0600);
  const mode_t mask = ::umask(022);
  EXPECT_EQ(run({"export", "quiz", "-o", "old.csv"}).status, 0);
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat(dir.file("old.csv").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(*test::readBytes(dir.file("old.csv")), csv);

  std::filesystem::create_directory(dir.file("real"));
  test::writeBytes(dir.file("real/out.csv"), "old");
  std::filesystem::create_symlink("real/out.csv", dir.file("link.csv"));
  EXPECT_EQ(run({"export", "quiz", "-o", "link.csv"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.csv")));
  EXPECT_EQ(*test::readBytes(dir.file("real/out.csv")), csv);
  EXPECT_EQ(filesIn(dir.file("real")), std::vector<std::string>({"out.csv"}));
  // A device is written as it is, never replaced.
  EXPECT_EQ(run({"export", "quiz", "-o", "/dev/null"}).status, 0);
  const test::ProgramRun full = run({"export", "quiz", "-o", "/dev/full"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.err;
}

TEST_F(Program, ExportNeverWritesOverTheSetsOwnFiles) {
  writeQuiz();
  // Taken before the run and compared after it. It maps each file's suffix to its bytes, so a
  // changed, added or lost file would show.
  const auto before = familyFiles(dir.file("quiz"));
  const test::ProgramRun r = run({"export", "quiz", "-o", "quiz.Q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a file of the set itself"), std::string::npos) << r.err;
  EXPECT_EQ(familyFiles(dir.file("quiz")), before);
}

TEST_F(Program, ExportThatAFormatCannotHoldWritesNothing) {
  // The answer is a word that matches no choice number. GIFT has to mark one choice as right, so
  // the question cannot be written, and the output file must not be left behind half made.
  test::writeSaved(dir.file("quiz"), {typed("q", {"a", "b", "c", "d", "e"}, "ふろ")});
  const test::ProgramRun r = run({"export", "quiz", "-o", "out.gift"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("quiz: question 1: the answer \"ふろ\" names no choice"), std::string::npos)
      << r.err;
  EXPECT_FALSE(test::readBytes(dir.file("out.gift")));
}

TEST_F(Program, ImportReadsTheStandardInputAndTellsEachProblemsPlace) {
  // The dash reads the document from standard input. The set does not exist yet, so neither
  // --replace nor --append is needed.
  const test::ProgramRun made = run({"import", "quiz", "-"}, kUtf8, "q,a,b,c,d,e,1\n");
  EXPECT_EQ(made.status, 0) << made.err;
  // Choice 1 was typed as a plain "a" and is stored with its circled digit, followed by CR LF and
  // the closing byte 1A.
  EXPECT_EQ(familyFiles(dir.file("quiz"))[".S1"], sj("①a") + "\r\n\x1A");
  // The same command again now meets the set made by the first run. It is refused, and the message
  // names the option that would allow it.
  const test::ProgramRun refused = run({"import", "quiz", "-"}, kUtf8, "q,a,b,c,d,e,1\n");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
  // Row 1 is good; in row 2 the character at fault comes after "q2,", which is three characters,
  // so it is at column 4.
  test::writeBytes(dir.file("in.csv"), "q,a,b,c,d,e,1\nq2,é,b,c,d,e,1\n");
  const test::ProgramRun bad = run({"import", "quiz", "in.csv", "--replace"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("in.csv:2:4: error: choice 1: the character é (U+00E9) has no CP932 form"),
            std::string::npos)
      << bad.err;
  // A trial run reports the same failure by its status, so it can be used to test a document
  // beforehand.
  const test::ProgramRun dry = run({"import", "quiz", "in.csv", "--append", "-n"}, kUtf8);
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(run({"import", "quiz", "missing.csv", "--replace"}).status, 1);
}

TEST_F(Program, SpeaksJapaneseWhereTheLocaleIs) {
  writeQuiz();
  const test::ProgramRun unknown = run({"foo"}, kJapanese);
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("quorle: ツール foo はありません"), std::string::npos) << unknown.err;
  test::writeBytes(dir.file("quiz.NO"), " 7\r\n\x1A");
  const test::ProgramRun checked = run({"check", "quiz"}, kJapanese);
  // The kind of finding stays as editors and grep look for it.
  EXPECT_NE(checked.out.find("quiz.NO:1: warning: 問題数は 7 ですが、quiz.Q には 2 問あります"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(checked.out.find("quiz：問題 300 問のうち 2 問、エディタの文字列領域 65,530 バイトのうち 332 "
                             "バイト（1 %）\n"),
            std::string::npos)
      << checked.out;
  EXPECT_NE(run({"list", "quiz", "1"}, kJapanese).out.find("解答: 1"), std::string::npos);
  EXPECT_NE(run({"--help"}, kJapanese).out.find("check NAME..."), std::string::npos);
  // The catalogue has the help as it is now, --window with it.
  EXPECT_NE(run({"--help"}, kJapanese).out.find("  --window   この端末ではなく"), std::string::npos);
  // In EUC-JP the same words in its bytes.
  const test::ProgramRun euc = run({"foo"}, kEucJp);
  EXPECT_NE(euc.err.find("\xA5\xC4\xA1\xBC\xA5\xEB"), std::string::npos) << euc.err;  // ツール
}

}  // namespace
}  // namespace quorle::tools
