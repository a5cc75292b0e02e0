// The save's progress as the editor shows it: "保存中", a "･" for each step
// and "!" at the cursor, the line ended after it; and, when the save fails,
// as far as it came.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "dialogue/progress_line.h"
#include "tests/store/faulty_file_system.h"
#include "tests/store/store_fixture.h"
#include "tests/support/test_support.h"

namespace quorle {
namespace {

using namespace test;

// The progress line of a save that came this far (UTF-8).
std::string shown(int dots, bool done = false) {
  std::string text = "保存中";
  for (int i = 0; i < dots; ++i) text += "･";
  return done ? text + "!" : text;
}

class ProgressLineTest : public LoadSaveTest {};

TEST_F(ProgressLineTest, ASaveEndsItsLine) {
  ConsoleRig rig;
  ProgressLine line(rig.console);
  Store store(base(), realFileSystem(), &rig.run);
  store.put(1, {"ABC", sj("①a"), "", "", "", "", "1"});
  writeFamily(familyOf({}));
  store.save(line);
  EXPECT_EQ(screenRow(rig.console, 0), shown(17, true)) << screenDump(rig.console);
  EXPECT_EQ(rig.console.cursorRow(), 1);
  EXPECT_EQ(rig.console.cursorColumn(), 0);
}

TEST_F(ProgressLineTest, AFailedSaveShowsHowFarItCame) {
  const std::string b = base();
  for (const FailedSave& c : failedSaves(b)) {
    SCOPED_TRACE(c.what);
    ::rmdir((b + ".A").c_str());
    writeFamily(familyOf(kThree));
    ConsoleRig rig;
    ProgressLine line(rig.console);
    Store store(b, realFileSystem(), &rig.run);
    store.load();
    c.afterLoad();
    store.put(2, kThree[0]);
    EXPECT_EQ(store.attempt([&](Store& s) { s.save(line); }), c.failure);
    EXPECT_EQ(screenRow(rig.console, 0), shown(c.dots)) << screenDump(rig.console);
  }
}

// What only the crash-safe save does (the new files flushed to disk, the
// record of intent written, the folder flushed) fails before "!", with the
// old set whole; what comes after "!" (the names given, the folder flushed
// again) fails the save no more: the new set, finished by the next load
// where it could not be finished at once.
TEST_F(ProgressLineTest, WhatTheSaveShowsDoneIsDone) {
  struct Call {
    Op op;
    int line;
  };
  struct Case {
    const char* what;
    Op op;
    int line;
    bool last;  // the last such call of that step (else the first)
    int err;
    std::pair<int, int> failure;
  };
  const std::vector<Case> cases = {
      {"a new file not flushed", Op::Fsync, 126, false, EIO, {53, 126}},
      {"the record on a full disk", Op::Pwrite, 126, true, ENOSPC, {67, 126}},
      {"the folder not flushed with the record", Op::Fsync, 126, true, EIO, {53, 126}},
      {"a name that refuses its new file", Op::Exchange, 127, false, EIO, {0, 0}},
      {"the question file's name refused", Op::Exchange, 127, true, EIO, {0, 0}},
      {"the folder not flushed after the names", Op::Fsync, 127, true, EIO, {0, 0}},
  };
  std::vector<Question> edited = kThree;
  edited[1] = kThree[0];
  // Every call of an undisturbed save, with its step.
  std::vector<Call> calls;
  {
    writeFamily(familyOf(kThree));
    FaultyFileSystem fs;
    fs.skipFlushes();
    Store store(base(), fs);
    store.load();
    store.put(2, kThree[0]);
    fs.resetCount();
    fs.before = [&](Op op, int) { calls.push_back({op, store.run.currentLine()}); };
    store.save();
    fs.before = nullptr;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int index = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
      if (calls[i].op != c.op || calls[i].line != c.line) continue;
      index = static_cast<int>(i) + 1;
      if (!c.last) break;
    }
    ASSERT_GT(index, 0);
    writeFamily(familyOf(kThree));
    ConsoleRig rig;
    ProgressLine line(rig.console);
    FaultyFileSystem fs;
    fs.skipFlushes();
    Store store(base(), fs, &rig.run);
    store.load();
    store.put(2, kThree[0]);
    const auto before = snapshot(dir.path());
    fs.resetCount();
    fs.failCall(index, c.err);
    EXPECT_EQ(store.attempt([&](Store& s) { s.save(line); }), c.failure);
    if (c.failure.first != 0) {
      EXPECT_EQ(screenRow(rig.console, 0), shown(17)) << screenDump(rig.console);
      EXPECT_EQ(snapshot(dir.path()), before);
      store.files.closeAll();
      EXPECT_EQ(snapshot(dir.path()), before);
    } else {
      EXPECT_EQ(screenRow(rig.console, 0), shown(17, true)) << screenDump(rig.console);
      store.counter = 0;  // as the reload step sets it
      EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
      EXPECT_EQ(store.get(2), kThree[0]);
      EXPECT_EQ(readFamily(), familyOf(edited));
      EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
    }
  }
}

}  // namespace
}  // namespace quorle
