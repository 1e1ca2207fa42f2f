// The benchmarks' reply reader: a timed round trip must end at its own reply, whatever
// came before it on the pipe.

#include "bench/reply_reader.h"

#include "tests/support/helper_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <thread>

namespace {

using tovrin::bench::isReplyTo;
using tovrin::bench::ReplyReader;

class Pipe {
 public:
  Pipe() {
    if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~Pipe() {
    for (int fd : ends_) {
      if (fd >= 0) ::close(fd);
    }
  }
  int readEnd() const { return ends_[0]; }
  void write(std::string_view bytes) {
    ASSERT_EQ(::write(ends_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close() {
    ::close(ends_[1]);
    ends_[1] = -1;
  }

 private:
  int ends_[2];
};

TEST(ReplyReader, MatchesTypeAndTheWholeId) {
  struct Case {
    std::string_view line, type;
    std::int64_t id;
    bool reply;
  } cases[] = {
      {R"({"type":"pong","id":7})", "pong", 7, true},
      {R"({"type":"snapshot","id":7,"ts":1,"windows":[]})", "snapshot", 7, true},
      {R"({"type":"pong","id":-3})", "pong", -3, true},
      {R"({"type":"pong","id":70})", "pong", 7, false},  // a longer id
      {R"({"type":"pong","id":7})", "pong", 70, false},  // a shorter one
      {R"({"type":"ping","id":7})", "pong", 7, false},
      {R"({"type":"pongs","id":7})", "pong", 7, false},
      {R"({"type":"snapshot","id":null,"ts":1})", "snapshot", 0, false},
      {R"({"type":"frontmostFullscreen","value":false})", "frontmostFullscreen", 0, false},
      {R"({"type":"pong","id":7)", "pong", 7, false},  // cut short
  };
  for (const Case& c : cases) EXPECT_EQ(isReplyTo(c.line, c.type, c.id), c.reply) << c.line;
}

TEST(ReplyReader, PassesOverUnsolicitedLinesAndRepliesAlreadyWaiting) {
  Pipe pipe;
  ReplyReader reader(pipe.readEnd());
  // What the helper writes at start, then replies that arrive ahead of being awaited:
  // awaiting ping 3 must not end at the pong of ping 1 or 2, nor at an event.
  pipe.write(
      "{\"type\":\"frontmostFullscreen\",\"value\":false,\"bundleId\":null,\"displayIds\":[]}\n"
      "{\"type\":\"screenCapture\",\"active\":false}\n"
      "{\"type\":\"pong\",\"id\":1}\n{\"type\":\"pong\",\"id\":2}\n"
      "{\"type\":\"snapshot\",\"id\":null,\"ts\":1}\n"
      "{\"type\":\"pong\",\"id\":3}\n{\"type\":\"pong\",\"id\":4}\n{\"type\":\"pong\",\"id\":");
  auto third = reader.awaitReply("pong", 3, 5.0);
  ASSERT_TRUE(third);
  EXPECT_EQ(*third, R"({"type":"pong","id":3})");
  EXPECT_EQ(reader.passedOver(), 5);
  EXPECT_EQ(reader.linesWaiting(), 1u);  // pong 4 stays for its own wait
  // The reply split over two writes is put together.
  pipe.write("5}\n");
  auto fifth = reader.awaitReply("pong", 5, 5.0);
  ASSERT_TRUE(fifth);
  EXPECT_EQ(*fifth, R"({"type":"pong","id":5})");
  EXPECT_EQ(reader.passedOver(), 6);
}

TEST(ReplyReader, ALongLineGrowsTheBufferAndTheEndIsNoReply) {
  Pipe pipe;
  ReplyReader reader(pipe.readEnd());
  const std::string line =
      "{\"type\":\"snapshot\",\"id\":9,\"windows\":\"" + std::string(200000, 'w') + "\"}";
  // More than the pipe holds: written while the reader reads.
  std::thread writer([&] { pipe.write(line + "\n{\"type\":\"pong\",\"id\":8}\n"); });
  auto snapshot = reader.awaitReply("snapshot", 9, 5.0);
  writer.join();
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(*snapshot, line);
  EXPECT_FALSE(reader.awaitReply("pong", 9, 0.2)) << "nothing more came: the wait times out";
  pipe.close();
  EXPECT_FALSE(reader.awaitReply("pong", 10)) << "the output ended";
}

// The real helper writes lines of its own after hello: the first line after it is not
// the pong of the first ping, and the reader waits past them.
TEST(ReplyReader, FindsEachPongOfTheRealHelper) {
  tovrin::testing::HelperProcess helper(tovrin::testing::withoutDesktop());
  ReplyReader reader(helper.stdoutFd());
  auto hello = reader.nextLine(5.0);
  ASSERT_TRUE(hello);
  EXPECT_EQ(*hello, tovrin::testing::helloFor(helper.pid()));
  for (int id = 1; id <= 3; ++id) {
    helper.write(tovrin::testing::pingLine(id) + "\n");
    auto pong = reader.awaitReply("pong", id, 5.0);
    ASSERT_TRUE(pong) << id;
    EXPECT_EQ(*pong, tovrin::testing::pongLine(id));
  }
  EXPECT_GE(reader.passedOver(), 1) << "the start-up events came before the first pong";
}

}  // namespace
