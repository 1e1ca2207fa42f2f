// A backend's own deadline on a loop of the test's own: one call per start, a new start
// replacing the pending one, and nothing once cancelled or destroyed.

#include "helper/platform/shared/asio/loop_timer.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <vector>

namespace tovrin::platform {
namespace {

using namespace std::chrono_literals;

TEST(LoopTimer, EachStartBringsOneCallAndANewStartReplacesThePendingOne) {
  asio::io_context loop;
  std::vector<int> calls;
  LoopTimer timer(loop);
  timer.startAfter(1ms, [&] { calls.push_back(1); });
  timer.startAfter(2ms, [&] { calls.push_back(2); });  // replaces the first
  loop.run_for(50ms);
  EXPECT_EQ(calls, std::vector<int>{2});
  timer.startAt(std::chrono::steady_clock::now(), [&] { calls.push_back(3); });
  loop.restart();
  loop.run_for(50ms);
  EXPECT_EQ(calls, (std::vector<int>{2, 3}));
}

TEST(LoopTimer, NoCallComesOnceCancelledOrDestroyed) {
  asio::io_context loop;
  int calls = 0;
  LoopTimer cancelled(loop);
  cancelled.startAfter(1ms, [&] { ++calls; });
  cancelled.cancel();
  auto destroyed = std::make_unique<LoopTimer>(loop);
  destroyed->startAfter(1ms, [&] { ++calls; });
  destroyed.reset();
  loop.run_for(50ms);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tovrin::platform
