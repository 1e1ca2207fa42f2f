#pragma once
// Runs the real TovrinHelper as a child with pipes on its standard streams, the way the
// host application does, and speaks the line protocol with it.

#include <sys/types.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::testing {

// Who the helper's parent is.
enum class HelperParent {
  test,      // this process, the way the host application starts it
  killable,  // an intermediate process the test can kill (killParent)
  orphaned,  // gone before the helper starts: init (or a subreaper) is the parent
};

struct HelperOptions {
  std::vector<std::string> arguments;  // after the program name
  // Environment entries "NAME=value" that replace inherited ones; "NAME" alone removes
  // it. The rest is inherited.
  std::vector<std::string> environment;
  std::string program = TOVRIN_HELPER_PATH;
  HelperParent parent = HelperParent::test;
  // The helper's standard output is non-blocking (the host set it so), and its pipe
  // holds this many bytes when not 0.
  bool nonBlockingStdout = false;
  int stdoutPipeBytes = 0;
  // The helper's standard input is non-blocking too.
  bool nonBlockingStdin = false;
};

class HelperProcess {
 public:
  explicit HelperProcess(HelperOptions options = {});
  ~HelperProcess();  // kills the child if it still runs
  HelperProcess(const HelperProcess&) = delete;
  HelperProcess& operator=(const HelperProcess&) = delete;

  pid_t pid() const { return pid_; }

  void write(std::string_view bytes);  // to the helper's standard input
  void closeStdin();
  void closeStdout();  // our read end of the helper's standard output

  // The next line of standard output without its newline; nothing on timeout or EOF.
  // Each line is checked against the protocol's schema; one that fails it fails the test.
  std::optional<std::string> readLine(double timeoutSeconds = 5.0);
  // The next line that is not an unsolicited event (isEventLine).
  std::optional<std::string> readReply(double timeoutSeconds = 5.0);
  // The next line of that "type"; events and other lines before it are passed over.
  std::optional<std::string> readReplyOfType(std::string_view type, double timeoutSeconds = 5.0);
  // The next line `wanted` accepts; the lines passed over go to `skipped` when given.
  // Nothing when none came before the deadline or the output ended.
  std::optional<std::string> readUntil(const std::function<bool(std::string_view line)>& wanted,
                                       double timeoutSeconds = 5.0,
                                       std::vector<std::string>* skipped = nullptr);
  // The barrier: sends ping `id` and reads up to its pong, so everything the helper
  // wrote for the lines sent before has been read. The lines before the pong go to
  // `before` when given. False when no pong came.
  bool roundTrip(std::int64_t id, std::vector<std::string>* before = nullptr,
                 double timeoutSeconds = 5.0);
  // Lines until `count` are read or the timeout passes.
  std::vector<std::string> readLines(std::size_t count, double timeoutSeconds = 5.0);
  // True when the helper's standard output ends (EOF) within the timeout, with no more
  // bytes before it; `extra` receives anything that still came.
  bool expectEndOfOutput(double timeoutSeconds = 5.0, std::string* extra = nullptr);
  // Everything written to standard error until it closes or the timeout passes.
  std::string readStderr(double timeoutSeconds = 5.0);

  // Exit status (0-255), or -1 if it had not exited by the timeout, or 128+signal.
  // With an orphaned helper, whose status nobody here can read: -1 while it runs,
  // 0 once it is gone.
  int waitForExit(double timeoutSeconds = 5.0);

  // Kills the intermediate parent of a `killable` helper with SIGKILL.
  void killParent();

  int stdinFd() const { return stdin_; }
  int stdoutFd() const { return stdout_; }

 private:
  bool fill(double timeoutSeconds);

  void startDirect(char** argv, char** envp, const int in[2], const int out[2], const int err[2]);
  void startBelowIntermediate(char** argv, char** envp, const int in[2], const int out[2],
                              const int err[2]);

  HelperParent parent_;
  bool checkLines_;
  pid_t pid_ = -1;
  pid_t intermediate_ = -1;
  int pidfd_ = -1;
  int previousSubreaper_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
  int stderr_ = -1;
  std::string buffered_;
  bool exited_ = false;
  int status_ = -1;
};

// Options for a helper that sees no desktop: DISPLAY removed from its environment.
HelperOptions withoutDesktop();

// {"type":"ping","id":<id>} and its pong, without newlines.
std::string pingLine(std::int64_t id);
std::string pongLine(std::int64_t id);

// The hello line a helper with that pid writes first.
std::string helloFor(pid_t pid);

// A line nobody asked for: "frontmostFullscreen", "screenCapture", the workspace
// events, "input", or a pushed "snapshot" (whose "id" is null).
bool isEventLine(std::string_view line);

}  // namespace tovrin::testing
