// Ping round trip and pipelined throughput of the helper against two floors: a minimal
// C child that answers every line with one write ("echo"), and a C child with the
// helper's hand-off and nothing else, a reader thread passing each read's lines to a
// main thread woken as an Asio main loop is ("hand-off"). Runs all three with every
// process on one CPU ("pinned") and free to spread ("unpinned"), in rounds that take
// the children in turn, and prints each figure with its ratios to both floors measured
// in the same run.
//
// Each timed round trip ends at the reply to its own ping, found by type and id; the
// lines the helper sends unasked are passed over (and counted), so a reply that was
// already waiting never ends a later round trip.
//
//   ping_roundtrip [round trips per round] [pipelined pings] [rounds] [helper]

#include "bench/reply_reader.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using tovrin::bench::ReplyReader;

// A child program and the type of its answer to a ping: the floors send the line back.
struct Program {
  const char* name;
  std::string path;
  std::string_view replyType;
  bool saysHello;
};

struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

// Wires two pipes to the new process's standard input and output. A failed exec exits with 127 and
// closes the output pipe, so the parent learns of it as "child output ended" at its next readLine.
Child spawn(const std::string& program) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    close(in[0]);
    // If the child kept this write end of its own input, it would never see end of input after
    // finish closes the parent's copy.
    close(in[1]);
    close(out[0]);
    close(out[1]);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  // With the parent's copy closed, read returns 0 once the child's side is gone, instead of
  // blocking forever.
  close(out[1]);
  child.in = in[1];
  child.out = out[0];
  return child;
}

void finish(Child& child) {
  // Closing the input comes before waitpid, because a child that reads until end of input would
  // otherwise never exit and the wait would hang.
  close(child.in);
  close(child.out);
  waitpid(child.pid, nullptr, 0);
}

// Loops because a pipe may take only part of the data, and retries when a signal interrupts the
// write.
void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write");
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// {"type":"ping","id":<id>} and a newline, written into `out`; its length.
std::size_t pingInto(char (&out)[64], long id) {
  constexpr std::string_view head = "{\"type\":\"ping\",\"id\":";
  char* at = std::copy(head.begin(), head.end(), out);
  at = std::to_chars(at, out + sizeof out - 2, id).ptr;
  *at++ = '}';
  *at++ = '\n';
  return static_cast<std::size_t>(at - out);
}

void awaitReply(ReplyReader& reader, const Program& program, long id) {
  if (!reader.awaitReply(program.replyType, id))
    throw std::runtime_error(std::string(program.name) + ": output ended before reply " +
                             std::to_string(id));
}

// Microseconds of each round trip, from the ping's write to its own reply.
void measureRoundTrips(Child& child, ReplyReader& reader, const Program& program, int count,
                       std::vector<double>& micros) {
  char line[64];
  for (long i = 0; i < 1000; ++i) {  // warm up
    writeAll(child.in, line, pingInto(line, i));
    awaitReply(reader, program, i);
  }
  for (long i = 1000; i < 1000 + count; ++i) {
    const std::size_t size = pingInto(line, i);
    auto start = Clock::now();
    writeAll(child.in, line, size);
    awaitReply(reader, program, i);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
}

// Lines per second from the first ping written to the reply to the last, every reply
// taken in order by its id.
double measurePipelined(Child& child, ReplyReader& reader, const Program& program, long firstId,
                        int count) {
  std::string all;
  char line[64];
  for (long i = 0; i < count; ++i) all.append(line, pingInto(line, firstId + i));
  auto start = Clock::now();
  std::thread writer([&] { writeAll(child.in, all.data(), all.size()); });
  for (long i = 0; i < count; ++i) awaitReply(reader, program, firstId + i);
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  return count / seconds;
}

struct Figures {
  std::vector<double> micros;  // every timed round trip of every round
  std::vector<double> linesPerSecond;
  long passedOver = 0;  // lines that were not the reply waited for
};

void measureOnce(const Program& program, int roundTrips, int pipelined, Figures& figures) {
  Child child = spawn(program.path);
  ReplyReader reader(child.out);
  if (program.saysHello && !reader.nextLine()) throw std::runtime_error("no hello");
  measureRoundTrips(child, reader, program, roundTrips, figures.micros);
  figures.linesPerSecond.push_back(
      measurePipelined(child, reader, program, 1000 + roundTrips, pipelined));
  figures.passedOver += reader.passedOver();
  finish(child);
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(static_cast<double>(values.size() - 1) * fraction)];
}

void setAffinity(const cpu_set_t& set) {
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("sched_setaffinity");
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  int roundTrips = argc > 1 ? std::atoi(argv[1]) : 20000;
  int pipelined = argc > 2 ? std::atoi(argv[2]) : 100000;
  int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const std::vector<Program> programs{
      {"echo", TOVRIN_ECHO_CHILD_PATH, "ping", false},
      {"hand-off", TOVRIN_HANDOFF_CHILD_PATH, "ping", false},
      {"helper", argc > 4 ? argv[4] : TOVRIN_HELPER_PATH, "pong", true},
  };

  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof all, &all) != 0) return 1;
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }

  std::printf("%d rounds of %d sequential pings and %d pipelined; %d CPUs available\n", rounds,
              roundTrips, pipelined, CPU_COUNT(&all));
  std::printf("%-9s %-9s %10s %7s %7s %10s %7s %7s %12s %7s %7s %7s\n", "placement", "child",
              "median us", "x echo", "x hoff", "p99 us", "x echo", "x hoff", "lines/s", "x echo",
              "x hoff", "passed");
  for (bool pinned : {true, false}) {
    // Children inherit the placement, every thread of the helper included.
    setAffinity(pinned ? one : all);
    std::vector<Figures> figures(programs.size());
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t i = 0; i < programs.size(); ++i)
        measureOnce(programs[i], roundTrips, pipelined, figures[i]);
    }
    struct Row {
      double median, p99, linesPerSecond;
    };
    std::vector<Row> rows;
    for (const Figures& f : figures)
      rows.push_back({percentile(f.micros, 0.5), percentile(f.micros, 0.99),
                      percentile(f.linesPerSecond, 0.5)});
    const Row& echo = rows[0];
    const Row& handoff = rows[1];
    for (std::size_t i = 0; i < programs.size(); ++i) {
      const Row& r = rows[i];
      std::printf("%-9s %-9s %10.2f %7.2f %7.2f %10.2f %7.2f %7.2f %12.0f %7.2f %7.2f %7ld\n",
                  pinned ? "pinned" : "unpinned", programs[i].name, r.median,
                  r.median / echo.median, r.median / handoff.median, r.p99, r.p99 / echo.p99,
                  r.p99 / handoff.p99, r.linesPerSecond, r.linesPerSecond / echo.linesPerSecond,
                  r.linesPerSecond / handoff.linesPerSecond, figures[i].passedOver);
    }
  }
  std::printf(
      "x echo, x hoff: ratios to the echo and hand-off floors; passed: lines that were\n"
      "not the reply waited for (the helper's unsolicited lines), over all rounds\n");
  setAffinity(all);
  return 0;
}
