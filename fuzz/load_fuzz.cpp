// The whole load over a family of arbitrary files: one fuzz input is split
// into the family's files (any of them may be missing), and the set is
// loaded twice, as the reload step does after a first load. There is no
// window and no console: the load needs neither.
//
// The load must do what a plain reading of the rules gives (family_oracle.h
// and the string space accounting below): the same count text and table
// entries, or the same failure (9 past 300 questions, 15 for a line too long,
// 54 for a table file that ran out, 82 when the texts do not fit the string
// space) under the same line number. Loaded texts hold no CR and no 00. The
// files afterwards are exactly what the open pass makes of them, whatever
// happened: the bytes as they were, with one end marker at the end.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/family_oracle.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_dir.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace {

using quorle::fuzz::OracleFile;
using quorle::kFamily;
using quorle::kFamilySize;
using quorle::kTableCount;
using quorle::kTableFiles;

// Where the count file and the question file stand in the family.
constexpr std::size_t kCount = quorle::familyIndex(quorle::kCountFile);
constexpr std::size_t kQuestions = quorle::familyIndex(quorle::kQuestionFile);

using FamilyBytes = std::array<std::string, kFamilySize>;

constexpr char kBase[] = "FZ";

// The string space as the values of a load use it: each value of n bytes
// takes n + 8; compaction when the tail has no room; an assignment charges
// the new copy before it lets go of the old value.
struct SpaceModel {
  static constexpr std::size_t kCapacity = quorle::StringSpace::kCapacity;
  std::size_t tail = 0, owned = 0;
  bool allocate(std::size_t n) {
    if (n == 0) return true;
    const std::size_t need = n + 8;
    if (kCapacity - tail < need) {
      tail = owned;
      if (kCapacity - tail < need) return false;
    }
    tail += need;
    owned += need;
    return true;
  }
  void release(std::size_t n) {
    if (n != 0) owned -= n + 8;
  }
};

// What the load gives.
struct Outcome {
  int error = 0;
  int line = 0;
  std::string count;
  // In the order of the table files; index n for question n.
  std::array<std::vector<std::string>, kTableCount> tables;
  Outcome() {
    for (auto& t : tables) t.assign(301, std::string());
  }
};

// The load, read plainly, over the files as the open pass leaves them,
// starting from the set and space a previous load left.
Outcome expectLoad(const FamilyBytes& files, Outcome state, SpaceModel& space) {
  std::array<std::optional<OracleFile>, kFamilySize> f;
  for (std::size_t i = 0; i < kFamilySize; ++i) f[i].emplace(files[i]);
  auto fail = [&](int error, int line) {
    state.error = error;
    state.line = line;
    return state;
  };
  // Reading a line into a target: the line is a value, the copy another.
  auto readInto = [&](OracleFile& file, std::string& target, int line) -> bool {
    int error = 0;
    const std::optional<std::string> text = file.readLine(error);
    if (!text) {
      state.error = error;
      state.line = line;
      return false;
    }
    if (!space.allocate(text->size()) || !space.allocate(text->size())) {
      state.error = 82;
      state.line = line;
      return false;
    }
    space.release(target.size());
    space.release(text->size());
    target = *text;
    return true;
  };

  if (f[kCount]->atEnd()) {
    if (!space.allocate(1)) return fail(82, quorle::kCountFile.load.endTest);
    space.release(state.count.size());
    state.count = "0";
  } else if (!readInto(*f[kCount], state.count, quorle::kCountFile.load.fill)) {
    return state;
  }
  for (int n = 1;; ++n) {
    if (f[kQuestions]->atEnd()) return state;
    // Question 301 fails at the first table entry it would go in.
    if (n > 300) return fail(9, kTableFiles[0]->load.fill);
    for (std::size_t t = 0; t < kTableCount; ++t) {
      const quorle::FamilyFile& file = *kTableFiles[t];
      if (!readInto(*f[quorle::familyIndex(file)], state.tables[t][n], file.load.fill)) return state;
    }
  }
}

struct Editor {
  quorle::RunState run;
  quorle::QuestionSet set;
  quorle::FamilyNames names = quorle::familyNames(quorle::fuzz::inFuzzDir(kBase));
  float loadCounter = 0;
  quorle::QuestionFiles files;
  quorle::StorageContext context{set, names, loadCounter, files, run};

  Editor() {
    for (quorle::StringTable* t : quorle::familyTables(set)) quorle::createTable(*t, 300);
  }

  Outcome load() {
    Outcome got;
    loadCounter = 0;
    try {
      quorle::loadQuestionSet(context);
    } catch (const quorle::Failure& f) {
      got.error = f.number;
      got.line = run.currentLine();
      files.closeAll();  // as the end of the program does
    }
    got.count = std::string(set.NO.view());
    auto tables = quorle::familyTables(set);
    for (std::size_t t = 0; t < kTableCount; ++t) {
      for (int n = 0; n <= 300; ++n) {
        got.tables[t][n] = std::string(quorle::tableEntry(*tables[t], n).view());
      }
    }
    return got;
  }
};

void compare(const Outcome& got, const Outcome& want, const std::string& about) {
  FUZZ_CHECK(got.error == want.error && got.line == want.line,
             about + ": failed with " + std::to_string(got.error) + " at " +
                 std::to_string(got.line) + ", expected " + std::to_string(want.error) + " at " +
                 std::to_string(want.line));
  FUZZ_CHECK(got.count == want.count, about + ": count text " + quorle::fuzz::hexBytes(got.count) +
                                          ", expected " + quorle::fuzz::hexBytes(want.count));
  for (std::size_t t = 0; t < kTableCount; ++t) {
    for (int n = 0; n <= 300; ++n) {
      const std::string& text = got.tables[t][n];
      FUZZ_CHECK(text.find('\r') == std::string::npos && text.find('\0') == std::string::npos,
                 about + ": a loaded text holds CR or 00");
      FUZZ_CHECK(text == want.tables[t][n],
                 about + ": table " + std::to_string(t) + " entry " + std::to_string(n) +
                     " holds " + quorle::fuzz::hexBytes(text) + ", expected " +
                     quorle::fuzz::hexBytes(want.tables[t][n]));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quorle::fuzz::enterFuzzDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  std::array<std::optional<std::string>, kFamilySize> given;
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    const bool present = in.ConsumeIntegralInRange(0, 7) != 0;  // mostly present
    std::string bytes = i + 1 == kFamilySize ? in.ConsumeRemainingBytesAsString()
                                             : in.ConsumeRandomLengthString(size);
    if (present) given[i] = std::move(bytes);
  }
  FamilyBytes names, opened;
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    names[i] = quorle::fuzz::inFuzzDir(kBase) + std::string(kFamily[i].extension);
    std::remove(names[i].c_str());
    if (given[i]) quorle::fuzz::writeFile(names[i], *given[i]);
    opened[i] = quorle::fuzz::afterOpenPass(given[i]);
  }
  std::string about = "family";
  for (std::size_t i = 0; i < kFamilySize; ++i) {
    about += " " + std::string(kFamily[i].extension) + "=" +
             (given[i] ? std::to_string(given[i]->size()) + "B" : "missing");
  }

  quorle::StringSpace::Scope space;
  SpaceModel model;
  for (const std::string& n : names) model.allocate(n.size());
  {
    Editor editor;
    Outcome first = editor.load();
    Outcome want = expectLoad(opened, Outcome(), model);
    compare(first, want, about + ", first load");
    for (std::size_t i = 0; i < kFamilySize; ++i) {
      FUZZ_CHECK(quorle::fuzz::readFile(names[i]) == opened[i],
                 about + ": " + names[i] + " is not as the open pass leaves it");
    }
    if (first.error == 0) {
      Outcome second = editor.load();
      Outcome want2 = expectLoad(opened, want, model);
      compare(second, want2, about + ", second load");
      for (std::size_t i = 0; i < kFamilySize; ++i) {
        FUZZ_CHECK(quorle::fuzz::readFile(names[i]) == opened[i],
                   about + ": " + names[i] + " changed in the second load");
      }
    }
  }
  return 0;
}
