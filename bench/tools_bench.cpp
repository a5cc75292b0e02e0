// The command-line tools over a full set: check, export (to memory, as the
// tool makes the document before it writes it) and import of a CSV, of an
// xlsx workbook and of Moodle XML of 300 questions with --replace (and the
// reading alone of the workbook and of the XML), beside the editor's own save of the same set.
//
// An import reads the set (to know it may be replaced and that nothing
// changed), reads and checks the CSV, replays the editor's first load over
// the files it would write, loads the set as the editor does and saves it
// as the editor does. The save is the same code as the editor's: what the
// import costs on top of it is the ratio printed at the end. Import and save
// run in turns, one of each per iteration, so that both meet the same state
// of a busy machine; both flush their files to disk (set QUORLE_BENCH_DIR to
// a tmpfs folder such as /dev/shm to leave the disk out).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bench/bench_text.h"
#include "bench/editor_side.h"
#include "tests/support/temp_folder.h"
#include "bench/in_turns.h"
#include "console/console.h"
#include "dialogue/progress_line.h"
#include "platform/scripted_window.h"
#include "runtime/encoding.h"
#include "runtime/run_state.h"
#include "runtime/string_table.h"
#include "runtime/string_value.h"
#include "store/family.h"
#include "store/load_save.h"
#include "store/question_file.h"
#include "store/question_set.h"
#include "tools/check.h"
#include "tools/exchange.h"
#include "tools/import_set.h"
#include "tools/set_files.h"
#include "tools/set_reading.h"

namespace {

constexpr int kQuestions = 300;
constexpr char kBase[] = "RIDDLES";
// The editor's set beside the imported one: an editor holds its set from its
// load to its end, and an import of that same set would be refused.
constexpr char kEditorBase[] = "EDITED";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "tools_bench: %s\n", what.c_str());
  std::exit(1);
}

// About `length` bytes of Japanese and ASCII, whole characters only.
std::string textOf(std::size_t length, int seed) {
  static const std::vector<std::string> pieces = {
      quorle::utf8ToCp932("なぞなぞ"), quorle::utf8ToCp932("パンはパンでも"), "ABC, ",
      quorle::utf8ToCp932("食べられないパンは"), quorle::utf8ToCp932("なに？"), "\"Q\": ",
      quorle::utf8ToCp932("上は大水、下は大火事。")};
  return quorle::bench::textFrom(pieces, length, seed);
}

// The set: question texts of 44 bytes, choices of 22 with their marks, a
// one-digit answer (as full a set as the string space takes with room to
// spare for the import's checks).
std::vector<quorle::tools::QuestionTexts> fullSet() {
  std::vector<quorle::tools::QuestionTexts> set(kQuestions);
  for (int n = 0; n < kQuestions; ++n) {
    set[n][0] = textOf(44, n);
    for (std::size_t c = 0; c < 5; ++c)
      set[n][1 + c] = quorle::tools::markedChoice(textOf(20, n + static_cast<int>(c)), c);
    set[n][6] = std::to_string(1 + n % 5);
  }
  return set;
}

const quorle::tools::SetName& setName() {
  static const quorle::tools::SetName name{kBase, kBase};
  return name;
}

void writeSet(const std::vector<quorle::tools::QuestionTexts>& set, const char* base = kBase) {
  const quorle::tools::FamilyBytes bytes = quorle::savedFamily(set);
  for (const quorle::FamilyFile& f : quorle::kFamily) {
    const std::string name = std::string(base) + std::string(f.extension);
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (!out) die("cannot write " + name);
    const std::string& b = *bytes[quorle::familyIndex(f)];
    std::fwrite(b.data(), 1, b.size(), out);
    std::fclose(out);
  }
}

std::string documentOf(const std::vector<quorle::tools::QuestionTexts>& set,
                       quorle::tools::Format format = quorle::tools::Format::Csv) {
  quorle::tools::ExportSettings settings;
  settings.format = format;
  const quorle::tools::ExportResult r = quorle::tools::exportQuestions(set, settings);
  if (!r.problems.empty()) die("the set does not export: " + r.problems.front());
  return r.document;
}

// The editor's side of a save: its set loaded, as the dialogue has it when
// it saves.
struct Editor : quorle::bench::EditorSide {
  Editor() : EditorSide(kEditorBase) { load(); }
};

void importOnce(const std::string& document,
                quorle::tools::Format format = quorle::tools::Format::Csv) {
  const quorle::tools::ImportOutcome r =
      quorle::tools::importSet(setName(), document, format,
                               quorle::tools::Encoding::Utf8, quorle::tools::ImportMode::Replace,
                               false);
  if (!r.written) die("the import was refused");
}

void check(benchmark::State& state) {
  writeSet(fullSet());
  for (auto _ : state) {
    const auto findings = quorle::tools::checkSet(setName());
    // The set is as large as the string space allows: nearly full, and
    // told so, but nothing else.
    for (const quorle::tools::Finding& f : findings)
      if (f.error || f.text.find("of the editor's text space") == std::string::npos)
        die("check found something in a sound set");
  }
}

void exportCsv(benchmark::State& state) {
  writeSet(fullSet());
  quorle::tools::ExportSettings settings;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto set = quorle::tools::readSetForShowing(setName());
    if (!set) die("the set does not load");
    bytes = quorle::tools::exportQuestions(set->questions, settings).document.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The import of the set exported in the format.
void importFormat(benchmark::State& state, quorle::tools::Format format) {
  const auto set = fullSet();
  writeSet(set);
  const std::string document = documentOf(set, format);
  for (auto _ : state) importOnce(document, format);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// The reading of a document alone (a workbook: unzip, XML, the rows; Moodle
// XML: the XML, the questions), without the checks and the save around it.
void readFormat(benchmark::State& state, quorle::tools::Format format) {
  const std::string document = documentOf(fullSet(), format);
  for (auto _ : state) {
    const auto read = quorle::tools::readDocument(format, document);
    if (read.records.size() != kQuestions) die("the document does not read back");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * document.size()));
}

// Inputs whose problems all lie in one long field or line, refused by the
// import's reading of them (importTexts), beside their floor: one plain pass
// over the same bytes that finds each line break (what any reading of them
// must at least do).
std::string csvOfOneLongField(std::int64_t breaks) {
  // One quoted field of that many line breaks (100,000: 200 KB).
  std::string field = "\"";
  for (std::int64_t n = 0; n < breaks; ++n) field += "x\n";
  field += "\"";
  return field + ",a,b,c,d,e,1\n";
}
std::string jsonOfOneLongString(std::int64_t breaks) {
  // A question text of that many "\n" escapes on one line.
  std::string text;
  for (std::int64_t n = 0; n < breaks; ++n) text += "\\n";
  return "{\"questions\": [{\"question\": \"" + text +
         "\", \"choices\": [\"a\", \"b\", \"c\", \"d\", \"e\"], \"answer\": \"1\"}]}\n";
}

// The same after 500,000 bytes of plain text in the same field or string:
// each place is as far from the field's and the line's start.
std::string csvOfBreaksAfterALongStart(std::int64_t breaks) {
  return "\"" + std::string(500000, 'a') + csvOfOneLongField(breaks).substr(1);
}
std::string jsonOfBreaksAfterALongStart(std::int64_t breaks) {
  std::string json = jsonOfOneLongString(breaks);
  json.insert(json.find("\\n"), std::string(500000, 'a'));
  return json;
}

void refuseInput(benchmark::State& state, std::string (*make)(std::int64_t),
                 quorle::tools::Format format) {
  const std::string input = make(state.range(0));
  for (auto _ : state) {
    const auto got = quorle::tools::importTexts(input, format, quorle::tools::Encoding::Utf8);
    if (got.problems.empty()) die("the input was not refused");
    benchmark::DoNotOptimize(got.problems.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void scanInput(benchmark::State& state, std::string (*make)(std::int64_t)) {
  const std::string input = make(state.range(0));
  for (auto _ : state) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < input.size(); ++i)
      breaks += input[i] == '\n' || (input[i] == '\\' && i + 1 < input.size() && input[i + 1] == 'n');
    benchmark::DoNotOptimize(breaks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

double gRatio = 0;

// Import and the editor's save in turns.
void importBesideSave(benchmark::State& state) {
  const auto set = fullSet();
  writeSet(set);
  writeSet(set, kEditorBase);
  const std::string csv = documentOf(set);
  Editor editor;
  if (editor.set.NO.view() != " 300") die("the editor did not load the whole set");
  const quorle::bench::TurnTimes times =
      quorle::bench::inTurns(state, [&] { importOnce(csv); }, [&] { editor.save(); });
  const double i = times.first, s = times.second;
  state.counters["import_ms"] = i * 1e3;
  state.counters["save_ms"] = s * 1e3;
  state.counters["ratio"] = i / s;
  gRatio = i / s;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const char* base = std::getenv("QUORLE_BENCH_DIR");
  const quorle::test::TempDir folder(std::string(base && *base ? base : "/tmp") +
                                     "/quorle-tools-bench-");
  const std::string& dir = folder.path();
  if (::chdir(dir.c_str()) != 0) die("no directory " + dir);

  benchmark::RegisterBenchmark("check/300", check)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("export/csv/300", exportCsv)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("import/csv/300", importFormat, quorle::tools::Format::Csv)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("import/xlsx/300", importFormat, quorle::tools::Format::Xlsx)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/xlsx/300", readFormat, quorle::tools::Format::Xlsx)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("import/moodle/300", importFormat, quorle::tools::Format::Moodle)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/moodle/300", readFormat, quorle::tools::Format::Moodle)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refuse/csv/one-field-of-line-breaks", refuseInput,
                               csvOfOneLongField, quorle::tools::Format::Csv)
      ->Arg(100000)
      ->Arg(400000)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("floor/csv/one-field-of-line-breaks", scanInput,
                               csvOfOneLongField)
      ->Arg(100000)
      ->Arg(400000)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("refuse/json/one-string-of-escapes", refuseInput,
                               jsonOfOneLongString, quorle::tools::Format::Json)
      ->Arg(100000)
      ->Arg(400000)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("floor/json/one-string-of-escapes", scanInput,
                               jsonOfOneLongString)
      ->Arg(100000)
      ->Arg(400000)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  for (const auto& [name, make, format] :
       {std::tuple{"csv/line-breaks-after-500000-bytes", &csvOfBreaksAfterALongStart,
                   quorle::tools::Format::Csv},
        std::tuple{"json/escapes-after-500000-bytes", &jsonOfBreaksAfterALongStart,
                   quorle::tools::Format::Json}}) {
    benchmark::RegisterBenchmark((std::string("refuse/") + name).c_str(), refuseInput, make, format)
        ->Arg(1000)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("floor/") + name).c_str(), scanInput, make)
        ->Arg(1000)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("import-beside-save/csv/300", importBesideSave)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gRatio > 0)
    std::printf("import of 300 questions from CSV / the editor's save of them: %.2f (medians)\n",
                gRatio);

  return 0;
}
