// A save never loses the set on disk: every call it makes on the file
// system is made to fail in turn, to unwind (a closed window, a break) and
// to kill the process, and the family is checked after each.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "runtime/failure.h"
#include "store/interrupted_save.h"
#include "store/save_intent.h"
#include "store/save_names.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/store_fixture.h"

namespace quorle {
namespace {

using namespace test;

// One call of a save: what it was and the step it came from.
struct Call {
  Op op;
  int line;
};

// How the save is made, and what it changes.
struct Variant {
  const char* what;
  std::map<int, Question> edits;  // question number -> new texts
  // Faults that stand for a file system without some feature.
  std::vector<std::pair<Op, int>> lacks;
};

const Question kEdited = {sj("新しい問題"), sj("①新"), sj("②新"), sj("③新"), sj("④新"),
                          sj("⑤新"), "4"};

const std::vector<Variant> kVariants = {
    {"question 2 edited", {{2, kEdited}}, {}},
    {"question 4 added", {{4, kEdited}}, {}},
    {"question 2 edited, no name swapping", {{2, kEdited}}, {{Op::Exchange, EINVAL}}},
    {"question 2 edited, no name swapping, no hard links", {{2, kEdited}},
     {{Op::Exchange, EINVAL}, {Op::Link, EPERM}}},
};

class SaveSafetyTest : public LoadSaveTest {
 protected:
  std::vector<Question> edited(const Variant& v) const {
    std::vector<Question> set = kThree;
    for (const auto& [n, q] : v.edits) {
      if (static_cast<std::size_t>(n) > set.size()) set.resize(static_cast<std::size_t>(n));
      set[static_cast<std::size_t>(n - 1)] = q;
    }
    return set;
  }
  // The old set on disk again, and nothing else in the directory.
  void reset() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove_all(entry.path());
    writeFamily(familyOf(kThree));
  }
  // A run that has loaded the old set through fs and edited it in memory;
  // fs counts from the save's first call on. Its flushes to disk are left
  // out (they are counted, and made to fail, all the same): they matter for
  // a power loss, not for anything these tests see.
  std::unique_ptr<Store> loadedAndEdited(FaultyFileSystem& fs, const Variant& v) {
    fs.skipFlushes();
    for (auto [op, err] : v.lacks) fs.failAll(op, err);
    auto store = std::make_unique<Store>(base(), fs);
    store->load();
    for (const auto& [n, q] : v.edits) store->put(n, q);
    fs.resetCount();
    return store;
  }
  // Every call of an undisturbed save.
  std::vector<Call> record(const Variant& v) {
    reset();
    FaultyFileSystem fs;
    auto store = loadedAndEdited(fs, v);
    std::vector<Call> calls;
    fs.before = [&](Op op, int) { calls.push_back({op, store->run.currentLine()}); };
    store->save();
    fs.before = nullptr;
    EXPECT_EQ(readFamily(), familyOf(edited(v)));
    return calls;
  }
  // The old set on disk, and a child that loads it, edits it and is killed
  // before the save's call i.
  void killSaveBefore(const Variant& v, int i) {
    reset();
    const pid_t child = ::fork();
    if (child == 0) {
      FaultyFileSystem fs;
      auto store = loadedAndEdited(fs, v);
      fs.before = [i](Op, int index) {
        if (index == i) ::raise(SIGKILL);
      };
      try {
        store->save();
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  }
  static int firstIndex(const std::vector<Call>& calls, Op op) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].op == op) return static_cast<int>(i) + 1;
    return static_cast<int>(calls.size()) + 1;
  }
};

// The error a failing call gives, for the calls the save cannot do without;
// 0: the save goes on without that call. Everything that can fail does so
// by [126], before "!" says that the save is done: no call of the last step
// [127] (the names given, the directory flushed, the old files removed)
// fails the save.
struct Expectation {
  Op op;
  int firstLine, lastLine;
  int diskFull, ioError, accessDenied;
};
const std::vector<Expectation> kExpected = {
    {Op::Open, 99, 105, 75, 53, 0},  // the lock on an old file: not readable, not locked
    {Op::Open, 106, 113, 65, 53, 75},
    {Op::Pwrite, 117, 126, 67, 53, 75},  // the lines, the end markers, the record
    // The record; the directory, to flush it (one that may not be read is
    // flushed with its file system instead: -1, either answer).
    {Op::Open, 126, 126, 67, 53, -1},
    {Op::Fsync, 126, 126, 67, 53, 75},
};

TEST_F(SaveSafetyTest, EveryFailingCallKeepsTheOldSet) {
  const std::vector<Op> everyError = {Op::Open, Op::Pwrite, Op::Fsync, Op::Exchange, Op::Rename,
                                      Op::Link};
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    for (std::size_t i = 1; i <= calls.size(); ++i) {
      const Call call = calls[i - 1];
      // The fallback is tried only for the renames.
      if (!v.lacks.empty() && call.line != 127) continue;
      const bool every = std::find(everyError.begin(), everyError.end(), call.op) != everyError.end();
      for (int err : every ? std::vector<int>{ENOSPC, EIO, EACCES} : std::vector<int>{EIO}) {
        SCOPED_TRACE(testing::Message() << "call " << i << " " << opName(call.op) << " at ["
                                        << call.line << "] " << strerror(err));
        reset();
        FaultyFileSystem fs;
        auto store = loadedAndEdited(fs, v);
        const auto before = snapshot(dir.path());
        fs.failCall(static_cast<int>(i), err);
        const auto [error, line] = store->attempt([](Store& s) { s.save(); });
        if (error == 0 && call.line == kSetSteps.save.replace) {
          // What [127] could not do (a name that refused its new file, a
          // directory not flushed, an old file not removed), the next load
          // of the run does: the new set, and nothing else beside it.
          EXPECT_EQ(store->progress.marks, progress(17, true));
          store->counter = 0;  // as the reload step sets it
          EXPECT_EQ(store->attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
          EXPECT_EQ(readFamily(), familyOf(edited(v)));
          EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
        } else if (error == 0) {
          EXPECT_EQ(readFamily(), familyOf(edited(v)));
        } else {
          // A failure is reported before "!".
          EXPECT_EQ(store->progress.marks.find('!'), std::string::npos);
          EXPECT_EQ(line, call.line);
          EXPECT_EQ(snapshot(dir.path()), before);
          // Nothing left open: the end closes nothing more.
          store->files.closeAll();
          EXPECT_EQ(snapshot(dir.path()), before);
        }
        if (call.line == kSetSteps.save.replace) {
          EXPECT_EQ(error, 0);
        }
        for (const Expectation& e : kExpected) {
          if (e.op != call.op || call.line < e.firstLine || call.line > e.lastLine) continue;
          const int expected =
              err == ENOSPC ? e.diskFull : err == EIO ? e.ioError : e.accessDenied;
          if (expected >= 0) {
            EXPECT_EQ(error, expected);
          }
        }
      }
    }
  }
}

// Up to "!" a stop keeps the old set; after it (the record of intent made,
// the last step [127]) a stop finishes the save.
TEST_F(SaveSafetyTest, AnEndInTheMiddleKeepsTheOldSetUntilTheSaveIsShownDone) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    const auto last = std::find_if(calls.begin(), calls.end(), [](const Call& c) {
      return c.line == kSetSteps.save.replace;
    });
    const int cleanUp = static_cast<int>(last - calls.begin()) + 1;
    for (int i = 1; i <= static_cast<int>(calls.size()); ++i) {
      SCOPED_TRACE(testing::Message() << "call " << i << " " << opName(calls[i - 1].op) << " at ["
                                      << calls[i - 1].line << "]");
      reset();
      FaultyFileSystem fs;
      auto store = loadedAndEdited(fs, v);
      const auto before = snapshot(dir.path());
      // A closed window and a break unwind alike; take turns.
      fs.before = [i](Op, int index) {
        if (index != i) return;
        if (i % 2) endProgram();
        breakStop();
      };
      bool unwound = false;
      try {
        store->save();
      } catch (const ProgramEnd&) {
        unwound = true;
      } catch (const BreakStop&) {
        unwound = true;
      }
      EXPECT_TRUE(unwound);
      store->files.closeAll();
      if (i < cleanUp) {
        EXPECT_EQ(snapshot(dir.path()), before);
      } else {
        EXPECT_EQ(readFamily(), familyOf(edited(v)));
      }
    }
  }
}

// Killed before any one call of the save, the next load finds the old set
// whole or the new one whole (the old one up to the moment the record of
// intent is written, the new one from then on), and afterwards the directory
// holds the eight files and nothing else. Before that load, a reader that
// changes nothing is told what the load will do, and the load does it.
TEST_F(SaveSafetyTest, KilledAnywhereTheNextLoadFindsOneSetWhole) {
  int killPoints = 0;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    const Family oldFamily = familyOf(kThree);
    const Family newFamily = familyOf(edited(v));
    // The first call that gives a name to a new file.
    const int firstRename =
        v.lacks.empty() ? firstIndex(calls, Op::Exchange) : firstIndex(calls, Op::Rename);
    std::optional<int> firstNew;  // the first kill point after which the load finds the new set
    for (int i = 1; i <= static_cast<int>(calls.size()); ++i) {
      SCOPED_TRACE(testing::Message() << "killed before call " << i << " "
                                      << opName(calls[i - 1].op) << " at [" << calls[i - 1].line
                                      << "]");
      ++killPoints;
      killSaveBefore(v, i);
      // Up to the first rename every name holds its old file.
      if (i <= firstRename) {
        EXPECT_EQ(readFamily(), oldFamily);
      }

      const auto left = snapshot(dir.path());
      const Family onDisk = readFamily();
      const InterruptedSave found = findInterruptedSave(familyNames(base()));
      EXPECT_EQ(snapshot(dir.path()), left) << "the look changed something";
      {
        Store next(base());
        ASSERT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
      }
      const Family family = readFamily();
      EXPECT_TRUE(family == oldFamily || family == newFamily);
      if (family == newFamily && !firstNew) firstNew = i;
      if (firstNew) {
        EXPECT_EQ(family, newFamily);
      }
      EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize) << "left behind";
      // What the look said: a record of intent, and the load finished the
      // save; hidden files alone, and the load changed no name; or nothing.
      const SaveNames saveNames = SaveNames::forQuestionFile(path(0));
      const auto record = std::find_if(left.begin(), left.end(), [&](const auto& file) {
        return saveNames.isIntent(file.first);
      });
      const bool recorded = record != left.end() && decodeIntent(record->second);
      EXPECT_EQ(found.state == InterruptedSave::State::Interrupted, recorded);
      switch (found.state) {
        case InterruptedSave::State::Interrupted:
          EXPECT_EQ(family, newFamily);
          break;
        case InterruptedSave::State::LeftBehind:
          EXPECT_EQ(family, onDisk);
          EXPECT_GT(left.size(), kFamilySize);
          break;
        case InterruptedSave::State::None:
          EXPECT_EQ(left.size(), kFamilySize);
          break;
        case InterruptedSave::State::Committing:
          ADD_FAILURE() << "no save is alive";
          break;
      }
      for (const std::string& gone : found.toRemove) {
        EXPECT_FALSE(readBytes(gone)) << gone;
      }
    }
    // The new set from the moment the record is written on.
    ASSERT_TRUE(firstNew);
    EXPECT_EQ(calls[static_cast<std::size_t>(*firstNew - 2)].op, Op::Pwrite);
    EXPECT_EQ(calls[static_cast<std::size_t>(*firstNew - 2)].line, 126);
    EXPECT_LT(*firstNew, firstRename);
  }
  std::cout << "[ kill sweep ] " << killPoints << " kill points\n";
}

// A load that finishes a save cut short can itself be cut short anywhere:
// the load after it finishes the job.
TEST_F(SaveSafetyTest, AFinishingLoadKilledAnywhereIsFinishedByTheNext) {
  int killPoints = 0;
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    const Family newFamily = familyOf(edited(v));
    const int firstRename =
        v.lacks.empty() ? firstIndex(calls, Op::Exchange) : firstIndex(calls, Op::Rename);
    // Killed with the record made and no name changed, in the middle of the
    // renames, and with every name changed.
    const int lastRename = [&] {
      int last = 0;
      for (std::size_t k = 0; k < calls.size(); ++k)
        if (calls[k].op == Op::Exchange || calls[k].op == Op::Rename) last = static_cast<int>(k) + 1;
      return last;
    }();
    for (const int point : {firstRename, (firstRename + lastRename) / 2, lastRename + 1}) {
      // The calls of the load that finishes it, at its first step.
      killSaveBefore(v, point);
      std::vector<Op> finishing;
      {
        FaultyFileSystem fs;
        fs.skipFlushes();
        Store next(base(), fs);
        fs.before = [&](Op op, int) {
          if (next.run.currentLine() == 27) finishing.push_back(op);
        };
        next.load();
      }
      ASSERT_EQ(readFamily(), newFamily);
      for (int j = 1; j <= static_cast<int>(finishing.size()); ++j) {
        SCOPED_TRACE(testing::Message() << "save killed before call " << point
                                        << ", its finishing load before call " << j << " "
                                        << opName(finishing[static_cast<std::size_t>(j - 1)]));
        ++killPoints;
        killSaveBefore(v, point);
        const pid_t child = ::fork();
        if (child == 0) {
          FaultyFileSystem fs;
          fs.skipFlushes();
          Store next(base(), fs);
          fs.before = [j](Op, int index) {
            if (index == j) ::raise(SIGKILL);
          };
          try {
            next.load();
          } catch (...) {
          }
          ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        Store last(base());
        ASSERT_EQ(last.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
        EXPECT_EQ(readFamily(), newFamily);
        EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
      }
    }
  }
  std::cout << "[ kill sweep ] " << killPoints << " kill points in finishing loads\n";
}

// A load that cannot finish a save cut short fails at its first step with
// the error number of the refusal and the name it concerns, and leaves the
// save to the next load: nothing is lost.
TEST_F(SaveSafetyTest, AFinishingLoadThatFailsIsReportedAtItsFirstStep) {
  const Variant& v = kVariants[0];
  const std::vector<Call> calls = record(v);
  const int firstRename = firstIndex(calls, Op::Exchange);
  struct Case {
    const char* what;
    Op op;
    int err;
    int error;
    std::size_t subject;  // the family file named
  };
  const std::vector<Case> cases = {
      {"a name refused", Op::Rename, EACCES, 75, 1},
      {"no room for the name", Op::Rename, ENOSPC, 65, 1},
      {"an I/O error on a rename", Op::Rename, EIO, 53, 1},
      {"the record unreadable", Op::Pread, EIO, 53, 0},
      {"the directory not flushed", Op::Fsync, EIO, 53, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    killSaveBefore(v, firstRename);
    const auto before = snapshot(dir.path());
    {
      FaultyFileSystem fs;
      fs.failAll(c.op, c.err);
      Store next(base(), fs);
      EXPECT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(c.error, 27));
      ASSERT_TRUE(next.failure);
      EXPECT_EQ(next.failure->subject, path(c.subject));
    }
    if (c.op != Op::Fsync) {
      EXPECT_EQ(snapshot(dir.path()), before);
    }
    Store last(base());
    ASSERT_EQ(last.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    EXPECT_EQ(readFamily(), familyOf(edited(v)));
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
  }
}

// A break just after "!" (at the statement boundary before the last step)
// finishes the save: what the editor showed done is done. (A stop at any
// call before it keeps the old set, see
// AnEndInTheMiddleKeepsTheOldSetUntilTheSaveIsShownDone.)
TEST_F(SaveSafetyTest, ABreakJustAfterTheSaveIsShownDoneFinishesIt) {
  // The save's progress, with a break at "!".
  struct BreakAtTheEnd final : SaveProgress {
    void saveBegins() override {}
    void stepBegins() override {}
    void linesWritten() override { breakStop(); }
  };
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    reset();
    FaultyFileSystem fs;
    auto store = loadedAndEdited(fs, v);
    BreakAtTheEnd stopping;
    bool stopped = false;
    try {
      store->save(stopping);
    } catch (const BreakStop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(readFamily(), familyOf(edited(v)));
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
    store->files.closeAll();
    EXPECT_EQ(readFamily(), familyOf(edited(v)));
  }
}

// A load that follows a save in the same run skips the search for what
// saves left behind only when that save left nothing: what a save could not
// remove (its record and the old files after it succeeded, its new files
// after it failed) the next load of the same run removes, and the set it
// reads is whole.
TEST_F(SaveSafetyTest, TheNextLoadOfTheSameRunRemovesWhatItsSaveCouldNotRemove) {
  const Variant& v = kVariants[0];
  struct Case {
    const char* what;
    std::vector<std::pair<Op, int>> faults;  // during the save
    bool saved;                              // the save succeeds
  };
  const std::vector<Case> cases = {
      {"the record and the old files not removed", {{Op::Unlink, EIO}}, true},
      {"a failed flush, the new files not removed", {{Op::Unlink, EIO}, {Op::Fsync, EIO}}, false},
      {"nothing left", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    FaultyFileSystem fs;
    auto store = loadedAndEdited(fs, v);
    for (auto [op, err] : c.faults) fs.failAll(op, err);
    const auto [error, line] = store->attempt([](Store& s) { s.save(); });
    EXPECT_EQ(error == 0, c.saved);
    fs.clearFaults();
    EXPECT_EQ(snapshot(dir.path()).size() > kFamilySize, !c.faults.empty()) << "left behind";
    const Family expected = c.saved ? familyOf(edited(v)) : familyOf(kThree);
    for (int load = 1; load <= 2; ++load) {
      SCOPED_TRACE(load);
      store->counter = 0;  // as the reload step sets it
      ASSERT_EQ(store->attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
      EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize) << "left behind";
      EXPECT_EQ(readFamily(), expected);
      EXPECT_EQ(store->get(2), c.saved ? kEdited : kThree[1]);
    }
  }
}

// What a load removes: the hidden files of this set's saves, in their
// present form and in the earlier one; nothing of anyone else's.
TEST_F(SaveSafetyTest, ALoadRemovesWhatSavesLeftBehindAndNothingElse) {
  reset();
  const SaveNames ours = SaveNames::forQuestionFile(path(0));
  const SaveNames another = SaveNames::forQuestionFile(dir.file("other.Q"));
  const std::map<std::string, bool> files = {  // name -> removed by the load
      {ours.temporary("AbC123"), true},
      {ours.temporary("zzzzzz"), true},
      {ours.intent(), true},  // a record cut short
      {dir.file(".quiz.Q.quorle-AbC123"), true},
      {dir.file(".quiz.NO.quorle-AbC123.oldXyZ789"), true},
      {another.temporary("AbC123"), false},
      {another.intent(), false},
      {dir.file(".quiz.Q.quorle-AbC12"), false},
      {dir.file(".quiz.Q.quorle-AbC123.txt"), false},
      {dir.file(".quizz.Q.quorle-AbC123"), false},
      {dir.file("notes.txt"), false},
  };
  for (const auto& [name, removed] : files) writeBytes(name, "x");
  {
    Store next(base());
    ASSERT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
  }
  for (const auto& [name, removed] : files) EXPECT_EQ(!readBytes(name), removed) << name;
  EXPECT_EQ(readFamily(), familyOf(kThree));
}

// Real kills at random instants: a child loads the set and saves two edits
// of it in turn, over and over, until it is killed; the next load finds one
// of the three sets whole and nothing else.
TEST_F(SaveSafetyTest, KilledAtRandomInstantsTheNextLoadFindsOneSetWhole) {
  const Variant edit = kVariants[0];
  const Variant add = kVariants[1];
  const Family oldFamily = familyOf(kThree);
  const Family editFamily = familyOf(edited(edit));
  const Family addFamily = familyOf(edited(add));
  // The child's loop: the edited set, then the one with a question added.
  auto saveInTurn = [&](Store& store, FaultyFileSystem&, std::optional<int> rounds) {
    for (int round = 0; !rounds || round < *rounds; ++round) {
      const bool first = round % 2 == 0;
      store.put(2, first ? kEdited : kThree[1]);
      store.put(4, first ? Question{} : kEdited);
      store.save();
    }
  };
  // How long a save takes, to spread the kills over several.
  reset();
  const auto started = std::chrono::steady_clock::now();
  {
    FaultyFileSystem fs;
    fs.skipFlushes();
    Store store(base(), fs);
    store.load();
    saveInTurn(store, fs, 20);
  }
  const auto perSave = std::max<std::int64_t>(
      50, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                started)
                  .count() /
              20);

  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::int64_t> delay(0, perSave * 4);
  constexpr int kTrials = 1000;
  int interrupted = 0, leftBehind = 0;
  std::map<std::string, int> outcomes;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    reset();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      FaultyFileSystem fs;
      fs.skipFlushes();
      Store store(base(), fs);
      try {
        store.load();
        const char c = 1;
        if (::write(ready[1], &c, 1) != 1) ::_exit(1);
        saveInTurn(store, fs, std::nullopt);
      } catch (...) {
      }
      ::_exit(1);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child stopped saving";

    const InterruptedSave found = findInterruptedSave(familyNames(base()));
    interrupted += found.state == InterruptedSave::State::Interrupted;
    leftBehind += found.state == InterruptedSave::State::LeftBehind;
    {
      Store next(base());
      ASSERT_EQ(next.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    }
    const Family family = readFamily();
    const char* which = family == oldFamily    ? "old"
                        : family == editFamily ? "edited"
                        : family == addFamily  ? "added"
                                               : nullptr;
    ASSERT_TRUE(which) << "a mix of sets";
    ++outcomes[which];
    ASSERT_EQ(snapshot(dir.path()).size(), kFamilySize) << "left behind";
  }
  std::cout << "[ kill sweep ] " << kTrials << " kills at random instants (up to "
            << perSave * 4 << " us after the load): " << interrupted
            << " interrupted commits finished, " << leftBehind
            << " with hidden files left behind; sets found:";
  for (const auto& [which, n] : outcomes) std::cout << " " << which << " " << n;
  std::cout << "\n";
}

}  // namespace
}  // namespace quorle
