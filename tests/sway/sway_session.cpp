#include "tests/sway/sway_session.h"
#include "tests/support/eventually.h"

#include "tests/support/x_server_files.h"

#include "helper/platform/backends/sway/sway_connection.h"
#include "tests/support/desktop_root.h"

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace tovrin::testing {
namespace {

namespace ipc = platform::sway::ipc;
using platform::sway::IpcConnection;

// "force" starts XWayland along with sway instead of at the first X client; the constructor waits
// for its socket before any client exists.
constexpr const char* config = R"(output HEADLESS-1 resolution 1280x720 position 0 0
output HEADLESS-2 resolution 1280x720 position 1280 0
xwayland force
bar {
  output HEADLESS-2
  position top
  status_command none
}
)";

std::string firstMatch(const std::string& pattern, const std::string& except = {}) {
  glob_t found{};
  std::string path;
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0) {
    for (std::size_t i = 0; i < found.gl_pathc && path.empty(); ++i) {
      if (found.gl_pathv[i] != except) path = found.gl_pathv[i];
    }
  }
  globfree(&found);
  return path;
}

}  // namespace

SwaySession::SwaySession() {
  namespaced_ = geteuid() == 0;
  root_ = requestedDesktopRoot("TOVRIN_SWAY_ROOT").value_or("");
  if (!root_.empty() && !namespaced_) throw std::runtime_error(desktopRootUnusable(root_));
  char templ[] = "/tmp/tovrin-sway-XXXXXX";
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = templ;
  chmod(directory_.c_str(), 0755);
  runtimeDir_ = directory_ + "/run";
  mkdir(runtimeDir_.c_str(), 0700);
  if (namespaced_) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody");
    if (chown(runtimeDir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
      throw std::runtime_error("chown failed");
  }
  std::ofstream(directory_ + "/config") << config;
  chmod((directory_ + "/config").c_str(), 0644);
  launch();
}

void SwaySession::restart() {
  kill();
  launch(ipcSocket_);
}

void SwaySession::launch(const std::string& previousIpcSocket) {
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtimeDir_,
                                          "WLR_BACKENDS=headless",
                                          "WLR_HEADLESS_OUTPUTS=2",
                                          "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_RENDERER=pixman",
                                          "HOME=" + directory_,
                                          "PATH=/usr/bin:/bin"};
  std::string sway = "exec ";
  // The tmpfs over /tmp/.X11-unix comes along with /tmp.
  if (!root_.empty()) sway += "/usr/sbin/chroot '" + root_ + "' ";
  if (namespaced_) sway += "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";
  sway += "sway -c '" + directory_ + "/config' >'" + directory_ + "/sway.log' 2>&1";
  std::vector<std::string> argv;
  if (namespaced_) {
    // The private /tmp/.X11-unix hides the X servers of the machine; the network
    // namespace their abstract sockets.
    argv = {"/usr/bin/unshare",
            "--mount",
            "--net",
            "--",
            "/bin/sh",
            "-c",
            "mkdir -p /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && " +
                (root_.empty() ? std::string()
                               : "for f in /tmp /proc /dev /sys; do mount --rbind $f '" + root_ +
                                     "'$f || exit 1; done && ") +
                sway};
  } else {
    argv = {"/bin/sh", "-c", sway};
  }
  std::vector<char*> args, env;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : environment) env.push_back(e.data());
  env.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    setsid();
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  bool up = eventually(
      [this, &previousIpcSocket] {
        ipcSocket_ = firstMatch(runtimeDir_ + "/sway-ipc.*.sock", previousIpcSocket);
        return !ipcSocket_.empty() &&
               platform::sway::ipcAnswers(ipcSocket_, std::chrono::milliseconds(500));
      },
      20.0);
  waylandSocket_ = firstMatch(runtimeDir_ + "/wayland-*[0-9]");
  // XWayland and the bar come up after the IPC. XWayland takes the first display number
  // free on the machine (the lock files in the shared /tmp count, also in sway's
  // namespaces), so its own command line says which; its socket comes a moment later.
  const std::string xSockets =
      namespaced_ ? "/proc/" + std::to_string(pid_) + "/root/tmp/.X11-unix/X" : "/tmp/.X11-unix/X";
  bool ready =
      up && !waylandSocket_.empty() &&
      eventually(
          [&] {
            xDisplay_ = xwaylandDisplayInGroup(pid_);
            return !xDisplay_.empty() && std::filesystem::exists(xSockets + xDisplay_.substr(1));
          },
          20.0);
  if (!ready) {
    kill();
    throw std::runtime_error("headless sway did not start; see " + directory_ + "/sway.log");
  }
}

SwaySession::~SwaySession() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    bool gone = eventually([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5.0);
    if (!gone) kill();
  }
  // Whatever it started (XWayland, the bar) is in its process group.
  if (pid_ != -1) ::kill(-std::abs(pid_), SIGKILL);
  // In sway's namespaces the socket was on a private tmpfs; the lock is in the shared /tmp.
  removeStaleXServerFiles(xDisplay_, !namespaced_);
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void SwaySession::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  ::kill(-pid_, SIGKILL);
  pid_ = -pid_;  // remembered for the group, no longer running
  removeStaleXServerFiles(xDisplay_, !namespaced_);
}

void SwaySession::pause() {
  if (pid_ > 0) ::kill(pid_, SIGSTOP);
}

void SwaySession::resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

std::vector<std::string> SwaySession::helperEnvironment() const {
  return {"WAYLAND_DISPLAY=" + waylandSocket_, "SWAYSOCK=" + ipcSocket_, "I3SOCK", "DISPLAY"};
}

// Opens a connection of its own for each command. No connection, no reply within five seconds and
// a reply without a success all give false.
bool SwaySession::command(const std::string& text) {
  auto connection = IpcConnection::open(ipcSocket_);
  if (!connection) return false;
  auto reply = connection->request(ipc::runCommand, text, std::chrono::milliseconds(5000));
  return reply && reply->find("\"success\": true") != std::string::npos;
}

std::string SwaySession::tree() {
  auto connection = IpcConnection::open(ipcSocket_);
  if (!connection) return {};
  return connection->request(ipc::getTree, {}, std::chrono::milliseconds(5000)).value_or("");
}

std::vector<std::string> SwaySession::asClient(std::vector<std::string> command) const {
  if (!namespaced_) return command;
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup",
                                   "--clear-groups", "--"};
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

// The socket is a path in the directory that both mount namespaces see, so this client needs no
// nsenter.
std::unique_ptr<ClientProcess> SwaySession::waylandClient() {
  return std::make_unique<ClientProcess>(
      asClient({TOVRIN_WAYLAND_TEST_CLIENT_PATH}),
      std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtimeDir_,
                               "WAYLAND_DISPLAY=" + waylandSocket_});
}

// Needs a running session, since nsenter finds the namespaces through pid_. It goes in front of
// setpriv because entering them takes root, which setpriv then gives up.
std::unique_ptr<ClientProcess> SwaySession::x11Client() {
  std::vector<std::string> argv = asClient({TOVRIN_TEST_CLIENT_PATH});
  if (namespaced_) {
    // XWayland listens inside sway's namespaces only.
    argv.insert(argv.begin(), {"/usr/bin/nsenter", "-t", std::to_string(pid_), "-m", "-n", "--"});
  }
  return std::make_unique<ClientProcess>(argv, std::vector<std::string>{"DISPLAY=" + xDisplay_});
}

}  // namespace tovrin::testing
