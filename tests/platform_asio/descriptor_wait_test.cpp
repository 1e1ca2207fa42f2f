// The main loop's wait on a descriptor someone else owns, on a pipe and a loop of the
// test's own: one call per arm, none after the wait is gone, and the descriptor left open.

#include "helper/platform/shared/asio/descriptor_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <asio/io_context.hpp>

#include <memory>

namespace tovrin::platform {
namespace {

class DescriptorWaitTest : public ::testing::Test {
 protected:
  DescriptorWaitTest() { EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0); }
  ~DescriptorWaitTest() override {
    ::close(ends[0]);
    ::close(ends[1]);
  }
  void makeReadable() { ASSERT_EQ(::write(ends[1], "x", 1), 1); }
  void runReady() {
    loop.restart();
    loop.poll();
  }
  asio::io_context loop;
  int ends[2] = {-1, -1};
};

TEST_F(DescriptorWaitTest, EachArmBringsOneCallWhileTheDescriptorIsReadable) {
  int calls = 0;
  DescriptorWait wait(loop, ends[0], [&] { ++calls; });
  wait.arm();
  wait.arm();  // already armed: still one call
  runReady();
  EXPECT_EQ(calls, 0) << "nothing to read yet";
  makeReadable();
  runReady();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(wait.armed());
  runReady();
  EXPECT_EQ(calls, 1) << "no call without a new arm, though the byte is still unread";
  wait.arm();
  runReady();
  EXPECT_EQ(calls, 2);
}

// Two waits that turn ready in the same turn of the loop, each dropping the other when
// called: the loop has taken both readinesses before either call runs, yet only one runs.
TEST_F(DescriptorWaitTest, NoCallComesOnceTheWaitIsGoneAndTheDescriptorStaysOpen) {
  int other[2] = {-1, -1};
  ASSERT_EQ(::pipe2(other, O_CLOEXEC | O_NONBLOCK), 0);
  std::unique_ptr<DescriptorWait> first, second;
  int calls = 0;
  first = std::make_unique<DescriptorWait>(loop, ends[0], [&] {
    ++calls;
    second.reset();
  });
  second = std::make_unique<DescriptorWait>(loop, other[0], [&] {
    ++calls;
    first.reset();
  });
  first->arm();
  second->arm();
  makeReadable();
  ASSERT_EQ(::write(other[1], "y", 1), 1);
  runReady();
  runReady();
  EXPECT_EQ(calls, 1);
  char byte = 0;
  EXPECT_EQ(::read(ends[0], &byte, 1), 1) << "a wait closed its owner's descriptor";
  EXPECT_EQ(::read(other[0], &byte, 1), 1) << "a wait closed its owner's descriptor";
  ::close(other[0]);
  ::close(other[1]);
}

TEST_F(DescriptorWaitTest, TheCallMayDestroyTheWaitThatMadeIt) {
  std::unique_ptr<DescriptorWait> wait;
  int calls = 0;
  wait = std::make_unique<DescriptorWait>(loop, ends[0], [&] {
    ++calls;
    wait.reset();
  });
  wait->arm();
  makeReadable();
  runReady();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(wait, nullptr);
}

}  // namespace
}  // namespace tovrin::platform
