// A set in a folder other users may write or read (a sticky one as /tmp, or
// one shared by a group): another user's readers never keep the author out
// nor make a save wait; what another user leaves beside the set under the
// names of its saves (a record, hidden files, junk, a directory) is never
// carried out, removed or followed; a file of another user's lends a save
// no mode. The two users are unprivileged ones (setpriv) where the tests
// run as root; the cases that need them are skipped otherwise.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "store/family.h"
#include "store/file_calls.h"
#include "store/save_intent.h"
#include "store/save_names.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/store_fixture.h"
#include "tests/tools/program_run.h"

namespace quorle {
namespace {

using namespace test;

constexpr uid_t kAuthor = 4242;
constexpr uid_t kOther = 4243;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

bool twoUsers() { return ::geteuid() == 0 && ::access(kSetpriv, X_OK) == 0; }

// The command run as the user (setpriv), or as it is without one.
std::vector<std::string> asUser(std::optional<uid_t> user, std::vector<std::string> command) {
  if (!user) return command;
  const std::string id = std::to_string(*user);
  std::vector<std::string> out = {kSetpriv, "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  out.insert(out.end(), command.begin(), command.end());
  return out;
}

const std::vector<std::string> kEnvironment = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"};

// The quorle program run as the user in the directory.
tools::test::ProgramRun quorle(std::optional<uid_t> user, const std::string& dir,
                               std::vector<std::string> args) {
  args.insert(args.begin(), QUORLE_PROGRAM);
  std::vector<std::string> command = asUser(user, args);
  const std::string program = command.front();
  command.erase(command.begin());
  return tools::test::runProgram(program, command, dir, kEnvironment);
}

// A reader holding locks on files (tests/store/lock_reader.cpp) until it
// goes; it can be stopped (SIGSTOP) meanwhile.
class LockReader {
 public:
  LockReader(const std::string& mode, const std::vector<std::string>& files,
             std::optional<uid_t> user) {
    std::vector<std::string> command = {QUORLE_TEST_LOCK_READER, mode};
    command.insert(command.end(), files.begin(), files.end());
    command = asUser(user, command);
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      std::vector<char*> argv;
      for (std::string& a : command) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    in_ = in[1];
    pollfd p{out[0], POLLIN, 0};
    char buffer[16] = {};
    ready_ = ::poll(&p, 1, 20000) == 1 && ::read(out[0], buffer, sizeof buffer) > 0 &&
             std::string_view(buffer).starts_with("ready");
    ::close(out[0]);
  }
  ~LockReader() {
    ::kill(pid_, SIGCONT);
    ::close(in_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  LockReader(const LockReader&) = delete;
  LockReader& operator=(const LockReader&) = delete;

  bool ready() const { return ready_; }
  void stop() { ::kill(pid_, SIGSTOP); }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  bool ready_ = false;
};

const Question kEdited = {sj("新しい問題"), sj("①新"), sj("②新"), sj("③新"), sj("④新"),
                          sj("⑤新"), "4"};
constexpr std::size_t kAnswers = familyIndex(kFamily[6]);

class SharedFolderTest : public LoadSaveTest {
 protected:
  void SetUp() override { ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0); }

  // The folder's permissions: 01777 a sticky one, 0777 one that every user
  // of a group may write (here: every user).
  void share(mode_t mode) { ASSERT_EQ(::chmod(dir.path().c_str(), mode), 0); }

  // The set's files, the author's.
  void writeAuthorsSet(const std::vector<Question>& questions, std::optional<uid_t> author) {
    writeFamily(familyOf(questions));
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      ::chmod(path(i).c_str(), 0644);
      if (author) {
        ASSERT_EQ(::chown(path(i).c_str(), *author, *author), 0);
      }
    }
  }

  // A file of the user's beside the set.
  void plant(const std::string& name, std::string_view bytes, uid_t owner, mode_t mode = 0644) {
    writeBytes(name, bytes);
    ASSERT_EQ(::chown(name.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
  }

  std::vector<std::string> familyPaths() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kFamilySize; ++i) out.push_back(path(i));
    return out;
  }

  // Every entry of the folder with its owner, and its bytes when it is a
  // regular file (a pipe is not read).
  std::map<std::string, std::pair<uid_t, std::string>> entries() const {
    std::map<std::string, std::pair<uid_t, std::string>> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      struct stat info;
      if (::lstat(entry.path().c_str(), &info) != 0) continue;
      out[name] = {info.st_uid, S_ISREG(info.st_mode) ? readBytes(entry.path()).value_or("") : ""};
    }
    return out;
  }

  SaveNames saveNames() const { return SaveNames::forQuestionFile(path(0)); }
  std::string hidden(const char* random) const { return saveNames().temporary(random); }
  static std::string onlyName(const std::string& path) { return splitName(path).second; }

  // A whole record that gives the name (without the directory) the file
  // under `from` (with its directory) as it is now.
  std::string recordOf(int number, const std::string& name, const std::string& from) const {
    struct stat info;
    if (::lstat(from.c_str(), &info) != 0) std::abort();
    IntentEntry entry;
    entry.number = number;
    entry.name = name;
    entry.temporary = onlyName(from);
    entry.newInode = info.st_ino;
    entry.newSize = info.st_size;
    return encodeIntent({entry});
  }
};

// Readers' locks, of any kind and on any byte, by a reader that may stop,
// keep neither a load nor a save out, and no save waits for them; a second
// quorle is still kept out, and nothing is left beside the set at the end.
TEST_F(SharedFolderTest, ReadersLocksNeverKeepTheAuthorOutNorMakeASaveWait) {
  const std::optional<uid_t> reader = twoUsers() ? std::optional<uid_t>(kOther) : std::nullopt;
  std::vector<Question> edited = kThree;
  edited[1] = kEdited;
  for (const char* mode : {"posix", "bytes", "flock"}) {
    for (const bool stopped : {false, true}) {
      SCOPED_TRACE(testing::Message() << mode << (stopped ? ", stopped" : ""));
      writeAuthorsSet(kThree, std::nullopt);
      std::optional<LockReader> locks(std::in_place, mode, familyPaths(), reader);
      ASSERT_TRUE(locks->ready());
      if (stopped) locks->stop();
      // The set is still held against another quorle.
      const auto expectRefused = [&] {
        Store second(base());
        EXPECT_EQ(second.attempt([](Store& s) { s.load(); }), std::make_pair(75, 27));
        ASSERT_TRUE(second.failure);
        EXPECT_EQ(second.failure->cause, FailureCause::SetOpenElsewhere);
        second.files.closeAll();
      };
      {
        FaultyFileSystem fs;
        fs.skipSleeps();
        Store author(base(), fs);
        ASSERT_EQ(author.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
        expectRefused();
        // Also once the reader has gone (the author's hold, taken while it
        // was there, is as good).
        locks.reset();
        expectRefused();
        locks.emplace(mode, familyPaths(), reader);
        ASSERT_TRUE(locks->ready());
        author.put(2, kEdited);
        EXPECT_EQ(author.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
        expectRefused();
        author.counter = 0;  // as the reload step sets it
        EXPECT_EQ(author.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
        EXPECT_EQ(author.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
        EXPECT_EQ(fs.sleptMilliseconds(), 0) << "a wait for the reader";
      }
      EXPECT_EQ(readFamily(), familyOf(edited));
      EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize) << "left behind";
      // Once the author has ended, the set is free.
      Store next(base());
      EXPECT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    }
  }
}

// The same with the author unprivileged too, through the program: an
// import (a load and a save) and a check while another user's stopped
// backup program holds a whole-file read lock on every file, and he holds
// a hold file of his own making beside the set as a quorle would.
TEST_F(SharedFolderTest, AnotherUsersStoppedReaderKeepsNeitherImportNorCheckOut) {
  if (!twoUsers()) GTEST_SKIP() << "needs root (two users by setpriv)";
  share(01777);
  writeAuthorsSet(kThree, kAuthor);
  plant(dir.file("in.csv"), "q,a,b,c,d,e,2\n", kAuthor);
  LockReader locks("posix", familyPaths(), kOther);
  ASSERT_TRUE(locks.ready());
  locks.stop();
  const std::string hold = saveNames().hold("HHHHHH");
  plant(hold, "", kOther);
  LockReader held("hold", {hold}, kOther);
  ASSERT_TRUE(held.ready());
  const auto imported = quorle(kAuthor, dir.path(), {"import", "quiz", "in.csv", "--append"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(readBytes(path(kAnswers)), "1\r\n5\r\n3\r\n2\r\n" + z);
  const auto checked = quorle(kAuthor, dir.path(), {"check", "quiz"});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize + 2);  // and in.csv, his hold file
}

// What another user leaves beside the set under the names of its saves is
// left where it is: a whole record handing a name his file, his hidden
// files, and junk, a directory, a pipe or a link under the record's
// earlier, fixed name. The author's import (which finishes what saves left
// before it loads) and check pass, and check tells of them.
TEST_F(SharedFolderTest, AnotherUsersRecordsAndHiddenFilesAreLeftAloneAndTold) {
  if (!twoUsers()) GTEST_SKIP() << "needs root (two users by setpriv)";
  enum class AtFixedName { WholeRecord, Junk, Directory, Pipe, Link };
  struct Case {
    const char* what;
    mode_t folder;
    AtFixedName fixed;
  };
  const std::vector<Case> cases = {
      {"sticky folder, a whole record", 01777, AtFixedName::WholeRecord},
      {"group folder, a whole record", 0777, AtFixedName::WholeRecord},
      {"sticky folder, junk", 01777, AtFixedName::Junk},
      {"sticky folder, a directory", 01777, AtFixedName::Directory},
      {"group folder, a pipe", 0777, AtFixedName::Pipe},
      {"sticky folder, a link", 01777, AtFixedName::Link},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, entry] : entries()) {
      const std::string gone = dir.file(name);
      if (::unlink(gone.c_str()) != 0) ::rmdir(gone.c_str());
    }
    share(c.folder);
    writeAuthorsSet(kThree, kAuthor);
    plant(dir.file("in.csv"), "q,a,b,c,d,e,2\n", kAuthor);
    plant(dir.file("notes.txt"), "the author's notes", kAuthor);
    // His answers, waiting to take the author's name; his leftover.
    const std::string his = hidden("BBBBBB");
    plant(his, "5\r\n5\r\n5\r\n" + z, kOther);
    plant(hidden("CCCCCC"), "left", kOther);
    const std::string record = recordOf(kFamily[kAnswers].number, "quiz.A", his);
    // The same record under a name of the present form.
    plant(saveNames().intent("AAAAAA"), record, kOther);
    const std::string fixed = saveNames().intent();
    switch (c.fixed) {
      case AtFixedName::WholeRecord: plant(fixed, record, kOther); break;
      case AtFixedName::Junk: plant(fixed, "junk", kOther); break;
      case AtFixedName::Directory:
        ASSERT_EQ(::mkdir(fixed.c_str(), 0755), 0);
        ASSERT_EQ(::chown(fixed.c_str(), kOther, kOther), 0);
        break;
      case AtFixedName::Pipe:
        ASSERT_EQ(::mkfifo(fixed.c_str(), 0666), 0);
        ASSERT_EQ(::lchown(fixed.c_str(), kOther, kOther), 0);
        break;
      case AtFixedName::Link:
        ASSERT_EQ(::symlink("notes.txt", fixed.c_str()), 0);
        ASSERT_EQ(::lchown(fixed.c_str(), kOther, kOther), 0);
        break;
    }
    const auto others = [&] {
      auto all = entries();
      std::erase_if(all, [](const auto& entry) { return entry.second.first != kOther; });
      return all;
    };
    const auto before = others();

    const auto imported = quorle(kAuthor, dir.path(), {"import", "quiz", "in.csv", "--append"});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(readBytes(path(kAnswers)), "1\r\n5\r\n3\r\n2\r\n" + z);
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      struct stat info;
      ASSERT_EQ(::lstat(path(i).c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, kAuthor) << ext(i);
    }
    EXPECT_EQ(readBytes(dir.file("notes.txt")), "the author's notes");
    EXPECT_EQ(others(), before) << "another user's files were changed";

    const auto checked = quorle(kAuthor, dir.path(), {"check", "quiz"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(checked.out.find("quiz.Q:0: warning: files of another user's lie beside the set"),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(others(), before);
  }
}

// A record of the user's own is carried out only when every entry gives
// one of the set's names (under its own file number) a new file of ours
// under a hidden name of the save's own form; otherwise nothing of it is
// done, and the record goes. A record of the earlier, fixed name that is
// one is still carried out.
TEST_F(SharedFolderTest, OnlyARecordOfTheSetsOwnSavesIsCarriedOut) {
  struct Case {
    const char* what;
    int number;
    std::string name;     // the entry's name
    std::string from;     // the file it would get, with its directory
    bool present = true;  // the record under the present form's name (else the fixed one)
    bool carriedOut = false;
  };
  const std::string draft = dir.file("draft.txt");
  const std::string ours = hidden("NNNNNN");
  const int answers = kFamily[kAnswers].number;
  const std::vector<Case> cases = {
      {"notes.txt ← draft.txt", 1, "notes.txt", draft, false},
      {"quiz.A ← draft.txt", answers, "quiz.A", draft, false},
      {"notes.txt ← a hidden file of the set", answers, "notes.txt", ours, true},
      {"quiz.A under another file number", 1, "quiz.A", ours, true},
      {"quiz.A ← a hidden file, the earlier name", answers, "quiz.A", ours, false, true},
      {"quiz.A ← a hidden file, the present name", answers, "quiz.A", ours, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, bytes] : snapshot(dir.path())) ::unlink(dir.file(name).c_str());
    writeFamily(familyOf(kThree));
    writeBytes(dir.file("notes.txt"), "notes");
    writeBytes(draft, "5\r\n5\r\n5\r\n" + z);
    writeBytes(ours, "5\r\n5\r\n5\r\n" + z);
    writeBytes(c.present ? saveNames().intent("RRRRRR") : saveNames().intent(),
               recordOf(c.number, c.name, c.from));
    {
      Store next(base());
      ASSERT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    }
    EXPECT_EQ(readBytes(dir.file("notes.txt")), "notes");
    EXPECT_EQ(readBytes(draft), "5\r\n5\r\n5\r\n" + z);
    EXPECT_EQ(readBytes(path(kAnswers)), c.carriedOut ? "5\r\n5\r\n5\r\n" + z : *familyOf(kThree)[kAnswers]);
    // The record and the hidden file are ours: gone either way.
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize + 2) << "the record or a hidden file left";
  }
}

// A save's new file never gets the bits 07000, and takes the old file's
// mode only from a file of the user's own; another user's file (here one of
// mode 06777 put in a group folder in place of the author's) lends it
// nothing: the new file gets the mode of any new file.
TEST_F(SharedFolderTest, ANewFileTakesNoSetIdBitsAndNoModeOfAnotherUsersFile) {
  struct Case {
    mode_t mode;
    mode_t expected;
  };
  const std::vector<Case> own = {{04755, 0755}, {02775, 0775}, {01777, 0777}, {06640, 0640}};
  std::vector<Question> edited = kThree;
  edited[1] = kEdited;
  const mode_t savedMask = ::umask(022);
  for (const Case& c : own) {
    SCOPED_TRACE(testing::Message() << "own file, mode " << std::oct << c.mode);
    writeFamily(familyOf(kThree));
    ASSERT_EQ(::chmod(path(1).c_str(), c.mode), 0);
    Store author(base());
    ASSERT_EQ(author.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    author.put(2, kEdited);
    ASSERT_EQ(author.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
    struct stat info;
    ASSERT_EQ(::stat(path(1).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected);
  }
  ::umask(savedMask);

  if (!twoUsers()) GTEST_SKIP() << "another user's file needs root (two users by setpriv)";
  share(0777);
  writeAuthorsSet(kThree, kAuthor);
  plant(path(1), *familyOf(kThree)[1], kOther, 06777);
  plant(dir.file("in.csv"), "q,a,b,c,d,e,2\n", kAuthor);
  const mode_t mask = ::umask(022);  // the import's, through setpriv
  const auto imported = quorle(kAuthor, dir.path(), {"import", "quiz", "in.csv", "--append"});
  ::umask(mask);
  EXPECT_EQ(imported.status, 0) << imported.err;
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    struct stat info;
    ASSERT_EQ(::stat(path(i).c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kAuthor) << ext(i);
    EXPECT_EQ(info.st_mode & 07777, 0644u) << ext(i);
  }
}

}  // namespace
}  // namespace quorle
