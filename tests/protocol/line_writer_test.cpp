#include "helper/protocol/line_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>
#include <nlohmann/json.hpp>
#include <thread>

namespace tovrin {
namespace {

// A value of -1 marks an end that the test has closed itself. The destructor skips it, since
// closing the old number again could hit a descriptor opened in the meantime.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

// Returns only when every write end is closed or a read fails, so another thread has to close the
// write end while this one reads.
std::string readAll(int fd) {
  std::string all;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) all.append(chunk, static_cast<std::size_t>(n));
  return all;
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // After the loop start is just past the last newline. For "a\nb" it is 2 while the size is 3, so
  // the cut-off "b" is reported.
  EXPECT_EQ(start, text.size()) << "output ends inside a line";
  return lines;
}

TEST(LineWriter, LinesFromTwoThreadsNeverInterleave) {
  Pipe pipe;
  std::string all;
  std::thread reader([&] { all = readAll(pipe.read); });
  {
    LineWriter writer(pipe.write);
    // Long enough that one line takes several pipe writes when the pipe is busy.
    const std::string padding(5000, 'p');
    // Thread b sends its lines in pieces, as pushed snapshots go out.
    auto send = [&](char thread) {
      for (int i = 0; i < 10000; ++i) {
        const std::string head =
            std::string("{\"t\":\"") + thread + "\",\"i\":" + std::to_string(i);
        const std::string tail = i % 100 == 0 ? ",\"pad\":\"" + padding + "\"}" : "}";
        if (thread == 'a') {
          writer.send(head + tail);
        } else {
          writer.sendPieces({head, "", tail});
        }
      }
    };
    std::thread a(send, 'a');
    std::thread b(send, 'b');
    a.join();
    b.join();
  }
  close(pipe.write);
  pipe.write = -1;
  reader.join();

  std::vector<std::string> lines = splitLines(all);
  ASSERT_EQ(lines.size(), 20000u);
  int next[2] = {0, 0};
  for (const std::string& line : lines) {
    auto value = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(value.is_object()) << line.substr(0, 80);
    int thread = value["t"] == "a" ? 0 : 1;
    EXPECT_EQ(value["i"], next[thread]++);  // each thread's lines in the order it sent them
  }
}

TEST(LineWriter, ANonBlockingFullPipeLosesNothing) {
  Pipe pipe;
  fcntl(pipe.write, F_SETPIPE_SZ, 4096);
  fcntl(pipe.write, F_SETFL, O_NONBLOCK);
  const std::string big(100000, 'b');  // larger than the pipe: partial writes and EAGAIN
  std::thread writerThread([&] {
    LineWriter writer(pipe.write);
    writer.send(big);
    writer.sendPieces({big.substr(0, 10), big.substr(10)});  // partial writes inside pieces
    // More pieces than one writev takes here: still one line.
    writer.sendPieces({big.substr(0, 1), "", "", "", "", "", "", "", "", big.substr(1)});
    writer.send("end");
  });
  std::string all;
  char chunk[1024];
  while (all.size() < 3 * (big.size() + 1) + 4) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow host
    ssize_t n = ::read(pipe.read, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    all.append(chunk, static_cast<std::size_t>(n));
  }
  writerThread.join();
  EXPECT_EQ(all, big + "\n" + big + "\n" + big + "\nend\n");
}

TEST(LineWriterDeathTest, ALostReaderEndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // With SIGPIPE ignored the write fails instead of killing the child, so status 0 can only come
  // from inside send. If send returned, both the abort and the text on stderr would fail the test.
  EXPECT_EXIT(
      {
        Pipe pipe;
        signal(SIGPIPE, SIG_IGN);
        close(pipe.read);
        pipe.read = -1;
        LineWriter writer(pipe.write);
        writer.send("{\"type\":\"pong\",\"id\":1}");
        std::fprintf(stderr, "send returned");
        std::abort();
      },
      ::testing::ExitedWithCode(0), "^$");
}

// What the pipe holds right now, without waiting.
std::string available(int fd) {
  std::string all;
  char chunk[65536];
  pollfd entry{fd, POLLIN, 0};
  // A closed write end also makes poll return at once, so the break on an empty read is what stops
  // the loop then.
  while (poll(&entry, 1, 0) > 0) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    all.append(chunk, static_cast<std::size_t>(n));
  }
  return all;
}

TEST(LineWriterHold, HeldLinesLeaveTogetherAndOtherThreadsAreNotHeld) {
  Pipe pipe;
  LineWriter writer(pipe.write);
  {
    LineWriter::Hold hold(writer);
    writer.send("{\"n\":1}");
    {
      LineWriter::Hold inner(writer);  // changes nothing
      writer.send("{\"n\":2}");
    }
    std::thread([&] { writer.send("{\"other\":true}"); }).join();
    EXPECT_EQ(available(pipe.read), "{\"other\":true}\n");
    writer.sendPieces({"{\"n\":", "3}"});
    flushHeldLines();
    EXPECT_EQ(available(pipe.read), "{\"n\":1}\n{\"n\":2}\n{\"n\":3}\n");
    writer.send("{\"n\":4}");
    EXPECT_EQ(available(pipe.read), "");
  }
  EXPECT_EQ(available(pipe.read), "{\"n\":4}\n");
  writer.send("{\"n\":5}");  // no hold: at once
  EXPECT_EQ(available(pipe.read), "{\"n\":5}\n");
}

TEST(LineWriterHold, LinesLeaveOnceTheyReachTheLimit) {
  Pipe pipe;
  // The same thread sends and then reads, so the whole batch has to fit into the pipe.
  fcntl(pipe.write, F_SETPIPE_SZ, 1 << 20);
  LineWriter writer(pipe.write);
  LineWriter::Hold hold(writer);
  const std::string line(1000, 'x');
  std::size_t sent = 0;
  // Stops while one more line would reach the limit. With a limit of 5000, 1001 bytes a line would
  // stop at 4004, and the next send would make 5005.
  while (sent + line.size() + 1 < LineWriter::heldBytesLimit) {
    writer.send(line);
    sent += line.size() + 1;
  }
  EXPECT_EQ(available(pipe.read), "");
  writer.send(line);
  EXPECT_EQ(available(pipe.read).size(), sent + line.size() + 1);
}

TEST(LineWriterHoldDeathTest, HeldLinesLeaveAtANormalExit) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child must share the file
  char path[] = "/tmp/tovrin-held-XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  // std::exit does not destroy local objects, so the destructor of hold never runs here and the
  // line has to leave by another way.
  EXPECT_EXIT(
      {
        LineWriter writer(file);
        LineWriter::Hold hold(writer);  // as a command line that ends the process
        writer.send("{\"type\":\"pong\",\"id\":1}");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // Opened afresh to read from the start; the offset of file is shared with the child and has
  // moved with its write.
  EXPECT_EQ(readAll(open(path, O_RDONLY)), "{\"type\":\"pong\",\"id\":1}\n");
  close(file);
  unlink(path);
}

TEST(ErrorLine, IdOrNullAndAnEscapedMessage) {
  EXPECT_EQ(errorLine(7, "window list unavailable"),
            R"({"type":"error","id":7,"message":"window list unavailable"})");
  EXPECT_EQ(errorLine(std::nullopt, "malformed command: not a JSON object"),
            R"({"type":"error","id":null,"message":"malformed command: not a JSON object"})");
  EXPECT_EQ(errorLine(-1, "unknown command type \"a\\b\""),
            R"({"type":"error","id":-1,"message":"unknown command type \"a\\b\""})");
}

}  // namespace
}  // namespace tovrin
