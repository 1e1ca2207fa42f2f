/*
 * Runs the stdin reader on a pipe in a death test child and judges it by what its callbacks print
 * to stderr. A detached thread writes the input and closes the pipe, the queue runs the submitted
 * blocks on the spot, and the process then has to exit with status 0 while its main thread only
 * sleeps.
 */
#include "helper/protocol/stdin_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tovrin {
namespace {

// Runs each block at once on the submitting thread: the order of submission shows.
class ImmediateQueue final : public platform::Queue {
 public:
  void async(platform::Task task) override { task(); }
  void sync(platform::Task task) override { task(); }
  // Drops the task, so an exit that relied on this queue's delay would never come.
  void after(double, platform::Task) override {}
  std::unique_ptr<platform::Timer> makeTimer(platform::Task) override { return nullptr; }
};

// The main thread never gets to end the process here, so the reader's own _exit after
// the grace period is what ends it.
TEST(StdinReaderDeathTest, DeliversInOrderThenEndsTheProcessItselfWhenMainDoesNot) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // "a\r\n" arrives as "a", the 70000 letters only as an overlong notice, and the empty and the
  // blank line not at all. "unfinished" has no newline and is not delivered. The pattern is
  // anchored at both ends, so extra output fails.
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) std::abort();
        std::string input = "a\r\n" + std::string(70000, 'x') + "\n\n  \nb\nunfinished";
        std::thread([&] {
          (void)!::write(fds[1], input.data(), input.size());
          close(fds[1]);
        }).detach();
        static ImmediateQueue queue;
        static bool insideAroundLines = false;
        startStdinReader(fds[0], queue,
                         {
                             .line =
                                 [](std::string_view line) {
                                   // A line handled outside aroundLines prints " outside", which
                                   // the expected text does not allow.
                                   std::fprintf(stderr, "line %.*s%s;",
                                                static_cast<int>(line.size()), line.data(),
                                                insideAroundLines ? "" : " outside");
                                 },
                             .overlong = [] { std::fprintf(stderr, "overlong;"); },
                             .endOfInput = [] { std::fprintf(stderr, "end of input;"); },
                             .aroundLines =
                                 [](const std::function<void()>& handleLines) {
                                   insideAroundLines = true;
                                   handleLines();
                                   insideAroundLines = false;
                                 },
                         });
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::abort();
      },
      ::testing::ExitedWithCode(0), "^line a;overlong;line b;end of input;$");
}

}  // namespace
}  // namespace tovrin
