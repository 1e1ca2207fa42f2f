#pragma once
// Timing a piece of work: the best of several rounds, so a noisy machine's slow rounds
// do not count.

#include <algorithm>
#include <chrono>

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

}  // namespace tovrin::bench
