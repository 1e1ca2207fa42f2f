#include "tests/support/helper_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tovrin::testing {
namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

HelperProcess::HelperProcess(HelperOptions options) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> argvText{options.program};
  argvText.insert(argvText.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) envText.emplace_back(*e);
  envText.insert(envText.end(), options.environment.begin(), options.environment.end());
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  stderr_ = err[0];
}

HelperProcess::~HelperProcess() {
  if (!exited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {stdin_, stdout_, stderr_}) {
    if (fd >= 0) close(fd);
  }
}

void HelperProcess::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(stdin_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to helper failed");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void HelperProcess::closeStdin() {
  if (stdin_ >= 0) close(stdin_);
  stdin_ = -1;
}

void HelperProcess::closeStdout() {
  if (stdout_ >= 0) close(stdout_);
  stdout_ = -1;
}

// Reads what is available into the buffer; false on EOF or timeout with nothing read.
bool HelperProcess::fill(double timeoutSeconds) {
  pollfd entry{stdout_, POLLIN, 0};
  int ready = poll(&entry, 1, static_cast<int>(timeoutSeconds * 1000));
  if (ready <= 0) return false;
  char chunk[65536];
  ssize_t n = read(stdout_, chunk, sizeof chunk);
  if (n <= 0) return false;
  buffered_.append(chunk, static_cast<std::size_t>(n));
  return true;
}

std::optional<std::string> HelperProcess::readLine(double timeoutSeconds) {
  auto deadline = deadlineAfter(timeoutSeconds);
  while (true) {
    auto newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    if (!fill(remainingMs(deadline) / 1000.0)) return std::nullopt;
  }
}

std::vector<std::string> HelperProcess::readLines(std::size_t count, double timeoutSeconds) {
  auto deadline = deadlineAfter(timeoutSeconds);
  std::vector<std::string> lines;
  while (lines.size() < count) {
    auto line = readLine(remainingMs(deadline) / 1000.0);
    if (!line) break;
    lines.push_back(*line);
  }
  return lines;
}

bool HelperProcess::expectEndOfOutput(double timeoutSeconds, std::string* extra) {
  auto deadline = deadlineAfter(timeoutSeconds);
  std::string seen = buffered_;
  buffered_.clear();
  while (true) {
    pollfd entry{stdout_, POLLIN, 0};
    int ready = poll(&entry, 1, remainingMs(deadline));
    if (ready <= 0) break;
    char chunk[4096];
    ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n == 0) {
      if (extra) *extra = seen;
      return seen.empty();
    }
    if (n < 0) break;
    seen.append(chunk, static_cast<std::size_t>(n));
  }
  if (extra) *extra = seen;
  return false;
}

std::string HelperProcess::readStderr(double timeoutSeconds) {
  auto deadline = deadlineAfter(timeoutSeconds);
  std::string text;
  while (true) {
    pollfd entry{stderr_, POLLIN, 0};
    if (poll(&entry, 1, remainingMs(deadline)) <= 0) break;
    char chunk[4096];
    ssize_t n = read(stderr_, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

int HelperProcess::waitForExit(double timeoutSeconds) {
  if (exited_) return status_;
  auto deadline = deadlineAfter(timeoutSeconds);
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return status_;
    }
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string helloFor(pid_t pid) {
  return "{\"type\":\"hello\",\"version\":8,\"pid\":" + std::to_string(pid) + "}";
}

}  // namespace tovrin::testing
