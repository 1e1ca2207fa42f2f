#include "tests/desktop/test_client_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace tovrin::testing {

TestClient::TestClient(const std::string& program) {
  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  in_ = in[1];
  out_ = out[0];
  std::string ready = readLine(10.0);
  if (ready.rfind("ready", 0) != 0) throw std::runtime_error("test client did not start: " + ready);
}

TestClient::~TestClient() {
  kill();
  if (in_ >= 0) close(in_);
  if (out_ >= 0) close(out_);
}

void TestClient::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string TestClient::readLine(double timeoutSeconds) {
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
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return "timeout";
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string TestClient::command(const std::string& line, double timeoutSeconds) {
  std::string text = line + "\n";
  if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return "timeout";
  return readLine(timeoutSeconds);
}

unsigned long TestClient::map(const std::string& arguments) {
  std::string answer = command("map " + arguments);
  EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  if (answer.rfind("ok ", 0) != 0) return 0;
  return std::stoul(answer.substr(3));
}

}  // namespace tovrin::testing
