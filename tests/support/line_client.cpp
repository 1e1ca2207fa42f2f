/*
 * Runs a child with its standard input and output on two pipes and trades newline-ended lines with
 * it. The constructor forks and keeps our end of each pipe; command writes a line and hands over
 * to readLine, which cuts lines out of buffered_ and polls for more until a deadline. A failed
 * write, the end of output and a passed deadline come back as the same string, "timeout". The
 * destructor kills and reaps the child before it closes the pipes.
 */
#include "tests/support/line_client.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace tovrin::testing {

LineClient::LineClient(const std::vector<std::string>& argv,
                       const std::optional<std::vector<std::string>>& environment,
                       bool quietStderr) {
  int in[2], out[2];
  // Close-on-exec keeps in[1] out of the started program, which would otherwise hold its own input
  // open and see no end of file; dup2 clears the flag on 0 and 1.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::vector<char*> args, env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (environment) {
    for (const auto& e : *environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork failed");
  if (child_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    if (quietStderr) {
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
    }
    if (environment)
      execve(args[0], args.data(), env.data());
    else
      execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
}

LineClient::~LineClient() {
  kill();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void LineClient::kill() {
  // After the first kill child_ is -1, and kill(-1) would signal every process we may signal.
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  waitpid(child_, nullptr, 0);
  child_ = -1;
}

std::string LineClient::readLine(double timeoutSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  for (;;) {
    if (auto newline = buffered_.find('\n'); newline != std::string::npos) {
      std::string line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "timeout";
    pollfd fd{out_, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return "timeout";
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string LineClient::command(const std::string& line, double timeoutSeconds) {
  std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "timeout";
  return readLine(timeoutSeconds);
}

}  // namespace tovrin::testing
