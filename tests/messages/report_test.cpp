// The failure report with the real message library and the real help file:
// the message line under the report line, its absence, and F1.
#include <gtest/gtest.h>

#include "console/help_file.h"
#include "runtime/failure.h"
#include "runtime/message_library.h"
#include "tests/messages/test_paths.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using quorle::ConsoleRig;
using quorle::EndKind;
using quorle::HelpFile;
using quorle::MessageLibrary;
using quorle::RunState;
using quorle::screenDump;
using quorle::screenRow;

class FailureReport : public ::testing::Test {
 protected:
  // A load failing at line 47 with error 9, as a 301-line ".Q" file gives.
  int failAtLine47() {
    return rig_.run.run([&] {
      rig_.run.setCurrentLine(47);
      quorle::raiseError(9);
    });
  }
  ConsoleRig rig_;
  MessageLibrary library_{{quorle::testing::kMessagesLibrary}};
  HelpFile help_{{quorle::testing::kShippedHelpFile}};
};

TEST_F(FailureReport, TheMessageLineStandsBetweenReportAndPrompt) {
  rig_.run.setMessages(&library_);
  rig_.window.keys("x");
  EXPECT_EQ(failAtLine47(), RunState::kExitFailure);
  EXPECT_EQ(screenRow(rig_.console, 1), "QUORLE [47行]:エラー[9]") << screenDump(rig_.console);
  // The message is longer than a row: the console wraps it onto the next.
  EXPECT_EQ(screenRow(rig_.console, 2) + screenRow(rig_.console, 3),
            "問題ファイル（.Q）が 300 行を超えています。301 行目から後を別の問題集に移してください。")
      << screenDump(rig_.console);
  EXPECT_EQ(screenRow(rig_.console, 4), "任意のキーを押してください") << screenDump(rig_.console);
}

// A base name typed as x(3): whatever step opens the first file of the set,
// the report says that the "(...)" part cannot stand in a name and names
// the file as typed.
TEST_F(FailureReport, AnOptionInTheNameIsReportedInTheAuthorsTerms) {
  rig_.run.setMessages(&library_);
  rig_.window.keys("x");
  EXPECT_EQ(rig_.run.run([&] {
    rig_.run.setCurrentLine(27);
    quorle::raiseError(51, "x(3).Q", quorle::FailureCause::OptionInName);
  }),
            RunState::kExitFailure);
  EXPECT_EQ(screenRow(rig_.console, 1), "QUORLE [27行]:エラー[51]") << screenDump(rig_.console);
  EXPECT_EQ(screenRow(rig_.console, 2) + screenRow(rig_.console, 3),
            "「x(3).Q」：ファイル名に「(...)」は書けません。かっこの部分を取った名前を入力して"
            "ください。")
      << screenDump(rig_.console);
  EXPECT_EQ(screenRow(rig_.console, 4), "任意のキーを押してください") << screenDump(rig_.console);
}

TEST_F(FailureReport, WithoutTheLibraryThePromptFollowsTheReportLine) {
  MessageLibrary missing({fs::path(quorle::testing::kMessagesLibrary).parent_path() / "gone.so"});
  rig_.run.setMessages(&missing);
  rig_.window.keys("x");
  EXPECT_EQ(failAtLine47(), RunState::kExitFailure);
  EXPECT_EQ(screenRow(rig_.console, 1), "QUORLE [47行]:エラー[9]") << screenDump(rig_.console);
  EXPECT_EQ(screenRow(rig_.console, 2), "任意のキーを押してください") << screenDump(rig_.console);
}

TEST_F(FailureReport, F1ShowsTheTopicAndTheNextKeyEndsTheProgram) {
  rig_.run.setMessages(&library_);
  rig_.console.setHelpSource(&help_);
  rig_.window.event({quorle::platform::EventKind::HelpKey}).keys("x");
  EXPECT_EQ(failAtLine47(), RunState::kExitFailure);
  EXPECT_EQ(rig_.run.endKind(), EndKind::Failure);
  EXPECT_EQ(rig_.window.pending(), 0u);  // the key after F1 ended the wait
  EXPECT_EQ(rig_.window.helpText(), help_.helpTopic(9)->second);
  EXPECT_FALSE(rig_.window.helpShown());  // closed with the end of the wait
  EXPECT_EQ(screenRow(rig_.console, 4), "任意のキーを押してください") << screenDump(rig_.console);
}

}  // namespace
