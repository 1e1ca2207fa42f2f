// The /proc process information against real processes.

#include "helper/platform/shared/linux/proc_process_info.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

extern char** environ;

namespace tovrin::testing {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> pathOf(platform::ProcessInfo& info, pid_t pid,
                                  std::size_t bufferBytes = platform::processPathBufferBytes) {
  std::string buffer(bufferBytes, '\0');
  int written = info.pathOfPid(pid, buffer);
  if (written <= 0) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(written));
  return buffer;
}

// A copy of sleep under a name of our own, run for a while.
class SleeperCopy {
 public:
  SleeperCopy() {
    char pattern[] = "/tmp/tovrin-proc-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    path_ = fs::canonical(directory_) / "sleeper copy";
    fs::copy_file("/bin/sleep", path_);
    fs::permissions(path_, fs::perms::owner_all);
    char* argv[] = {const_cast<char*>("sleeper"), const_cast<char*>("30"), nullptr};
    if (::posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
  }
  ~SleeperCopy() {
    stop();
    fs::remove_all(directory_);
  }
  void stop() {
    if (pid_ <= 0 || stopped_) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    stopped_ = true;
  }
  pid_t pid() const { return pid_; }
  const fs::path& path() const { return path_; }

 private:
  std::string directory_;
  fs::path path_;
  pid_t pid_ = -1;
  bool stopped_ = false;
};

TEST(ProcProcessInfo, ReadsTheExecutableOfAnotherProcess) {
  platform::ProcProcessInfo info;
  SleeperCopy sleeper;
  ASSERT_GT(sleeper.pid(), 0);
  // The kernel sets the link at exec; wait until the child has got there.
  for (int i = 0; i < 200 && pathOf(info, sleeper.pid()) != sleeper.path().string(); ++i) {
    ::usleep(5000);
  }
  EXPECT_EQ(pathOf(info, sleeper.pid()), sleeper.path().string());
  EXPECT_EQ(pathOf(info, sleeper.pid(), 8), std::nullopt);  // does not fit: no cut path

  // Unlinked while running: the path it was started from, without the kernel's marker.
  fs::remove(sleeper.path());
  EXPECT_EQ(pathOf(info, sleeper.pid()), sleeper.path().string());

  sleeper.stop();
  EXPECT_EQ(pathOf(info, sleeper.pid()), std::nullopt);
}

TEST(ProcProcessInfo, AnswersNothingForPidsThatNameNoProcess) {
  platform::ProcProcessInfo info;
  EXPECT_EQ(pathOf(info, 0), std::nullopt);
  EXPECT_EQ(pathOf(info, -1), std::nullopt);
  EXPECT_EQ(info.lookUpResponsiblePidFunction(), nullptr);  // not a Linux service
}

}  // namespace
}  // namespace tovrin::testing
