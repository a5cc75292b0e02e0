// Two quorles on one set, and readers: while one quorle has a set open (from
// its first load to its end, across its saves), another one's load is
// refused; a reader that is no editor reads meanwhile, never sees a mix of
// an old and a new save, and never makes a save fail by reading. Each side
// is a process of its own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/failure.h"
#include "store/file_locks.h"
#include "store/interrupted_save.h"
#include "store/set_identity.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/store_fixture.h"

namespace quorle {
namespace {

using namespace test;

// One process telling another that it has come this far.
class Signal {
 public:
  Signal() {
    if (::pipe(fds_) != 0) std::abort();
  }
  ~Signal() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;

  void give() {
    const char c = 1;
    if (::write(fds_[1], &c, 1) != 1) std::abort();
  }
  // False when nothing came within the time.
  bool take(int milliseconds = 20000) {
    pollfd p{fds_[0], POLLIN, 0};
    if (::poll(&p, 1, milliseconds) != 1) return false;
    char c;
    return ::read(fds_[0], &c, 1) == 1;
  }
  bool given() { return take(0); }

 private:
  int fds_[2];
};

// Runs the body in a child process; its exit status (0 when the body
// returned true, 1 when false, 2 when it threw).
pid_t inChild(const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    int code = 2;
    try {
      code = body() ? 0 : 1;
    } catch (...) {
    }
    ::_exit(code);
  }
  return child;
}

int exitOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

const Question kEdited = {sj("新しい問題"), sj("①新"), sj("②新"), sj("③新"), sj("④新"),
                          sj("⑤新"), "4"};

class SetHoldTest : public LoadSaveTest {
 protected:
  // A second quorle's load: refused at its first step because the set is
  // open elsewhere, nothing on disk changed.
  void expectRefused() {
    const auto before = snapshot(dir.path());
    Store second(base());
    EXPECT_EQ(second.attempt([](Store& s) { s.load(); }), std::make_pair(75, 27));
    ASSERT_TRUE(second.failure);
    EXPECT_EQ(second.failure->cause, FailureCause::SetOpenElsewhere);
    EXPECT_EQ(second.failure->subject, path(0));
    second.files.closeAll();
    EXPECT_EQ(snapshot(dir.path()), before);
  }

  // The set as a reader sees it: every file opened for reading (the
  // question file first), the count and the questions read as a load reads
  // them, read again when a save came between (readWhole). Nothing when a
  // step failed (its error number in `error`, 75 when saves kept coming).
  static std::optional<std::pair<std::string, std::vector<Question>>> readSet(
      const FamilyNames& names, int& error) {
    std::optional<std::pair<std::string, std::vector<Question>>> seen;
    const bool whole = readWhole(names, [&] {
      seen.reset();
      if (findInterruptedSave(names).state == InterruptedSave::State::Committing) return false;
      QuestionFiles files;
      try {
        for (const FamilyFile& file : kFamily)
          files.openRead(names[familyIndex(file)].view(), file.number);
        std::string count = "0";
        if (!files.isAtEnd(kCountFile.number)) count = files.readLine(kCountFile.number).bytes();
        std::vector<Question> questions;
        while (!files.isAtEnd(kQuestionFile.number)) {
          Question q;
          for (std::size_t t = 0; t < kTableCount; ++t)
            q[t] = files.readLine(kTableFiles[t]->number).bytes();
          questions.push_back(q);
        }
        files.closeAll();
        seen = std::make_pair(count, questions);
      } catch (const Failure& f) {
        error = f.number;
      }
      return true;
    });
    if (!whole) {
      error = 75;
      return std::nullopt;
    }
    return seen;
  }
};

TEST_F(SetHoldTest, ASecondQuorleIsRefusedWhileTheFirstHasTheSetOpen) {
  writeFamily(familyOf(kThree));
  std::vector<Question> four = kThree;
  four.push_back(kEdited);
  Signal there, next;
  const pid_t first = inChild([&] {
    Store store(base());
    store.load();
    store.put(4, kEdited);
    store.save();
    there.give();  // loaded, a question added and saved
    if (!next.take()) return false;
    store.counter = 0;  // as the reload step sets it
    store.load();       // the reload after the save
    there.give();
    if (!next.take()) return false;
    store.put(2, kEdited);
    store.save();
    there.give();
    return next.take();
  });
  for (const char* moment : {"after its save", "after its reload", "after a second save"}) {
    SCOPED_TRACE(moment);
    ASSERT_TRUE(there.take());
    expectRefused();
    next.give();
  }
  EXPECT_EQ(exitOf(first), 0);
  std::vector<Question> saved = four;
  saved[1] = kEdited;
  EXPECT_EQ(readFamily(), familyOf(saved));
  // Once the first has ended, the set is free.
  Store second(base());
  EXPECT_EQ(second.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
  EXPECT_EQ(second.get(4), kEdited);
}

// Readers come and go while an editor reloads and saves, in turn, two sets
// that differ in a question and in their count: every read succeeds and is
// one of the sets whole, and every save succeeds.
TEST_F(SetHoldTest, ReadersReadWhileAnEditorLoadsAndSavesAndNeverSeeAMix) {
  writeFamily(familyOf(kThree));
  std::vector<Question> withEdit = kThree;
  withEdit[1] = kEdited;
  std::vector<Question> withAdded = kThree;
  withAdded.push_back(kEdited);
  const std::vector<std::pair<std::string, std::vector<Question>>> sets = {
      {" 3", kThree}, {" 3", withEdit}, {" 4", withAdded}};
  const FamilyNames names = familyNames(base());

  Signal started, stop;
  // 0: every read one of the sets; 1: a read was a mix; 2: a read failed.
  const pid_t reader = inChild([&] {
    int reads = 0;
    bool stopped = false;  // told once
    started.give();
    while (!(stopped = stopped || stop.given()) || reads < 20) {
      int error = 0;
      const auto seen = readSet(names, error);
      if (!seen) std::_Exit(2);
      if (std::find(sets.begin(), sets.end(), *seen) == sets.end()) std::_Exit(1);
      ++reads;
    }
    return true;
  });
  ASSERT_TRUE(started.take());
  const pid_t editor = inChild([&] {
    FaultyFileSystem fs;
    fs.skipFlushes();
    Store store(base(), fs);
    for (int round = 0; round < 150; ++round) {
      store.counter = 0;  // as the reload step sets it
      if (store.attempt([](Store& s) { s.load(); }) != std::make_pair(0, 0)) return false;
      const bool edit = round % 2 == 0;
      store.put(2, edit ? kEdited : kThree[1]);
      store.put(4, edit ? Question{} : kEdited);
      if (store.attempt([](Store& s) { s.save(); }) != std::make_pair(0, 0)) return false;
    }
    return true;
  });
  EXPECT_EQ(exitOf(editor), 0) << "a load or a save of the editor failed";
  stop.give();
  EXPECT_EQ(exitOf(reader), 0) << "1: a reader saw a mix; 2: a read failed";
  EXPECT_EQ(readFamily(), familyOf(withAdded));
  EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
}

// A save never waits for a reader, however long it reads (here one in
// another process that has every file open and is stopped, and one in this
// process): the save goes on at once. The reader reads on in the old files
// it has open, and a reader that checks the names afterwards reads again
// and sees the new set.
TEST_F(SetHoldTest, ASaveNeverWaitsForAReaderHoweverLongItReads) {
  writeFamily(familyOf(kThree));
  std::vector<Question> withEdit = kThree;
  withEdit[1] = kEdited;
  const FamilyNames names = familyNames(base());
  Signal reading, go;
  const pid_t stopped = inChild([&] {
    QuestionFiles files;
    for (const FamilyFile& file : kFamily)
      files.openRead(names[familyIndex(file)].view(), file.number);
    reading.give();
    ::raise(SIGSTOP);
    if (!go.take()) return false;
    return files.readLine(kQuestionFile.number).bytes() == "ABC" &&
           files.readLine(kTableFiles[1]->number).bytes() == kThree[0][1];
  });
  ASSERT_TRUE(reading.take());
  int status = 0;
  ASSERT_EQ(::waitpid(stopped, &status, WUNTRACED), stopped);  // stopped by now
  ASSERT_TRUE(WIFSTOPPED(status));
  QuestionFiles reader;
  reader.openRead(path(0), 1);
  reader.openRead(path(1), 2);

  FaultyFileSystem fs;
  fs.skipSleeps();
  Store editor(base(), fs);
  ASSERT_EQ(editor.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
  editor.put(2, kEdited);
  EXPECT_EQ(editor.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
  EXPECT_EQ(fs.sleptMilliseconds(), 0);
  EXPECT_EQ(readFamily(), familyOf(withEdit));

  EXPECT_EQ(reader.readLine(1).bytes(), "ABC");
  EXPECT_EQ(reader.readLine(1).bytes(), kThree[1][0]) << "the old file, read on";
  reader.closeAll();
  ::kill(stopped, SIGCONT);
  go.give();
  EXPECT_EQ(exitOf(stopped), 0) << "the stopped reader read the old set";
  int error = 0;
  const auto seen = readSet(names, error);
  ASSERT_TRUE(seen) << error;
  EXPECT_EQ(seen->second, withEdit);
}

}  // namespace
}  // namespace quorle
