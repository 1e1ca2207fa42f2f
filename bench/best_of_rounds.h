#pragma once
// Timing a piece of work: the best of several rounds, so a noisy machine's slow rounds
// do not count; or the median of single runs, for work that goes through other processes.

#include <algorithm>
#include <chrono>
#include <vector>

namespace tovrin::bench {

// Nanoseconds per call, best of seven rounds of `calls` calls.
template <typename Work>
double bestNs(int calls, Work&& work) {
  double best = 1e300;
  for (int round = 0; round < 7; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) work();
    std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count() / calls);
  }
  return best;
}

// Milliseconds per call, the median of `repetitions` single calls.
template <typename Work>
double medianMs(int repetitions, Work&& work) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace tovrin::bench
