// Loading and saving a full question set through the real code, beside a
// baseline in the same binary that does the same reads and writes with plain
// POSIX calls: the floor that the files' write-through rule sets (every line
// one write that reaches the file at once; files read in the store's chunks,
// kReadChunkBytes).
//
// The baseline, exactly:
//   load: for each of the eight files open (O_RDWR | O_CREAT), fstat, pread
//         of the last byte, a pwrite of the end marker only when it is not
//         there, close; then for each open (O_RDONLY) and fstat; the count
//         line and the questions read by the reading rules, byte by byte
//         out of chunks of kReadChunkBytes into strings (both kept from one
//         load to the next); the eight closed.
//   save: the eight files unlinked, created (O_CREAT | O_EXCL), one pwrite
//         per line, the end marker written, each file (flushed with fsync,
//         in a row, when flushing) closed; when flushing, the directory
//         opened, flushed and closed.
//   read: the floor of any load, the load's read pass alone: each of the
//         eight files opened for reading, fstat, its lines read as above
//         (one pread each), closed: 32 calls.
//         Paired with an editor's first load (a new QuestionFiles each
//         time: the set held, a record of a save cut short looked for, both
//         passes).
// In the paired runs the baseline saves under a name of its own, so that
// each save replaces its own files of the save before, as an editor's does.
//
// The set: 300 questions, each a question text, five choices that begin with
// the circled digits, and a one-digit answer, Japanese text with some ASCII;
// the question texts as long as the StringSpace allows (found by trying: the
// longest that still loads over a full set in memory, as the reload step
// does).
//
// The save of the store always flushes its files to disk before it renames
// them over the old ones. The benchmark runs it twice: as it is, and over a
// file system seam whose fsync (and sync_file_range) does nothing, so that
// what the flushing costs shows apart from the rest. The baseline has the
// same two forms.
//
// The files go to a fresh directory under $QUORLE_BENCH_DIR (default /tmp);
// at the end the program prints the ratios of the real code to the baseline.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_text.h"
#include "bench/editor_side.h"
#include "bench/in_turns.h"
#include "tests/support/temp_folder.h"
#include "console/console.h"
#include "dialogue/progress_line.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"
#include "runtime/failure.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/file_system.h"
#include "store/question_texts.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"

namespace {

constexpr int kQuestions = 300;
constexpr char kBaseName[] = "RIDDLES";
constexpr char kPlainBaseName[] = "PLAIN";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "store_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// ---------------------------------------------------------------------------
// The texts

// A text of about `length` bytes from Japanese and ASCII pieces, whole
// characters only.
std::string textOf(std::size_t length, int seed) {
  static const std::vector<std::string> pieces = {
      quorle::utf8ToCp932("なぞなぞ"), quorle::utf8ToCp932("パンはパンでも"),
      quorle::utf8ToCp932("食べられないパンは"), quorle::utf8ToCp932("なに？"), "ABC ",
      quorle::utf8ToCp932("上は大水、下は大火事。"), "(1)", quorle::utf8ToCp932("ｶﾀｶﾅ"),
      quorle::utf8ToCp932("これなあに"), "\"Q\", "};
  return quorle::bench::textFrom(pieces, length, seed);
}

struct SetShape {
  std::size_t question = 0;  // bytes of each question text
  std::size_t choice = 22;   // bytes of each choice, circled digit included
  std::size_t answer = 1;
  std::size_t bytes() const { return kQuestions * (question + 5 * choice + answer); }
};

// ---------------------------------------------------------------------------
// The real code

// The operating system's file system, except that fsync does nothing.
class NoSyncFileSystem final : public quorle::FileSystem {
 public:
  int open(const std::string& p, int f, mode_t m) override { return real().open(p, f, m); }
  int close(int fd) override { return real().close(fd); }
  ssize_t pread(int fd, void* b, std::size_t n, off_t o) override {
    return real().pread(fd, b, n, o);
  }
  ssize_t pwrite(int fd, const void* b, std::size_t n, off_t o) override {
    return real().pwrite(fd, b, n, o);
  }
  int fstat(int fd, struct stat* i) override { return real().fstat(fd, i); }
  int stat(const std::string& p, struct stat* i) override { return real().stat(p, i); }
  int lstat(const std::string& p, struct stat* i) override { return real().lstat(p, i); }
  int fsync(int) override { return 0; }
  int syncFileRange(int, off_t, off_t, unsigned int) override { return 0; }
  int syncfs(int) override { return 0; }
  int fcntl(int fd, int c, struct flock* l) override { return real().fcntl(fd, c, l); }
  int fchmod(int fd, mode_t m) override { return real().fchmod(fd, m); }
  int fchown(int fd, uid_t u, gid_t g) override { return real().fchown(fd, u, g); }
  int inodeFlags(int fd, int* f) override { return real().inodeFlags(fd, f); }
  int access(const std::string& p, int m) override { return real().access(p, m); }
  int rename(const std::string& a, const std::string& b) override { return real().rename(a, b); }
  int exchange(const std::string& a, const std::string& b) override {
    return real().exchange(a, b);
  }
  int link(const std::string& a, const std::string& b) override { return real().link(a, b); }
  int unlink(const std::string& p) override { return real().unlink(p); }
  std::optional<std::string> realpath(const std::string& p) override {
    return real().realpath(p);
  }
  std::optional<std::vector<std::string>> listDirectory(const std::string& p) override {
    return real().listDirectory(p);
  }
  uid_t effectiveUid() override { return real().effectiveUid(); }
  mode_t fileCreationMask() override { return real().fileCreationMask(); }
  std::string randomSuffix() override { return real().randomSuffix(); }
  void sleepMilliseconds(int ms) override { real().sleepMilliseconds(ms); }

 private:
  quorle::FileSystem& real() { return real_; }
  quorle::FileSystem& real_ = quorle::realFileSystem();
};

// The dialogue's side of a load or a save, with the question set the
// benchmarks type in.
struct Editor : quorle::bench::EditorSide {
  explicit Editor(quorle::FileSystem& fs) : EditorSide(kBaseName, fs) {}

  // As the dialogue comes to its first save: the set loaded (which creates
  // the files of a new name), then every question typed in.
  void prepare(const SetShape& shape) {
    load();
    fill(shape);
  }

  void fill(const SetShape& shape) {
    for (int n = 1; n <= kQuestions; ++n) {
      quorle::assignText(quorle::tableEntry(set.Q, n), textOf(shape.question, n));
      for (std::size_t c = 0; c < quorle::kChoices; ++c) {
        const std::string mark(quorle::kChoiceMarks[c]);
        quorle::StringTable& choice = set.*(quorle::kTableFiles[quorle::kFirstChoice + c]->table);
        quorle::assignText(quorle::tableEntry(choice, n),
                           mark + textOf(shape.choice - mark.size(), n + static_cast<int>(c)));
      }
      quorle::assignText(quorle::tableEntry(set.A, n), std::to_string(1 + n % 5));
    }
  }

};

// The longest question text with which a full set saves and loads again
// over itself, in whole double-byte steps.
SetShape largestShape() {
  NoSyncFileSystem fs;
  auto works = [&](std::size_t question) {
    SetShape shape;
    shape.question = question;
    try {
      Editor editor(fs);
      editor.prepare(shape);
      editor.save();
      editor.load();
      editor.load();
      return true;
    } catch (const quorle::Failure& f) {
      if (f.number != 82) {
        std::fprintf(stderr, "store_bench: error %d while sizing the set\n", f.number);
        std::exit(1);
      }
      return false;
    }
  };
  std::size_t low = 2, high = 400;  // low works, high does not
  if (!works(low)) die("not even the smallest set fits");
  while (high - low > 2) {
    const std::size_t mid = (low + high) / 4 * 2;
    (works(mid) ? low : high) = mid;
  }
  SetShape shape;
  shape.question = low;
  return shape;
}

// ---------------------------------------------------------------------------
// The baseline: the same reads and writes, plain POSIX

constexpr char kMarker = quorle::kEndMarker;

// The chunks are those of the store's reads (kReadChunkBytes).
constexpr off_t kChunk = static_cast<off_t>(quorle::kReadChunkBytes);

struct PlainFile {
  int fd = -1;
  off_t size = 0;
  off_t position = 0;
  char* chunk = nullptr;  // kReadChunkBytes, the set's, kept from one load to the next
  off_t chunkStart = 0;
  ssize_t chunkLength = 0;

  bool next(char& byte) {
    if (position >= size) return false;
    if (position < chunkStart || position >= chunkStart + chunkLength) {
      chunkLength = ::pread(fd, chunk,
                            static_cast<std::size_t>(std::min<off_t>(kChunk, size - position)),
                            position);
      if (chunkLength < 0) die("pread");
      chunkStart = position;
      if (chunkLength == 0) return false;
    }
    byte = chunk[position - chunkStart];
    return true;
  }
  // The reading rules: CR (with an LF after it) ends the line, 00 is
  // skipped, a 1A that is the last byte ends it.
  void readLine(std::string& line) {
    line.clear();
    char b;
    while (next(b)) {
      ++position;
      if (b == '\r') {
        char after;
        if (next(after) && after == '\n') ++position;
        return;
      }
      if (b == '\0') continue;
      if (b == kMarker && position == size) return;
      line.push_back(b);
    }
  }
  bool atEnd() const { return position + 1 >= size; }
};

// Where the files stand in the family: the count file, the question file,
// and the file of each table (in the order of the table files).
constexpr std::size_t kCountAt = quorle::familyIndex(quorle::kCountFile);
constexpr std::size_t kQuestionAt = quorle::familyIndex(quorle::kQuestionFile);
constexpr std::size_t fileOfTable(std::size_t t) {
  return quorle::familyIndex(*quorle::kTableFiles[t]);
}
// The question texts among the tables.
constexpr std::size_t kQuestionTable = [] {
  std::size_t t = 0;
  while (fileOfTable(t) != kQuestionAt) ++t;
  return t;
}();

struct PlainSet {
  std::array<std::string, quorle::kFamilySize> names;
  std::array<std::vector<std::string>, quorle::kTableCount> tables;
  std::string count;
  // The files' read buffers, made once.
  std::array<std::vector<char>, quorle::kFamilySize> chunks;

  PlainSet() {
    rename(kBaseName);
    for (auto& t : tables) t.resize(kQuestions + 1);
    for (auto& c : chunks) c.resize(quorle::kReadChunkBytes);
  }
  // The files it loads and saves from now on: base + extension.
  void rename(const std::string& base) {
    for (const quorle::FamilyFile& file : quorle::kFamily) {
      names[quorle::familyIndex(file)] = base + std::string(file.extension);
    }
  }

  void load() {
    // Open pass: create what is missing, one end marker at the end of each.
    for (const std::string& name : names) {
      const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) die("open " + name);
      struct stat info;
      if (::fstat(fd, &info) != 0) die("fstat");
      char last = 0;
      if (info.st_size > 0 && ::pread(fd, &last, 1, info.st_size - 1) != 1) die("pread");
      if (last != kMarker && ::pwrite(fd, &kMarker, 1, info.st_size) != 1) die("pwrite");
      ::close(fd);
    }
    readPass();
  }

  // The read pass alone, the floor of any load: each file opened for
  // reading, fstat, its lines read by the reading rules out of one pread,
  // closed: 32 calls.
  void readPass() {
    std::array<PlainFile, quorle::kFamilySize> files;
    for (std::size_t i = 0; i < files.size(); ++i) {
      files[i].chunk = chunks[i].data();
      files[i].fd = ::open(names[i].c_str(), O_RDONLY | O_CLOEXEC);
      if (files[i].fd < 0) die("open " + names[i]);
      struct stat info;
      if (::fstat(files[i].fd, &info) != 0) die("fstat");
      files[i].size = info.st_size;
    }
    if (files[kCountAt].atEnd()) {
      count.assign(1, '0');
    } else {
      files[kCountAt].readLine(count);
    }
    for (std::size_t n = 1; !files[kQuestionAt].atEnd() && n <= kQuestions; ++n) {
      for (std::size_t t = 0; t < tables.size(); ++t) files[fileOfTable(t)].readLine(tables[t][n]);
    }
    for (PlainFile& f : files) ::close(f.fd);
  }


  void save(bool sync) {
    for (const std::string& name : names) {
      if (::unlink(name.c_str()) != 0 && errno != ENOENT) die("unlink " + name);
    }
    std::array<int, quorle::kFamilySize> fds;
    std::array<off_t, quorle::kFamilySize> at{};
    for (std::size_t i = 0; i < fds.size(); ++i) {
      fds[i] = ::open(names[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fds[i] < 0) die("open " + names[i]);
    }
    std::string line;
    auto write = [&](std::size_t file, const std::string& text) {
      line.assign(text).append(quorle::kLineEnd);
      if (::pwrite(fds[file], line.data(), line.size(), at[file]) !=
          static_cast<ssize_t>(line.size()))
        die("pwrite");
      at[file] += static_cast<off_t>(line.size());
    };
    std::size_t n = 1;
    for (; n <= kQuestions && !tables[kQuestionTable][n].empty(); ++n) {
      for (std::size_t t = 0; t < tables.size(); ++t) write(fileOfTable(t), tables[t][n]);
    }
    std::string countText(1, ' ');
    countText += std::to_string(n - 1);
    write(kCountAt, countText);
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (::pwrite(fds[i], &kMarker, 1, at[i]) != 1) die("pwrite");
      if (sync && ::fsync(fds[i]) != 0) die("fsync");
      ::close(fds[i]);
    }
    if (sync) {
      const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (dir < 0 || ::fsync(dir) != 0) die("fsync of the directory");
      ::close(dir);
    }
  }
};

// ---------------------------------------------------------------------------
// The benchmarks

SetShape gShape;
NoSyncFileSystem gNoSync;

void counters(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * gShape.bytes()));
  state.counters["questions"] = kQuestions;
}

void loadQuorle(benchmark::State& state) {
  Editor editor(gNoSync);
  editor.prepare(gShape);
  editor.save();
  for (auto _ : state) editor.load();
  if (editor.set.NO.view() != " 300") die("the set did not load whole");
  counters(state);
}

void loadPlain(benchmark::State& state) {
  {
    Editor editor(gNoSync);
    editor.prepare(gShape);
    editor.save();
  }
  PlainSet plain;
  for (auto _ : state) plain.load();
  if (plain.count != " 300" || plain.tables[kQuestionTable][kQuestions].size() != gShape.question)
    die("the plain load read something else");
  counters(state);
}

void saveQuorle(benchmark::State& state, bool sync) {
  Editor editor(sync ? quorle::realFileSystem() : static_cast<quorle::FileSystem&>(gNoSync));
  editor.prepare(gShape);
  for (auto _ : state) editor.save();
  counters(state);
}

void savePlain(benchmark::State& state, bool sync) {
  PlainSet plain;
  {
    Editor editor(gNoSync);
    editor.prepare(gShape);
    editor.save();
  }
  plain.load();
  for (auto _ : state) plain.save(sync);
  counters(state);
}

// The real code and the baseline in turns (bench/in_turns.h): the medians
// of their times and their ratio are the counters.
struct PairTimes {
  double quorle = 0, posix = 0;  // seconds, medians
};
std::map<std::string, PairTimes> gPairs;

template <typename Quorle, typename Posix>
void paired(benchmark::State& state, const std::string& name, Quorle&& quorle, Posix&& posix) {
  const quorle::bench::TurnTimes times = quorle::bench::inTurns(state, quorle, posix);
  PairTimes t{times.first, times.second};
  gPairs[name] = t;
  state.counters["quorle_ms"] = t.quorle * 1e3;
  state.counters["posix_ms"] = t.posix * 1e3;
  state.counters["ratio"] = t.quorle / t.posix;
}

void pairLoad(benchmark::State& state) {
  Editor editor(gNoSync);
  editor.prepare(gShape);
  editor.save();
  PlainSet plain;
  paired(state, "load", [&] { editor.load(); }, [&] { plain.load(); });
}

// An editor's first load of its run (a new QuestionFiles, made outside the
// time, as every one of its loads after a save that left nothing behind is
// not) beside the plain read of the eight files.
void pairFirstLoad(benchmark::State& state) {
  {
    Editor editor(gNoSync);
    editor.prepare(gShape);
    editor.save();
  }
  PlainSet plain;
  using Clock = std::chrono::steady_clock;
  std::vector<double> first, floor;
  for (auto _ : state) {
    Editor editor(gNoSync);
    const auto t0 = Clock::now();
    editor.load();
    const auto t1 = Clock::now();
    plain.readPass();
    const auto t2 = Clock::now();
    first.push_back(std::chrono::duration<double>(t1 - t0).count());
    floor.push_back(std::chrono::duration<double>(t2 - t1).count());
    if (editor.set.NO.view() != " 300") die("the set did not load whole");
  }
  if (plain.count != " 300" || plain.tables[kQuestionTable][kQuestions].size() != gShape.question)
    die("the plain read read something else");
  PairTimes t{quorle::bench::median(std::move(first)), quorle::bench::median(std::move(floor))};
  gPairs["first load"] = t;
  state.counters["quorle_ms"] = t.quorle * 1e3;
  state.counters["read_ms"] = t.posix * 1e3;
  state.counters["ratio"] = t.quorle / t.posix;
}

void pairSave(benchmark::State& state, bool sync) {
  Editor editor(sync ? quorle::realFileSystem() : static_cast<quorle::FileSystem&>(gNoSync));
  editor.prepare(gShape);
  PlainSet plain;
  editor.save();
  plain.load();
  // Each saves over its own files of the save before, as an editor does:
  // the baseline's under a name of its own.
  plain.rename(kPlainBaseName);
  plain.save(sync);
  paired(state, sync ? "save with fsync" : "save without fsync", [&] { editor.save(); },
         [&] { plain.save(sync); });
}

// A run that failed (or was skipped) has no time to keep. Google Benchmark
// 1.8 put Run::skipped in the place of Run::error_occurred; Debian 12 has
// 1.7, Debian 13 1.9.
template <typename R>
bool runWithoutTime(const R& run) {
  if constexpr (requires(const R& r) { r.error_occurred; }) {
    return run.error_occurred;
  } else {
    return static_cast<int>(run.skipped) != 0;
  }
}

// Keeps each benchmark's real time per iteration, for the ratios at the
// end: the median of the repetitions when there are some, else the run's.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (runWithoutTime(run)) continue;
      const double seconds =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[name] = seconds;
      } else if (run.run_type == Run::RT_Iteration) {
        single[name] = seconds;
      }
    }
  }
  double time(const std::string& name) const {
    if (auto m = medians.find(name); m != medians.end()) return m->second;
    if (auto s = single.find(name); s != single.end()) return s->second;
    return 0;
  }

 private:
  std::map<std::string, double> medians, single;  // seconds
};

std::string fileSystemOf(const std::string& dir) {
  struct statfs info;
  if (::statfs(dir.c_str(), &info) != 0) return "?";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x794C7630: return "overlayfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    default: return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const char* base = std::getenv("QUORLE_BENCH_DIR");
  const quorle::test::TempDir folder(std::string(base && *base ? base : "/tmp") + "/quorle-bench-");
  const std::string& dir = folder.path();
  if (::chdir(dir.c_str()) != 0) die("chdir " + dir);

  gShape = largestShape();
  std::printf("set: %d questions, question text %zu bytes, choices %zu, answer %zu: %zu bytes "
              "of text; files in %s (%s)\n",
              kQuestions, gShape.question, gShape.choice, gShape.answer, gShape.bytes(),
              dir.c_str(), fileSystemOf(dir).c_str());

  benchmark::RegisterBenchmark("load/quorle", loadQuorle)->UseRealTime();
  benchmark::RegisterBenchmark("load/posix", loadPlain)->UseRealTime();
  benchmark::RegisterBenchmark("save/quorle/no-fsync", saveQuorle, false)->UseRealTime();
  benchmark::RegisterBenchmark("save/posix/no-fsync", savePlain, false)->UseRealTime();
  benchmark::RegisterBenchmark("save/quorle/fsync", saveQuorle, true)->UseRealTime();
  benchmark::RegisterBenchmark("save/posix/fsync", savePlain, true)->UseRealTime();

  benchmark::RegisterBenchmark("pair/load", pairLoad)->UseRealTime();
  benchmark::RegisterBenchmark("pair/first-load", pairFirstLoad)->UseRealTime();
  benchmark::RegisterBenchmark("pair/save/no-fsync", pairSave, false)->UseRealTime();
  benchmark::RegisterBenchmark("pair/save/fsync", pairSave, true)->UseRealTime();

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto ratio = [&](const char* what, const std::string& a, const std::string& b) {
    const double ta = reporter.time(a), tb = reporter.time(b);
    if (ta > 0 && tb > 0) {
      std::printf("%-34s %7.3f ms / %7.3f ms = %.2f\n", what, ta * 1e3, tb * 1e3, ta / tb);
    }
  };
  auto added = [&](const char* what, const std::string& a, const std::string& b) {
    const double ta = reporter.time(a), tb = reporter.time(b);
    if (ta > 0 && tb > 0) std::printf("%-34s %+7.3f ms per save\n", what, (ta - tb) * 1e3);
  };
  std::printf("\nquorle / plain POSIX, real time, the benchmarks above one after the other:\n");
  ratio("load", "load/quorle", "load/posix");
  ratio("save without fsync", "save/quorle/no-fsync", "save/posix/no-fsync");
  ratio("save with fsync", "save/quorle/fsync", "save/posix/fsync");
  added("fsync adds to the quorle save", "save/quorle/fsync", "save/quorle/no-fsync");
  added("fsync adds to the plain save", "save/posix/fsync", "save/posix/no-fsync");
  if (!gPairs.empty()) {
    std::printf("\nquorle / plain POSIX, in turns (medians):\n");
    for (const char* name : {"load", "first load", "save without fsync", "save with fsync"}) {
      if (auto p = gPairs.find(name); p != gPairs.end()) {
        std::printf("%-34s %7.3f ms / %7.3f ms = %.2f\n", name, p->second.quorle * 1e3,
                    p->second.posix * 1e3, p->second.quorle / p->second.posix);
      }
    }
    auto with = gPairs.find("save with fsync"), without = gPairs.find("save without fsync");
    if (with != gPairs.end() && without != gPairs.end()) {
      std::printf("%-34s %+7.3f ms per save\n", "fsync adds to the quorle save",
                  (with->second.quorle - without->second.quorle) * 1e3);
      std::printf("%-34s %+7.3f ms per save\n", "fsync adds to the plain save",
                  (with->second.posix - without->second.posix) * 1e3);
    }
  }

  return 0;
}
