// Loading and saving a whole question set: the bytes of the eight files,
// the line numbers and error numbers of the failing steps, the save's
// progress, and a save that leaves the old set whole whatever stops it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <clocale>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/message_library.h"
#include "tests/store/store_fixture.h"

namespace quorle {
namespace {

using namespace test;

// ---------------------------------------------------------------------------
// Bytes on disk

TEST_F(LoadSaveTest, SavesTheExampleSetByteForByte) {
  Store store(base());
  store.put(1, {"ABC", sj("①a"), "", "", "", "", "1"});
  store.put(2, {"DE", sj("①f"), "", "", "", "", "2"});
  writeFamily(familyOf({}));
  store.save();
  const Family expected = {
      "ABC\r\nDE\r\n" + z, "\x87\x40" "a\r\n\x87\x40" "f\r\n" + z, "\r\n\r\n" + z,
      "\r\n\r\n" + z,      "\r\n\r\n" + z, "\r\n\r\n" + z,          "1\r\n2\r\n" + z,
      " 2\r\n" + z};
  EXPECT_EQ(readFamily(), expected);
  EXPECT_EQ(store.set.NO.bytes(), " 2");
  // The progress, to its end, each step under its line.
  EXPECT_EQ(store.progress.marks, progress(17, true));
  EXPECT_EQ(store.progress.lines,
            (std::vector<int>{98, 99, 100, 101, 102, 103, 104, 105, 105, 106, 107, 108, 109, 110,
                              111, 112, 113, 114, 126}));
  // Nothing else in the directory: no temporary file is left.
  EXPECT_EQ(test::snapshot(dir.path()).size(), kFamilySize);
}

// Names typed in Japanese are CP932 in the editor; on disk they follow the
// locale, so that `ls` and other programs show them as typed. A set named in
// a locale that cannot show them keeps the bytes.
TEST_F(LoadSaveTest, JapaneseNamesFollowTheLocaleOnDisk) {
  test::LocaleGuard guard;
  struct Case {
    const char* locale;
    bool converted;
  };
  // 44 double-byte characters: with the directory and ".NO" within the
  // 128 bytes as typed, well past them in UTF-8. The name rule counts the
  // bytes as typed.
  std::string longName;
  for (int i = 0; i < 22; ++i) longName += "なぞ";
  for (const Case& c : {Case{"C.UTF-8", true}, Case{"C", false}}) {
    for (const std::string& name : {std::string("なぞ"), longName}) {
      SCOPED_TRACE(std::string(c.locale) + " " + name.substr(0, 6));
      ASSERT_NE(std::setlocale(LC_ALL, c.locale), nullptr);
      TempDir where;
      const std::string typed = sj(where.path() + "/" + name);
      {
        Store store(typed);
        store.load();
        store.put(1, {sj("問題"), "a", "b", "c", "d", "e", "1"});
        store.save();
      }  // the set let go of, as at the end of the program
      const std::string onDisk = c.converted ? where.path() + "/" + name : typed;
      EXPECT_EQ(readBytes(onDisk + ".Q"), sj("問題") + "\r\n" + z);
      EXPECT_EQ(readBytes(onDisk + ".NO"), " 1\r\n" + z);
      EXPECT_EQ(test::snapshot(where.path()).size(), kFamilySize);
      Store again(typed);
      again.load();
      EXPECT_EQ(again.get(1)[0], sj("問題"));
    }
  }
}

// The hidden names a save writes under do not grow with the set's name:
// the longest name the file system takes for a family file saves as well as
// it loads. 84 half-width katakana are 84 bytes as typed, 252 in UTF-8:
// "NAME.S1" and "NAME.NO" are 255 bytes on disk, the most a name may have.
TEST_F(LoadSaveTest, TheLongestNameThatLoadsAlsoSaves) {
  test::LocaleGuard guard;
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  std::string name;
  for (int i = 0; i < 84; ++i) name += "ｶ";
  ASSERT_EQ(name.size() + std::string(".S1").size(), 255u);
  const std::string typed = sj(dir.path() + "/" + name);
  ASSERT_LT(typed.size() + 3, 128u);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    Store store(typed);
    EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    store.put(round + 1, kThree[static_cast<std::size_t>(round)]);
    EXPECT_EQ(store.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
  }
  EXPECT_EQ(readBytes(dir.path() + "/" + name + ".Q"), "ABC\r\n" + kThree[1][0] + "\r\n" + z);
  EXPECT_EQ(readBytes(dir.path() + "/" + name + ".NO"), " 2\r\n" + z);
  EXPECT_EQ(test::snapshot(dir.path()).size(), kFamilySize);
  Store again(typed);
  again.load();
  EXPECT_EQ(again.get(2), kThree[1]);
}

TEST_F(LoadSaveTest, LoadReadsWhatASaveWrote) {
  writeFamily(familyOf(kThree));
  Store store(base());
  store.put(4, {"keep", "", "", "", "", "", ""});
  store.load();
  EXPECT_EQ(store.set.NO.bytes(), " 3");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(store.get(n), kThree[n - 1]) << n;
  EXPECT_EQ(store.get(4)[0], "keep");  // the tables are never emptied
  EXPECT_EQ(store.counter, 3.0f);
  EXPECT_EQ(readFamily(), familyOf(kThree));
  // Every file is closed again.
  EXPECT_EQ(test::errorOf([&] { store.files.isAtEnd(1); }), 57);
}

TEST_F(LoadSaveTest, NewBaseNameGivesEightMarkers) {
  Store store(base());
  store.put(1, {"keep", "", "", "", "", "", ""});
  store.load();
  Family markers;
  markers.fill(z);
  EXPECT_EQ(readFamily(), markers);
  EXPECT_EQ(store.set.NO.bytes(), "0");
  EXPECT_EQ(store.get(1)[0], "keep");
}

TEST_F(LoadSaveTest, SaveWritesUpToTheFirstEmptyQuestion) {
  struct Case {
    const char* what;
    std::vector<Question> inMemory;  // questions 1, 2, ...
    std::vector<Question> written;
  };
  std::vector<Question> full(300, Question{"q", "1", "2", "3", "4", "5", "a"});
  const std::vector<Case> cases = {
      {"no questions", {}, {}},
      {"three", kThree, kThree},
      {"an empty question text ends the set", {kThree[0], {"", "x"}, kThree[2]}, {kThree[0]}},
      {"all 300", full, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFamily(familyOf({}));
    Store store(base());
    for (std::size_t n = 0; n < c.inMemory.size(); ++n) store.put(static_cast<int>(n + 1), c.inMemory[n]);
    store.save();
    EXPECT_EQ(readFamily(), familyOf(c.written));
  }
  EXPECT_EQ(*readFamily()[kCount], " 300\r\n" + z);
}

TEST_F(LoadSaveTest, LoadedFixtures) {
  struct Case {
    const char* what;
    Family files;
    std::pair<int, int> failure;  // error, line
    std::string count;
    std::vector<Question> loaded;
    std::optional<Family> afterwards;  // when not the files as written
  };
  Family shortS3 = familyOf(kThree);
  shortS3[3] = sj("③c") + "\r\n" + sj("③z") + "\r\n" + z;  // one line short
  Family shorterS3 = familyOf(kThree);
  shorterS3[3] = sj("③c") + "\r\n" + z;  // two lines short
  Family extraA = familyOf(kThree);
  extraA[6] = "1\r\n5\r\n3\r\nextra\r\nmore\r\n" + z;
  Family emptyLine = familyOf(kThree);
  emptyLine[0] = "ABC\r\n\r\nQ3\r\n" + z;
  Family noMarkers = familyOf(kThree);
  for (auto& f : noMarkers) f->pop_back();
  Family emptyCount = familyOf(kThree);
  emptyCount[kCount] = "";
  Family missingS1 = familyOf({kThree[0]});
  missingS1[1].reset();
  Family missingS1Two = familyOf(kThree);
  missingS1Two[1].reset();
  Question q2Short = kThree[1];
  q2Short[3] = "";
  const std::vector<Case> cases = {
      {"a table file one line short", shortS3, {0, 0}, " 3",
       {kThree[0], kThree[1], {"Q3", "1", "2", "", "4", "5", "3"}}, {}},
      {"a table file two lines short", shorterS3, {54, 50}, " 3", {kThree[0]}, {}},
      {"extra lines in a table file", extraA, {0, 0}, " 3", kThree, {}},
      {"an empty line in .Q", emptyLine, {0, 0}, " 3",
       {kThree[0], {"", sj("①x"), sj("②y"), sj("③z"), "", sj("⑤w"), "5"}, kThree[2]}, {}},
      {"no end markers", noMarkers, {0, 0}, " 3", kThree, familyOf(kThree)},
      {"an empty count file", emptyCount, {0, 0}, "0", kThree, {}},
      {"one table file missing, one question", missingS1, {0, 0}, " 1",
       {{"ABC", "", sj("②b"), sj("③c"), sj("④d"), sj("⑤e"), "1"}}, {}},
      {"one table file missing, three questions", missingS1Two, {54, 48}, " 3", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFamily(c.files);
    Store store(base());
    EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), c.failure);
    if (c.failure.first == 0) {
      EXPECT_EQ(store.set.NO.bytes(), c.count);
      for (std::size_t n = 0; n < c.loaded.size(); ++n) EXPECT_EQ(store.get(static_cast<int>(n + 1)), c.loaded[n]) << n + 1;
    }
    store.files.closeAll();
    Family expected = c.afterwards ? *c.afterwards : c.files;
    for (auto& f : expected)
      if (!f) f = z;  // the open pass created it
      else if (f->empty()) f = z;
    EXPECT_EQ(readFamily(), expected);
  }
}

TEST_F(LoadSaveTest, ExtraLinesAndLinesAfterAnEmptyQuestionAreDroppedByTheNextSave) {
  Family files = familyOf(kThree);
  files[0] = "ABC\r\n\r\nQ3\r\n" + z;
  files[6] = "1\r\n5\r\n3\r\nextra\r\n" + z;
  writeFamily(files);
  Store store(base());
  store.load();
  store.save();
  EXPECT_EQ(readFamily(), familyOf({kThree[0]}));
}

TEST_F(LoadSaveTest, LoadFailures) {
  ::chmod(dir.path().c_str(), 0755);
  struct Case {
    const char* what;
    std::string base;
    std::function<void()> prepare;
    std::pair<int, int> failure;
    bool asNobody = false;
  };
  const std::string b = base();
  std::vector<Question> many(301, Question{"q", "1", "2", "3", "4", "5", "a"});
  const std::vector<Case> cases = {
      {"301 questions", b, [&] { writeFamily(familyOf(many)); }, {9, 47}},
      {"a read-only .S2 file", b,
       [&] {
         writeFamily(familyOf(kThree));
         for (std::size_t i = 0; i < kFamilySize; ++i)
           ::chmod((b + ext(i)).c_str(), i == 2 ? 0444 : 0666);
       },
       {75, 29}, true},
      {"a missing directory", dir.file("none/quiz"), [] {}, {55, 27}},
      {"a name with (", b + "(", [] {}, {5, 27}},
      {"a name with an option", b + "(12)", [] {}, {51, 27}},
      {"a name with ?", b + "?", [] {}, {55, 27}},
      {"a name with *", b + "*", [] {}, {55, 27}},
      {"a .Q name of 128 bytes", b + std::string(126 - b.size(), 'x'), [] {}, {55, 27}},
      {"a .S1 name of 128 bytes", b + std::string(125 - b.size(), 'x'), [] {}, {55, 28}},
      {"a line of 32768 bytes", b,
       [&] {
         Family f = familyOf(kThree);
         f[5] = std::string(32768, 'x') + "\r\n" + z;
         writeFamily(f);
       },
       {15, 52}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const Family before = readFamily();
    if (c.asNobody) {
      // The child reports the error number and line in its exit code.
      const int code = errorAsNobody([&] {
        Store store(c.base);
        auto [error, line] = store.attempt([](Store& s) { s.load(); });
        raiseError(error == c.failure.first && line == c.failure.second ? 1 : 2);
      });
      EXPECT_EQ(code, 1);
    } else {
      Store store(c.base);
      EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), c.failure);
    }
    // A family that existed keeps its bytes (it ended in markers already).
    EXPECT_EQ(readFamily(), before);
    for (std::size_t i = 0; i < kFamilySize; ++i) ::unlink((b + ext(i)).c_str());
  }
}

// A family name that is a symbolic link, or a second name of a file that
// is in the set already, is refused at its own open, before anything is
// written there: a load never appends to a file outside the set, never
// creates one where a link points, and never shows a set that its save
// could not write back. (A directory part that is a link is the user's own
// path: it is followed.)
TEST_F(LoadSaveTest, NamesThatAreLinksOrSecondNamesOfOneFileAreRefused) {
  const std::string b = base();
  TempDir elsewhere;
  const std::string outside = elsewhere.file("notes.txt");
  const std::string dangling = elsewhere.file("made-by-quorle");
  ASSERT_EQ(::mkdir(elsewhere.file("real").c_str(), 0777), 0);
  struct Case {
    const char* what;
    std::function<void()> prepare;  // after the set is written
    std::pair<int, int> failure;
    FailureCause cause;
    std::size_t subject;  // the family file the failure names
  };
  auto replaceWithLink = [&](std::size_t i, const std::string& target) {
    ::unlink(path(i).c_str());
    ASSERT_EQ(::symlink(target.c_str(), path(i).c_str()), 0);
  };
  auto replaceWithHardLink = [&](std::size_t i, std::size_t of) {
    ::unlink(path(i).c_str());
    ASSERT_EQ(::link(path(of).c_str(), path(i).c_str()), 0);
  };
  const std::vector<Case> cases = {
      {".S1 a link to a file outside the set", [&] { replaceWithLink(1, outside); }, {75, 28},
       FailureCause::SymbolicLink, 1},
      {".Q a link to nothing", [&] { replaceWithLink(0, dangling); }, {75, 27},
       FailureCause::SymbolicLink, 0},
      {".NO a link to nothing", [&] { replaceWithLink(kCount, dangling); }, {75, 34},
       FailureCause::SymbolicLink, kCount},
      {".A a link to a directory", [&] { replaceWithLink(6, elsewhere.file("real")); }, {75, 33},
       FailureCause::SymbolicLink, 6},
      {".S1 a second name of .Q", [&] { replaceWithHardLink(1, 0); }, {75, 28},
       FailureCause::SameFile, 1},
      {".NO a second name of .S3", [&] { replaceWithHardLink(kCount, 4); }, {75, 34},
       FailureCause::SameFile, kCount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(outside, "someone else's, no end marker");
    ::unlink(dangling.c_str());
    writeFamily(familyOf(kThree));
    c.prepare();
    const Family before = readFamily();
    {
      Store store(b);
      EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), c.failure);
      ASSERT_TRUE(store.failure);
      EXPECT_EQ(store.failure->cause, c.cause);
      EXPECT_EQ(store.failure->subject, path(c.subject));
    }
    // Nothing was written through a link, nor created where one points.
    EXPECT_EQ(readBytes(outside), "someone else's, no end marker");
    EXPECT_FALSE(readBytes(dangling));
    EXPECT_EQ(readFamily(), before);
    for (std::size_t i = 0; i < kFamilySize; ++i) ::unlink(path(i).c_str());
  }

  // Through a directory that is a link, the set loads and saves.
  const std::string linkedDir = dir.file("linked");
  ASSERT_EQ(::symlink(elsewhere.file("real").c_str(), linkedDir.c_str()), 0);
  {
    Store store(linkedDir + "/quiz");
    EXPECT_EQ(store.attempt([](Store& s) { s.load(); }), std::make_pair(0, 0));
    store.put(1, kThree[0]);
    EXPECT_EQ(store.attempt([](Store& s) { s.save(); }), std::make_pair(0, 0));
  }
  EXPECT_EQ(readBytes(elsewhere.file("real/quiz.Q")), "ABC\r\n" + z);
}

TEST_F(LoadSaveTest, ReportOfA301QuestionSet) {
  std::vector<Question> many(301, Question{"q", "1", "2", "3", "4", "5", "a"});
  writeFamily(familyOf(many));
  // The report needs a console.
  ConsoleRig rig;
  Store store(base(), realFileSystem(), &rig.run);
  rig.run.setFileCloser(&store.files);
  rig.window.wait(100).key('x');
  rig.run.run([&] { store.load(); });
  EXPECT_EQ(rig.run.errorNumber(), 9);
  EXPECT_EQ(rig.run.errorLine(), 47);
  EXPECT_EQ(screenRow(rig.console, 1), "QUORLE [47行]:エラー[9]") << screenDump(rig.console);
  EXPECT_EQ(readFamily(), familyOf(many));
}

// The report of a refused load or save names the file and says why: the
// message library is asked with the failure's cause and the name as typed,
// and the screen shows its answer under the report line.
TEST_F(LoadSaveTest, TheReportNamesTheFileAndSaysWhy) {
  MessageLibrary library{{QUORLE_TEST_MESSAGES_LIBRARY}};
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool save;  // the failing step is the save's (after a load)
    int error, line;
    FailureCause cause;
    std::size_t subject;
  };
  std::optional<Store> first;
  const std::vector<Case> cases = {
      {"the set open in another quorle", [&] { first.emplace(base()); first->load(); }, false,
       75, 27, FailureCause::SetOpenElsewhere, 0},
      {".S3 a symbolic link",
       [&] {
         ::unlink(path(4).c_str());
         ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), path(4).c_str()), 0);
       },
       false, 75, 31, FailureCause::SymbolicLink, 4},
      {".S1 a second name of .Q",
       [&] {
         ::unlink(path(1).c_str());
         ASSERT_EQ(::link(path(0).c_str(), path(1).c_str()), 0);
       },
       false, 75, 28, FailureCause::SameFile, 1},
      {"a name of 128 bytes", [] {}, false, 55, 27, FailureCause::NameTooLong, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFamily(familyOf(kThree));
    c.prepare();
    const std::string b = c.cause == FailureCause::NameTooLong
                              ? base() + std::string(126 - base().size(), 'x')
                              : base();
    ConsoleRig rig;
    rig.run.setMessages(&library);
    Store store(b, realFileSystem(), &rig.run);
    rig.run.setFileCloser(&store.files);
    rig.window.wait(100).key('x');
    rig.run.run([&] { store.load(); });
    EXPECT_EQ(rig.run.errorNumber(), c.error);
    EXPECT_EQ(rig.run.errorLine(), c.line);
    EXPECT_EQ(screenRow(rig.console, 1),
              "QUORLE [" + std::to_string(c.line) + "行]:エラー[" + std::to_string(c.error) + "]")
        << screenDump(rig.console);
    const std::string subject = b + ext(c.subject);
    const std::optional<std::string> message =
        library.lookupErrorMessage(c.error, c.cause, subject, 126);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find(subject.substr(0, 20)), std::string::npos) << u8(*message);
    EXPECT_EQ(screenRow(rig.console, 2) + screenRow(rig.console, 3), u8(*message))
        << screenDump(rig.console);
    first.reset();
    for (std::size_t i = 0; i < kFamilySize; ++i) ::unlink(path(i).c_str());
  }
}

// ---------------------------------------------------------------------------
// Files of any bytes at all

TEST_F(LoadSaveTest, AnyBytesLoadOrFailButChangeNothingButTheMarker) {
  std::mt19937 random(4);
  const std::string alphabet = std::string("\r\n\0\x1A", 4) + "a ,\"\x81\x40\x87\xFF";
  auto bytes = [&](std::size_t length) {
    std::string b;
    for (std::size_t i = 0; i < length; ++i) {
      const unsigned r = random();
      b.push_back(r % 4 ? alphabet[r / 4 % alphabet.size()] : static_cast<char>(r >> 8));
    }
    return b;
  };
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    Family family;
    for (auto& file : family) {
      switch (random() % 6) {
        case 0: break;  // missing
        case 1: file = ""; break;
        case 2: file = std::string(33000 + random() % 100, 'x'); break;  // one long line
        default: file = bytes(random() % 600); break;
      }
    }
    writeFamily(family);
    Store store(base());
    const auto [error, line] = store.attempt([](Store& s) { s.load(); });
    EXPECT_TRUE(error == 0 || error == 9 || error == 15 || error == 54 || error == 82) << error;
    store.files.closeAll();
    const Family after = readFamily();
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      const std::string old = family[i].value_or("");
      const bool marked = !old.empty() && old.back() == '\x1A';
      EXPECT_EQ(after[i], marked ? old : old + z) << ext(i);
    }
    if (error == 0) {
      for (int n = 1; n <= QuestionSet::kHighestIndex; ++n)
        for (const std::string& text : store.get(n))
          EXPECT_EQ(text.find_first_of(std::string("\r\0", 2)), std::string::npos);
    }
  }
}

TEST_F(LoadSaveTest, FilesPastFourGibibytes) {
  writeFamily(familyOf({kThree[0]}));
  const std::string s1 = base() + ".S1";
  writeBytes(s1, "big\r\n");
  const off_t size = (off_t{5} << 30) + 7;
  if (::truncate(s1.c_str(), size) != 0) GTEST_SKIP() << "no room for a sparse file";
  Store store(base());
  store.load();
  EXPECT_EQ(store.get(1)[1], "big");
  struct stat info;
  ASSERT_EQ(::stat(s1.c_str(), &info), 0);
  // The marker went to the end, not to the end modulo 4 GiB.
  EXPECT_EQ(info.st_size, size + 1);
  char last = 0;
  const int fd = ::open(s1.c_str(), O_RDONLY);
  ASSERT_EQ(::pread(fd, &last, 1, size), 1);
  ::close(fd);
  EXPECT_EQ(last, '\x1A');
}

// ---------------------------------------------------------------------------
// A save that fails keeps the old set

TEST_F(LoadSaveTest, SaveFailuresLeaveTheOldSet) {
  const std::string b = base();
  for (const FailedSave& c : failedSaves(b)) {
    SCOPED_TRACE(c.what);
    ::rmdir((b + ".A").c_str());
    writeFamily(familyOf(kThree));
    Store store(b);
    store.load();
    c.afterLoad();
    const auto before = snapshot(dir.path());
    store.put(2, kThree[0]);
    EXPECT_EQ(store.attempt([](Store& s) { s.save(); }), c.failure);
    EXPECT_EQ(store.progress.marks, progress(c.dots));
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A save never leaves a set that its own next load refuses: a file made
// read-only (to its owner) after the load is refused at its check step,
// before anything is replaced; any other permissions are kept as they are.
// Run as an unprivileged owner of the files (root may write any file).
TEST_F(LoadSaveTest, ASaveKeepsPermissionsButRefusesAFileThatItsNextLoadCouldNotOpen) {
  struct Case {
    const char* what;
    std::size_t file;
    mode_t mode;                  // given to it between the load and the save
    std::pair<int, int> failure;  // of the save
  };
  const std::vector<Case> cases = {
      {".S2 read-only", 2, 0444, {75, 101}},
      {".S2 read-only to its owner alone", 2, 0400, {75, 101}},
      {".Q read-only", 0, 0444, {75, 99}},
      {".NO read-only", kCount, 0444, {75, 105}},
      {".A readable by others", 6, 0604, {0, 0}},
      {".S1 writable by the group", 1, 0660, {0, 0}},
  };
  const bool root = ::geteuid() == 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFamily(familyOf(kThree));
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      ::chmod(path(i).c_str(), 0644);
      if (root) {
        ASSERT_EQ(::chown(path(i).c_str(), 65534, 65534), 0);
      }
    }
    if (root) {
      ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    }
    Family expected = familyOf(kThree);
    if (c.failure.first == 0) {
      std::vector<Question> edited = kThree;
      edited[1] = kThree[0];
      expected = familyOf(edited);
    }
    // The child tells in its exit code whether the save failed as expected
    // (number, line, cause, name) and the next load then passed.
    const int code = errorAsNobody([&] {
      Store store(base());
      store.load();
      ::chmod(path(c.file).c_str(), c.mode);
      store.put(2, kThree[0]);
      bool ok = store.attempt([](Store& s) { s.save(); }) == c.failure;
      if (c.failure.first != 0) {
        ok = ok && store.failure && store.failure->cause == FailureCause::ReadOnly &&
             store.failure->subject == path(c.file);
        ::chmod(path(c.file).c_str(), 0644);
      }
      ok = ok && store.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0);
      raiseError(ok ? 1 : 2);
    });
    EXPECT_EQ(code, 1);
    EXPECT_EQ(readFamily(), expected);
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      struct stat info;
      ASSERT_EQ(::stat(path(i).c_str(), &info), 0);
      const mode_t mode = i == c.file && c.failure.first == 0 ? c.mode : 0644;
      EXPECT_EQ(info.st_mode & 07777, mode) << ext(i);
    }
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
  }
}

// Whatever loads also saves, however few files the process may have open:
// a save needs no more descriptors than a load. Each limit is tried in a
// child of its own (the lowest that loads first, then upwards).
TEST_F(LoadSaveTest, WhateverLoadsUnderALimitOfOpenFilesAlsoSaves) {
  // The child's exit code: 40 passed, 41 failed (and 42 when the limit could
  // not be set); every step until the first failure. (Codes that nothing
  // else in the child, a sanitizer's runtime say, would exit with.)
  auto underLimit = [&](rlim_t limit, bool save) {
    writeFamily(familyOf(kThree));
    const pid_t child = ::fork();
    if (child == 0) {
      const struct rlimit l = {limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &l) != 0) ::_exit(42);
      Store store(base());
      bool ok = store.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0);
      if (ok && save) {
        store.put(4, kThree[0]);
        ok = store.attempt([](Store& s) { s.save(); }) == std::make_pair(0, 0) &&
             store.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0) &&
             store.attempt([](Store& s) { s.save(); }) == std::make_pair(0, 0);
      }
      ::_exit(ok ? 40 : 41);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  rlim_t lowest = 3;
  while (lowest < 64 && underLimit(lowest, false) != 40) ++lowest;
  ASSERT_LT(lowest, 64u) << "no limit lets the set load";
  for (rlim_t limit = lowest; limit < lowest + 12; ++limit) {
    EXPECT_EQ(underLimit(limit, true), 40) << "a limit of " << limit << " open files";
    std::vector<Question> four = kThree;
    four.push_back(kThree[0]);
    EXPECT_EQ(readFamily(), familyOf(four)) << limit;
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize) << limit;
  }
}

TEST_F(LoadSaveTest, SaveInAReadOnlyDirectoryKeepsTheOldSet) {
  writeFamily(familyOf(kThree));
  for (std::size_t i = 0; i < kFamilySize; ++i) ::chmod(path(i).c_str(), 0666);
  ::chmod(dir.path().c_str(), 0555);
  const auto before = snapshot(dir.path());
  const int code = errorAsNobody([&] {
    Store store(base());
    store.load();
    store.put(2, kThree[0]);
    const auto failure = store.attempt([](Store& s) { s.save(); });
    raiseError(failure == std::make_pair(75, 99) ? 1 : 2);
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(snapshot(dir.path()), before);
}

// A folder that can be written but not read (a drop box: its names cannot
// be listed, nor the folder opened): the set loads, saves and loads again,
// and the folder holds the eight files and nothing else. Run as the
// folder's unprivileged owner (root reads any folder).
TEST_F(LoadSaveTest, ASetInAFolderThatCannotBeReadSavesAndLoadsAgain) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as an unprivileged user";
  std::vector<Question> edited = kThree;
  edited[1] = kThree[0];
  edited.push_back(kThree[2]);
  for (const mode_t mode : {mode_t{0333}, mode_t{0311}}) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ::chmod(dir.path().c_str(), 0700);
    writeFamily(familyOf(kThree));
    for (std::size_t i = 0; i < kFamilySize; ++i)
      ASSERT_EQ(::chown(path(i).c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    ::chmod(dir.path().c_str(), mode);
    // The child's exit code: 1 when the load, the save and the next load
    // passed and the next load read the saved set.
    const int code = errorAsNobody([&] {
      bool ok = true;
      {
        Store store(base());
        ok = store.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0);
        store.put(2, kThree[0]);
        store.put(4, kThree[2]);
        ok = ok && store.attempt([](Store& s) { s.save(); }) == std::make_pair(0, 0) &&
             store.progress.marks == progress(17, true);
        // The reload of the same run, then the next run's load.
        ok = ok && store.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0);
      }
      Store next(base());
      ok = ok && next.attempt([](Store& s) { s.load(); }) == std::make_pair(0, 0);
      for (int n = 1; n <= 4; ++n)
        ok = ok && next.get(n) == edited[static_cast<std::size_t>(n - 1)];
      raiseError(ok ? 1 : 2);
    });
    EXPECT_EQ(code, 1);
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(readFamily(), familyOf(edited));
    EXPECT_EQ(snapshot(dir.path()).size(), kFamilySize);
  }
}

}  // namespace
}  // namespace quorle
