// A save never loses the set on disk: every call it makes on the file
// system is made to fail in turn, to unwind (a closed window, a break) and
// to kill the process, and the family is checked after each.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/failure.h"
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
  // fs counts from the save's first call on.
  std::unique_ptr<Store> loadedAndEdited(FaultyFileSystem& fs, const Variant& v) {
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
  static int firstIndex(const std::vector<Call>& calls, Op op) {
    for (std::size_t i = 0; i < calls.size(); ++i)
      if (calls[i].op == op) return static_cast<int>(i) + 1;
    return static_cast<int>(calls.size()) + 1;
  }
};

// The error a failing call gives, for the calls the save cannot do without;
// 0: the save goes on without that call.
struct Expectation {
  Op op;
  int firstLine, lastLine;
  int diskFull, ioError, accessDenied;
};
const std::vector<Expectation> kExpected = {
    {Op::Open, 99, 105, 75, 53, 0},  // the lock on an old file: not readable, not locked
    {Op::Open, 106, 113, 65, 53, 75},
    {Op::Pwrite, 117, 127, 67, 53, 75},
    {Op::Open, 127, 127, 67, 53, 75},  // the directory, to flush it
    {Op::Fsync, 127, 127, 67, 53, 75},
    {Op::Exchange, 127, 127, 65, 53, 75},
    {Op::Rename, 127, 127, 65, 53, 75},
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
        if (error == 0) {
          EXPECT_EQ(readFamily(), familyOf(edited(v)));
        } else {
          EXPECT_EQ(line, call.line);
          EXPECT_EQ(snapshot(dir.path()), before);
          // Nothing left open: the end closes nothing more.
          store->files.closeAll();
          EXPECT_EQ(snapshot(dir.path()), before);
        }
        for (const Expectation& e : kExpected) {
          if (e.op != call.op || call.line < e.firstLine || call.line > e.lastLine) continue;
          EXPECT_EQ(error, err == ENOSPC ? e.diskFull : err == EIO ? e.ioError : e.accessDenied);
        }
      }
    }
  }
}

TEST_F(SaveSafetyTest, AnEndInTheMiddleKeepsTheOldSet) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    // The old files are removed only once the new ones are in place.
    const int cleanUp = firstIndex(calls, Op::Unlink);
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

TEST_F(SaveSafetyTest, KilledAnywhereTheSetStillLoads) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.what);
    const std::vector<Call> calls = record(v);
    const std::vector<Question> newSet = edited(v);
    // The first call that gives a name to a new file.
    const int firstRename =
        v.lacks.empty() ? firstIndex(calls, Op::Exchange) : firstIndex(calls, Op::Rename);
    for (int i = 1; i <= static_cast<int>(calls.size()); ++i) {
      SCOPED_TRACE(testing::Message() << "killed before call " << i << " "
                                      << opName(calls[i - 1].op) << " at [" << calls[i - 1].line
                                      << "]");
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
      const Family family = readFamily();
      if (i <= firstRename) {
        EXPECT_EQ(family, familyOf(kThree));
        continue;
      }
      // ".Q" goes last: once it is new, so is everything.
      const Family newFamily = familyOf(newSet);
      const std::size_t q = familyIndex(kQuestionFile);
      if (family[q] == newFamily[q]) {
        EXPECT_EQ(family, newFamily);
      }
      Store check(base());
      ASSERT_EQ(check.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
      for (std::size_t n = 1; n <= newSet.size(); ++n) {
        const Question old = n <= kThree.size() ? kThree[n - 1] : Question{};
        const Question& now = newSet[n - 1];
        const Question loaded = check.get(static_cast<int>(n));
        for (std::size_t t = 0; t < kTableCount; ++t) {
          if (old[t] == now[t])
            EXPECT_EQ(loaded[t], old[t]) << "question " << n << " text " << t;
          else
            EXPECT_TRUE(loaded[t] == old[t] || loaded[t] == now[t]) << "question " << n;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quorle
