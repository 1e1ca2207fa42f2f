#include "tests/support/helper_process.h"

#include "tests/support/protocol_lines.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace tovrin::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as a wait without end.
int remainingMs(Clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() +
         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

namespace {

// In a forked child: only async-signal-safe calls from here on.
[[noreturn]] void execHelper(char** argv, char** envp, const int in[2], const int out[2],
                             const int err[2]) {
  // The copies made by dup2 stay open across execve, while the originals are closed by O_CLOEXEC.
  dup2(in[0], 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  execve(argv[0], argv, envp);
  // Reached only if execve failed. _exit skips the exit handlers and unwritten stdio buffers
  // inherited from the test.
  _exit(127);
}

int childSubreaper() {
  int value = 0;
  prctl(PR_GET_CHILD_SUBREAPER, &value);
  return value;
}

// Lines of the protocol come from the helper, not from the dock host or a version request.
bool speaksProtocol(const HelperOptions& options) {
  if (!options.program.ends_with("/TovrinHelper")) return false;
  for (const std::string& argument : options.arguments) {
    if (argument == "--version" || argument == "--help") return false;
  }
  return true;
}

}  // namespace

HelperProcess::HelperProcess(HelperOptions options)
    : parent_(options.parent), checkLines_(speaksProtocol(options)) {
  // A helper that has gone makes our writes fail instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (options.stdoutPipeBytes > 0) fcntl(out[1], F_SETPIPE_SZ, options.stdoutPipeBytes);
  if (options.nonBlockingStdout) fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  if (options.nonBlockingStdin) fcntl(in[0], F_SETFL, fcntl(in[0], F_GETFL) | O_NONBLOCK);
  std::vector<std::string> argvText{options.program};
  argvText.insert(argvText.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The given entries replace inherited ones of the same name ("NAME" alone unsets it).
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> envText;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    bool overridden = false;
    for (const auto& given : options.environment) overridden |= nameOf(given) == nameOf(entry);
    if (!overridden) envText.push_back(std::move(entry));
  }
  for (const auto& given : options.environment) {
    if (given.find('=') != std::string::npos) envText.push_back(given);
  }
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  if (parent_ == HelperParent::test) {
    startDirect(argv.data(), envp.data(), in, out, err);
  } else {
    startBelowIntermediate(argv.data(), envp.data(), in, out, err);
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  stderr_ = err[0];
}

void HelperProcess::startDirect(char** argv, char** envp, const int in[2], const int out[2],
                                const int err[2]) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) execHelper(argv, envp, in, out, err);
}

// Forks an intermediate process that forks the helper. A killable intermediate stays
// until killParent; this process is then the child subreaper that inherits the helper,
// so its exit status can still be read. An orphaning intermediate exits at once, and
// the helper starts only once init (or an outer subreaper) has adopted it.
void HelperProcess::startBelowIntermediate(char** argv, char** envp, const int in[2],
                                           const int out[2], const int err[2]) {
  const bool orphan = parent_ == HelperParent::orphaned;
  // report carries the helper's pid up to the test; the end of file on gate lets an orphaned
  // helper go on.
  int report[2], gate[2];
  if (pipe2(report, O_CLOEXEC) != 0 || pipe2(gate, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Kept to be put back: below for an orphaned helper, in the destructor for a killable one.
  previousSubreaper_ = childSubreaper();
  prctl(PR_SET_CHILD_SUBREAPER, orphan ? 0 : 1);

  intermediate_ = fork();
  if (intermediate_ < 0) throw std::runtime_error("fork failed");
  if (intermediate_ == 0) {
    // Taken before the fork, so the helper can tell when its parent is no longer this process.
    pid_t original = getpid();
    pid_t helper = fork();
    if (helper == 0) {
      if (orphan) {
        // The helper's own copy of the write end would keep the read below from ever seeing the
        // end of file.
        close(gate[1]);
        char byte;
        while (read(gate[0], &byte, 1) != 0) {
        }
        // The descriptors close before the adoption; wait for the adoption itself.
        while (getppid() == original) usleep(1000);
      }
      execHelper(argv, envp, in, out, err);
    }
    (void)!::write(report[1], &helper, sizeof helper);
    if (orphan) _exit(0);
    // Hold none of the helper's pipes open: only the helper may end its output.
    close_range(3, ~0U, 0);
    while (true) pause();
  }
  close(gate[0]);
  close(gate[1]);
  // With this copy closed, an intermediate that dies before it forks or reports gives an end of
  // file and the exception below, not an endless read.
  close(report[1]);
  ssize_t got = ::read(report[0], &pid_, sizeof pid_);
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof pid_)) throw std::runtime_error("no helper pid");
  if (orphan) {
    waitpid(intermediate_, nullptr, 0);  // reaped: the helper has been adopted by now
    intermediate_ = -1;
    prctl(PR_SET_CHILD_SUBREAPER, previousSubreaper_);
  }
}

// The order matters. A killable helper becomes our child only when its parent dies, so killParent
// comes before the waitpid, and the subreaper setting is put back last. An orphaned helper has
// been adopted by another process and is not ours to wait for.
HelperProcess::~HelperProcess() {
  if (!exited_ && pid_ > 0) kill(pid_, SIGKILL);
  if (intermediate_ > 0) killParent();
  if (!exited_ && pid_ > 0 && parent_ != HelperParent::orphaned) waitpid(pid_, nullptr, 0);
  if (parent_ == HelperParent::killable) prctl(PR_SET_CHILD_SUBREAPER, previousSubreaper_);
  for (int fd : {stdin_, stdout_, stderr_, pidfd_}) {
    if (fd >= 0) close(fd);
  }
}

// Waits until the intermediate is gone, after which waitForExit can find a killable helper. A
// second call does nothing.
void HelperProcess::killParent() {
  if (intermediate_ <= 0) return;
  kill(intermediate_, SIGKILL);
  waitpid(intermediate_, nullptr, 0);
  intermediate_ = -1;
}

// A pipe may take only part of the bytes, so the rest is sent in further rounds; this blocks while
// the helper does not read. After closeStdin the descriptor is -1 and the call throws.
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

// Takes the reader away from the helper's output. Later reads find nothing new, since poll ignores
// a descriptor of -1 and waits out its time.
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
      if (checkLines_) {
        if (auto problem = protocolLineProblem(line)) {
          ADD_FAILURE() << "a line outside the protocol (" << *problem << "): " << line;
        }
      }
      return line;
    }
    if (!fill(remainingMs(deadline) / 1000.0)) return std::nullopt;
  }
}

// Event lines met on the way are dropped and cannot be read again.
std::optional<std::string> HelperProcess::readReply(double timeoutSeconds) {
  auto deadline = deadlineAfter(timeoutSeconds);
  while (auto line = readLine(remainingMs(deadline) / 1000.0)) {
    if (!isEventLine(*line)) return line;
  }
  return std::nullopt;
}

std::optional<std::string> HelperProcess::readReplyOfType(std::string_view type,
                                                          double timeoutSeconds) {
  // The closing quote belongs to the head, so the type "snap" does not match a "snapshot" line.
  // The type has to be the first member.
  const std::string head = "{\"type\":\"" + std::string(type) + "\"";
  return readUntil([&head](std::string_view line) { return line.starts_with(head); },
                   timeoutSeconds);
}

// Lines that are not wanted go to skipped in their order, or are lost if it is null. After a
// timeout skipped still holds what came.
std::optional<std::string> HelperProcess::readUntil(
    const std::function<bool(std::string_view line)>& wanted, double timeoutSeconds,
    std::vector<std::string>* skipped) {
  auto deadline = deadlineAfter(timeoutSeconds);
  while (auto line = readLine(remainingMs(deadline) / 1000.0)) {
    if (wanted(*line)) return line;
    if (skipped != nullptr) skipped->push_back(std::move(*line));
  }
  return std::nullopt;
}

// The pong is compared as a whole line, so one with another id lands in before like any other
// line.
bool HelperProcess::roundTrip(std::int64_t id, std::vector<std::string>* before,
                              double timeoutSeconds) {
  write(pingLine(id) + "\n");
  const std::string pong = pongLine(id);
  return readUntil([&pong](std::string_view line) { return line == pong; }, timeoutSeconds, before)
      .has_value();
}

// Returns fewer lines than asked for if the time or the output ends first, so callers have to
// check the size.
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

// True only if the output ended and nothing was left unread, including what earlier calls had
// buffered. A timeout gives false even if nothing came. The buffer is emptied, and extra receives
// the bytes in either case.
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

// Gives the exit code, 128 plus the signal number for a killed helper (SIGKILL, 9, gives 137), or
// -1 if it still runs at the deadline. The result is kept because waitpid hands out a status only
// once; exited_ also stops the destructor from killing a pid that may have been reused.
int HelperProcess::waitForExit(double timeoutSeconds) {
  if (exited_) return status_;
  auto deadline = deadlineAfter(timeoutSeconds);
  if (parent_ == HelperParent::orphaned) {
    pollfd entry{pidfd_, POLLIN, 0};
    if (poll(&entry, 1, remainingMs(deadline)) <= 0) return -1;
    exited_ = true;
    // Only the adopting process can read the real status, so 0 here means no more than that the
    // helper has ended.
    status_ = 0;
    return status_;
  }
  while (true) {
    // A killable helper is our child only once its parent has gone; until then
    // waitpid finds nothing.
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

HelperOptions withoutDesktop() {
  HelperOptions options;
  // Without "=" the entry removes DISPLAY from the helper's environment.
  options.environment = {"DISPLAY"};
  return options;
}

std::string pingLine(std::int64_t id) {
  return "{\"type\":\"ping\",\"id\":" + std::to_string(id) + "}";
}

std::string pongLine(std::int64_t id) {
  return "{\"type\":\"pong\",\"id\":" + std::to_string(id) + "}";
}

// Tells events from replies by the text alone, so it relies on the order of the members. A
// snapshot can be either: followed directly by "id":null it is an event, with an id such as 7 it
// is a reply.
bool isEventLine(std::string_view line) {
  constexpr std::string_view head = "{\"type\":\"";
  if (!line.starts_with(head)) return false;
  std::string_view rest = line.substr(head.size());
  std::string_view type = rest.substr(0, rest.find('"'));
  for (std::string_view event : {"frontmostFullscreen", "screenCapture", "appLaunched",
                                 "appActivated", "appTerminated", "spaceChanged", "input"}) {
    if (type == event) return true;
  }
  return type == "snapshot" && rest.substr(type.size()).starts_with("\",\"id\":null");
}

}  // namespace tovrin::testing
