// The loader of the error-message library: which file it loads, and what a
// missing library, a missing function or a missing text give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/encoding.h"
#include "runtime/message_library.h"
#include "tests/messages/test_paths.h"

namespace {

namespace fs = std::filesystem;
using quorle::MessageLibrary;
using quorle::testing::InDirectory;
using quorle::testing::kMessagesLibrary;
using quorle::testing::kNoFunctionLibrary;
using quorle::testing::kPlantedLibrary;
using quorle::testing::ScratchDir;

const std::string kAccessDenied =
    quorle::utf8ToCp932("ファイルを読み書きできません。許可を確かめ、同じ問題集を開いているほかの"
                        "プログラムを終了してください。");

TEST(MessageLibrary, RealLibraryGivesTheMessage) {
  MessageLibrary library({kMessagesLibrary});
  EXPECT_EQ(library.lookupErrorMessage(75, 126), kAccessDenied);
  // Loaded afresh for every report: a second lookup works the same.
  auto again = library.lookupErrorMessage(9, 126);
  ASSERT_TRUE(again);
  EXPECT_LE(again->size(), 125u);
}

TEST(MessageLibrary, TheBufferSizeAskedForIsPassedOn) {
  MessageLibrary library({kMessagesLibrary});
  auto text = library.lookupErrorMessage(75, 11);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, kAccessDenied.substr(0, 10));
}

TEST(MessageLibrary, ACauseAndASubjectReachTheLibrary) {
  MessageLibrary library({kMessagesLibrary});
  EXPECT_EQ(library.lookupErrorMessage(75, quorle::FailureCause::SymbolicLink, "quiz.S1", 126),
            quorle::utf8ToCp932("「quiz.S1」はシンボリックリンクです。リンクはたどりません。"
                                "本物のファイルにしてください。"));
}

// A library that knows only the number is asked for that: the message line
// stays, without the cause.
TEST(MessageLibrary, ALibraryWithoutTheDetailedLookupIsAskedForTheNumber) {
  EXPECT_EQ(MessageLibrary({kPlantedLibrary})
                .lookupErrorMessage(75, quorle::FailureCause::SymbolicLink, "quiz.S1", 126),
            "PLANTED-LIBRARY");
}

TEST(MessageLibrary, MissingPiecesLeaveOutTheMessage) {
  const fs::path missing = fs::path(kMessagesLibrary).parent_path() / "no-such-library.so";
  struct Case {
    const char* what;
    std::vector<fs::path> candidates;
    int number;
    std::size_t bufferSize;
  };
  const Case cases[] = {
      {"no candidates", {}, 75, 126},
      {"missing library", {missing}, 75, 126},
      {"library without the function", {kNoFunctionLibrary}, 75, 126},
      {"number without text", {kMessagesLibrary}, 8, 126},
      {"buffer too small for one character", {kMessagesLibrary}, 75, 2},
      {"no buffer", {kMessagesLibrary}, 75, 0},
      {"a buffer that cannot be had", {kMessagesLibrary}, 75, SIZE_MAX},
      {"a file that is no library", {quorle::testing::kShippedHelpFile}, 75, 126},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageLibrary(c.candidates).lookupErrorMessage(c.number, c.bufferSize),
              std::nullopt)
        << c.what;
  }
}

TEST(MessageLibrary, TheFirstCandidateThatLoadsIsUsed) {
  const fs::path missing = fs::path(kMessagesLibrary).parent_path() / "no-such-library.so";
  EXPECT_EQ(MessageLibrary({missing, kMessagesLibrary, kPlantedLibrary}).lookupErrorMessage(75, 126),
            kAccessDenied);
  EXPECT_EQ(MessageLibrary({kPlantedLibrary, kMessagesLibrary}).lookupErrorMessage(75, 126),
            "PLANTED-LIBRARY");
}

TEST(MessageLibrary, AnUnterminatedTextIsCutToTheBuffer) {
  // The planted library fills a small buffer to the end without a terminator.
  EXPECT_EQ(MessageLibrary({kPlantedLibrary}).lookupErrorMessage(75, 8), "PLANTED");
}

// A question set's folder holding a file of the library's name must not get
// to run code: neither the path rule of the program nor a bare or relative
// name reaches it.
TEST(MessageLibrary, ALibraryPlantedInTheCurrentDirectoryIsNotLoaded) {
  ScratchDir dir;
  const fs::path planted = dir.path() / MessageLibrary::kFileName;
  fs::copy_file(kPlantedLibrary, planted);
  InDirectory in(dir.path());

  // The planted file does load when named by its full path, so the refusals
  // below are the loader's doing.
  ASSERT_EQ(MessageLibrary({planted}).lookupErrorMessage(75, 126), "PLANTED-LIBRARY");

  const std::vector<fs::path> named[] = {
      {fs::path(MessageLibrary::kFileName)},
      {fs::path(".") / MessageLibrary::kFileName},
      {fs::path("..") / dir.path().filename() / MessageLibrary::kFileName},
  };
  for (const auto& candidates : named) {
    EXPECT_EQ(MessageLibrary(candidates).lookupErrorMessage(75, 126), std::nullopt)
        << candidates.front();
  }
  MessageLibrary fromProgram = MessageLibrary::forThisProgram();
  EXPECT_NE(fromProgram.lookupErrorMessage(75, 126), std::optional<std::string>("PLANTED-LIBRARY"));
  for (const auto& candidate : fromProgram.candidates()) {
    EXPECT_NE(candidate.parent_path(), dir.path()) << candidate;
  }
}

TEST(MessageLibrary, CandidatesFollowTheExecutable) {
  // An installed program looks only where it was installed, under the same
  // prefix as the executable.
  auto candidates = MessageLibrary::candidatesFor("/opt/quiz/bin/quorle");
  ASSERT_EQ(candidates.size(), 1u);
  const std::string installed = candidates[0].string();
  EXPECT_TRUE(installed.starts_with("/opt/quiz/")) << installed;
  EXPECT_EQ(candidates[0].filename(), MessageLibrary::kFileName);
  EXPECT_EQ(installed.find(".."), std::string::npos) << installed;
  EXPECT_FALSE(quorle::isInBuildTree("/opt/quiz/bin/quorle"));

  // A program where the build made it (build/app/quorle, this test's
  // build/tests/messages/ is two folders down) also tries the build tree's
  // messages/ folder.
  const auto exe = quorle::executablePath();
  ASSERT_TRUE(exe);
  const fs::path build = exe->parent_path().parent_path().parent_path();
  EXPECT_FALSE(quorle::isInBuildTree(*exe));
  EXPECT_TRUE(quorle::isInBuildTree(build / "app" / "quorle"));
  candidates = MessageLibrary::candidatesFor(build / "app" / "quorle");
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[1], build / "messages" / MessageLibrary::kFileName);
  // A copy installed into a folder in the build tree is no program of the
  // build's.
  EXPECT_EQ(MessageLibrary::candidatesFor(build / "tests" / "prefix" / "bin" / "quorle").size(), 1u);

  EXPECT_TRUE(MessageLibrary::candidatesFor("bin/quorle").empty());
  EXPECT_TRUE(MessageLibrary::candidatesFor("quorle").empty());
}

TEST(MessageLibrary, ExecutablePathIsThisProgram) {
  auto exe = quorle::executablePath();
  ASSERT_TRUE(exe);
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "messages_tests");
  EXPECT_EQ(MessageLibrary::forThisProgram().candidates(), MessageLibrary::candidatesFor(*exe));
}

}  // namespace
