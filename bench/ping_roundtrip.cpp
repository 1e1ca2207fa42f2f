// Ping round trip and pipelined throughput of the helper, each against a floor: a
// minimal C child that answers every line with one write. Runs both with every
// process on one CPU ("pinned") and free to spread ("unpinned"), and prints each
// figure with its ratio to the floor measured in the same run.
//
//   ping_roundtrip [helper] [echo child] [round trips] [pipelined pings]

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The parent's side of one spawned process. `held` carries bytes read past a newline from one
// readLine call to the next, and measurePipelined counts what is left there before it reads more.
struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
  std::string held;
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

// Reads one line; what follows it stays in `held`.
std::string readLine(Child& child) {
  while (true) {
    std::size_t newline = child.held.find('\n');
    if (newline != std::string::npos) {
      std::string line = child.held.substr(0, newline);
      child.held.erase(0, newline + 1);
      return line;
    }
    char chunk[4096];
    ssize_t n = read(child.out, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("child output ended");
    child.held.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string ping(long id) {
  return "{\"type\":\"ping\",\"id\":" + std::to_string(id) + "}\n";
}

struct RoundTrips {
  double medianUs;
  double p99Us;
};

// Keeps one ping outstanding at a time, so each sample is a full write, answer and read. Samples
// are sorted and picked by index: with 20000 of them the median is element 10000 and the 99th
// percentile element 19800.
RoundTrips measureRoundTrips(Child& child, int count) {
  for (int i = 0; i < 1000; ++i) {  // warm up
    std::string line = ping(i);
    writeAll(child.in, line.data(), line.size());
    readLine(child);
  }
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::string line = ping(i);
    auto start = Clock::now();
    writeAll(child.in, line.data(), line.size());
    readLine(child);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  return {micros[micros.size() / 2], micros[micros.size() * 99 / 100]};
}

// Lines per second from the first byte written to the last answer read.
double measurePipelined(Child& child, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += ping(i);
  auto start = Clock::now();
  // Writing needs its own thread. 100000 pings come to about 2.7 MB, far more than a pipe holds;
  // if nobody read the answers meanwhile, the child would block on its output, stop reading, and
  // both sides would wait forever.
  std::thread writer([&] { writeAll(child.in, all.data(), all.size()); });
  // Only newlines are counted, so an answer split across reads, or begun in `held`, counts once,
  // when its newline arrives.
  long lines = static_cast<long>(std::count(child.held.begin(), child.held.end(), '\n'));
  child.held.clear();
  std::vector<char> chunk(1 << 16);
  while (lines < count) {
    ssize_t n = read(child.out, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("child output ended");
    lines += std::count(chunk.data(), chunk.data() + n, '\n');
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  writer.join();
  return count / seconds;
}

struct Figures {
  RoundTrips roundTrips;
  double linesPerSecond;
};

Figures measure(const std::string& program, bool saysHello, int roundTrips, int pipelined) {
  Child child = spawn(program);
  // The greeting must be consumed first, or every readLine would return the line before the one
  // its ping caused.
  if (saysHello) readLine(child);
  // Braced initialisers run left to right, so the round trips finish before the pipelined run uses
  // the same child.
  Figures figures{measureRoundTrips(child, roundTrips), measurePipelined(child, pipelined)};
  finish(child);
  return figures;
}

void setAffinity(const cpu_set_t& set) {
  if (sched_setaffinity(0, sizeof set, &set) != 0) throw std::runtime_error("sched_setaffinity");
}

}  // namespace

int main(int argc, char** argv) {
  // A write to a child that has exited then fails with EPIPE and reaches writeAll's throw, instead
  // of killing the benchmark.
  std::signal(SIGPIPE, SIG_IGN);
  std::string helper = argc > 1 ? argv[1] : TOVRIN_HELPER_PATH;
  std::string echo = argc > 2 ? argv[2] : TOVRIN_ECHO_CHILD_PATH;
  int roundTrips = argc > 3 ? std::atoi(argv[3]) : 20000;
  int pipelined = argc > 4 ? std::atoi(argv[4]) : 100000;

  cpu_set_t all;
  CPU_ZERO(&all);
  if (sched_getaffinity(0, sizeof all, &all) != 0) return 1;
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first CPU this process may use, which need not be 0: if only 2 to 5 are allowed, it
  // picks 2.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }

  std::printf("%d sequential pings, %d pipelined; %d CPUs available\n", roundTrips, pipelined,
              CPU_COUNT(&all));
  std::printf("%-9s %-7s %12s %9s %12s %9s %14s %9s\n", "placement", "child", "median us",
              "x floor", "p99 us", "x floor", "lines/s", "x floor");
  for (bool pinned : {true, false}) {
    // Children inherit the placement, every thread of the helper included.
    setAffinity(pinned ? one : all);
    Figures floor = measure(echo, false, roundTrips, pipelined);
    Figures ours = measure(helper, true, roundTrips, pipelined);
    const char* placement = pinned ? "pinned" : "unpinned";
    // The echo rows show 1.00 by construction. Above 1 means slower in the time columns but faster
    // in lines/s: 20 us against 10 prints 2.00, 50000 lines/s against 100000 prints 0.50.
    for (const auto& [name, f] : {std::pair{"echo", floor}, std::pair{"helper", ours}}) {
      std::printf("%-9s %-7s %12.2f %9.2f %12.2f %9.2f %14.0f %9.2f\n", placement, name,
                  f.roundTrips.medianUs, f.roundTrips.medianUs / floor.roundTrips.medianUs,
                  f.roundTrips.p99Us, f.roundTrips.p99Us / floor.roundTrips.p99Us, f.linesPerSecond,
                  f.linesPerSecond / floor.linesPerSecond);
    }
  }
  setAffinity(all);
  return 0;
}
