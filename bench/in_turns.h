// Two pieces of work timed in turns, one of each per iteration, so that both
// meet the same state of a busy machine: for the benchmarks that compare the
// one with the other.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace quorle::bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// The medians of their times, in seconds.
struct TurnTimes {
  double first = 0, second = 0;
};

template <typename First, typename Second>
TurnTimes inTurns(benchmark::State& state, First&& first, Second&& second) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> a, b;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    first();
    const auto t1 = Clock::now();
    second();
    const auto t2 = Clock::now();
    a.push_back(std::chrono::duration<double>(t1 - t0).count());
    b.push_back(std::chrono::duration<double>(t2 - t1).count());
  }
  return {median(std::move(a)), median(std::move(b))};
}

}  // namespace quorle::bench
