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

}  // namespace
}  // namespace quorle
