// Finding a running sway's socket in the runtime folder: which sockets count, and which
// of several is taken.

#include "helper/platform/backends/sway/sway_socket_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tovrin::platform::sway {
namespace {

using Display = SocketCandidate::Display;

TEST(SwaySocketSearch, TheChoiceAmongCandidates) {
  struct Case {
    const char* what;
    std::vector<SocketCandidate> candidates;
    std::string chosen;
  };
  const Case cases[] = {
      {"none", {}, ""},
      {"ours before a newer one that may serve anything",
       {{"a", Display::ours, 10}, {"b", Display::unknown, 20}},
       "a"},
      {"the newest when none tells",
       {{"a", Display::unknown, 10}, {"b", Display::unknown, 20}},
       "b"},
      {"never one serving another display", {{"a", Display::other, 10}}, ""},
      {"an older one that may be ours before a newer one of another display",
       {{"a", Display::unknown, 10}, {"b", Display::other, 20}},
       "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseSwaySocket(c.candidates), c.chosen) << c.what;
}

// A runtime folder with sockets named the way sway names its own.
class SwaySocketFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tovrin-sway-search-XXXXXX";
    folder_ = ::mkdtemp(templ);
  }
  void TearDown() override {
    for (int fd : sockets_) ::close(fd);
    std::filesystem::remove_all(folder_);
  }
  std::string name(uid_t uid, pid_t pid) const {
    return folder_ + "/sway-ipc." + std::to_string(uid) + '.' + std::to_string(pid) + ".sock";
  }
  std::string listen(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    sockets_.push_back(fd);
    return path;
  }
  std::string folder_;
  std::vector<int> sockets_;
};

TEST_F(SwaySocketFolder, OnlyThisUsersSocketsOfRunningProcessesCount) {
  const uid_t uid = ::getuid();
  // A newer process of ours that serves no display of ours.
  pid_t newer = ::fork();
  if (newer == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string newerSocket = listen(name(uid, newer));
  // This process (started before, it is the older) plays the sway of our display: it holds the
  // display's lock open.
  const std::string ours = listen(name(uid, ::getpid()));
  std::ofstream(folder_ + "/wayland-7.lock");
  int lock = ::open((folder_ + "/wayland-7.lock").c_str(), O_RDONLY | O_CLOEXEC);
  // Left by processes that are gone, or no socket, or someone else's by its name.
  pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  listen(name(uid, gone));
  std::ofstream(name(uid, 1));
  listen(name(uid + 1, ::getpid()));

  EXPECT_EQ(findSwaySocket(folder_, "wayland-7"), ours);
  EXPECT_EQ(findSwaySocket(folder_, folder_ + "/wayland-7"), ours);
  // Without a display to tell by, the newest.
  EXPECT_EQ(findSwaySocket(folder_, ""), newerSocket);
  EXPECT_EQ(findSwaySocket(folder_ + "/missing", ""), "");
  EXPECT_EQ(findSwaySocket("relative", ""), "");
  // Serving the display: only the one known to hold its lock.
  EXPECT_EQ(findSwaySocketServing(folder_, "wayland-7"), ours);
  EXPECT_EQ(findSwaySocketServing(folder_, ""), "");
  EXPECT_EQ(findSwaySocketServing(folder_, "wayland-8"), "") << "a display without a lock";
  if (uid == 0) {
    // A folder of another user's is none to look in.
    ASSERT_EQ(::chown(folder_.c_str(), 65534, 65534), 0);
    EXPECT_EQ(findSwaySocket(folder_, "wayland-7"), "");
  }
  ::close(lock);
  ::kill(newer, SIGKILL);
  ::waitpid(newer, nullptr, 0);
}

}  // namespace
}  // namespace tovrin::platform::sway
