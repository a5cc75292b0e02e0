// Text to number and number to text: the conversions behind the count
// text, the question number typed at the prompt and every printed number.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "runtime/number_text.h"

namespace {

using quorle::formatNumber;
using quorle::textToNumber;

// What the editor meets: the stored count (a blank and digits), typed
// question numbers, and the other forms a user may type.
constexpr std::array<std::string_view, 8> kTexts = {
    " 300",          // a count text as a save writes it
    "12",            // a typed question number
    "  999  ",       // the end code with blanks around it
    "2.5",           // a fraction, single precision
    "3.14159265",    // 9 significant digits: double precision
    "1.5E3",         // exponent, single
    "&H1F",          // hexadecimal
    "12abc",         // a number followed by other bytes
};

void BM_TextToNumber(benchmark::State& state) {
  const std::string_view text = kTexts[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(text));
  for (auto _ : state) {
    std::string_view t = text;
    benchmark::DoNotOptimize(t);
    benchmark::DoNotOptimize(textToNumber(t));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToNumber)->DenseRange(0, kTexts.size() - 1);

struct FormatCase {
  const char* label;
  long double value;
};
constexpr std::array<FormatCase, 7> kValues = {{
    {"0", 0.0L},
    {"5", 5.0L},
    {"300", 300.0L},
    {"-2", -2.0L},
    {"2.5", 2.5L},
    {"1234567", 1234567.0L},
    {"0.0000015f", static_cast<long double>(0.0000015f)},
}};

void formatBench(benchmark::State& state, int digits) {
  const FormatCase& c = kValues[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(c.label);
  for (auto _ : state) {
    long double v = c.value;
    benchmark::DoNotOptimize(v);
    benchmark::DoNotOptimize(formatNumber(v, digits));
  }
  state.SetItemsProcessed(state.iterations());
}
void BM_FormatNumber6(benchmark::State& state) { formatBench(state, 6); }
void BM_FormatNumber15(benchmark::State& state) { formatBench(state, 15); }
BENCHMARK(BM_FormatNumber6)->DenseRange(0, kValues.size() - 1);
BENCHMARK(BM_FormatNumber15)->DenseRange(0, kValues.size() - 1);

// The count text a save stores, for every count it can store.
void BM_NumberToTextCounts(benchmark::State& state) {
  for (auto _ : state) {
    for (int n = 0; n <= 300; ++n) benchmark::DoNotOptimize(quorle::numberToText(n));
  }
  state.SetItemsProcessed(state.iterations() * 301);
}
BENCHMARK(BM_NumberToTextCounts);

}  // namespace

BENCHMARK_MAIN();
