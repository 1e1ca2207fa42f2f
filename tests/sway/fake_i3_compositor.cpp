#include "tests/sway/fake_i3_compositor.h"

#include "tests/sway/ipc_bytes.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace tovrin::testing {
namespace {

namespace ipc = platform::sway::ipc;

// Reads one request; false when the peer is gone or speaks no IPC.
bool readRequest(int peer, std::uint32_t& type) {
  char header[14];
  if (recv(peer, header, sizeof(header), MSG_WAITALL) != 14) return false;
  std::uint32_t length = 0;
  std::memcpy(&length, header + 6, 4);
  std::memcpy(&type, header + 10, 4);
  std::string payload(length, '\0');
  return length == 0 ||
         recv(peer, payload.data(), length, MSG_WAITALL) == static_cast<ssize_t>(length);
}

bool sendMessage(int peer, const platform::sway::IpcMessage& message) {
  const std::string bytes = ipcBytes(message.type, message.payload);
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(peer, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

FakeI3Compositor::FakeI3Compositor(Answer answer) : answer_(std::move(answer)) {
  char templ[] = "/tmp/tovrin-fake-i3-XXXXXX";
  if (mkdtemp(templ) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = templ;
  path_ = directory_ + "/ipc.sock";
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path_.c_str());
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 8) != 0)
    throw std::runtime_error("the fake compositor cannot listen");
  thread_ = std::thread([this] { serve(); });
}

FakeI3Compositor::~FakeI3Compositor() {
  stop_ = true;
  thread_.join();
  close(listener_);
  std::filesystem::remove_all(directory_);
}

std::vector<std::string> FakeI3Compositor::helperEnvironment() const {
  return {"WAYLAND_DISPLAY=tovrin-no-such-display", "SWAYSOCK=" + path_, "I3SOCK", "DISPLAY"};
}

platform::sway::IpcMessage FakeI3Compositor::ordinaryAnswer(std::uint32_t type,
                                                            const std::string& tree) {
  switch (type) {
    case ipc::subscribe:
      return {type, R"({"success":true})"};
    case ipc::getTree:
      return {type, tree};
    case ipc::getOutputs:
      return {type, "[]"};
    default:
      return {type, R"({"major":1,"minor":7,"patch":0})"};
  }
}

void FakeI3Compositor::serve() {
  std::vector<pollfd> watched = {{listener_, POLLIN, 0}};
  while (!stop_) {
    if (poll(watched.data(), watched.size(), 50) <= 0) continue;
    for (std::size_t i = watched.size(); i-- > 1;) {
      if (watched[i].revents == 0) continue;
      std::uint32_t type = 0;
      if ((watched[i].revents & POLLIN) == 0 || !readRequest(watched[i].fd, type) ||
          !sendMessage(watched[i].fd, answer_(type))) {
        close(watched[i].fd);
        watched.erase(watched.begin() + static_cast<long>(i));
      }
    }
    if ((watched[0].revents & POLLIN) != 0) {
      int peer = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer >= 0) {
        watched.push_back({peer, POLLIN, 0});
        ++connections_;
      }
    }
  }
  for (std::size_t i = 1; i < watched.size(); ++i) close(watched[i].fd);
}

}  // namespace tovrin::testing
