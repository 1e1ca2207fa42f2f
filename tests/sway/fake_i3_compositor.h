#pragma once
// A compositor that speaks only the i3 IPC, on a socket of its own, answering each
// request as the test says: for what no real compositor can be made to send (a tree
// nested a hundred thousand deep, a reply of the wrong type). It serves any number of
// connections, one thread for all of them.

#include "helper/platform/backends/sway/sway_connection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace tovrin::testing {

class FakeI3Compositor {
 public:
  // The answer to one request: the reply's type and payload.
  using Answer = std::function<platform::sway::IpcMessage(std::uint32_t type)>;
  explicit FakeI3Compositor(Answer answer);
  ~FakeI3Compositor();
  FakeI3Compositor(const FakeI3Compositor&) = delete;
  FakeI3Compositor& operator=(const FakeI3Compositor&) = delete;

  // Environment entries for a helper that should take this for sway (there is no
  // Wayland display behind the name).
  std::vector<std::string> helperEnvironment() const;
  int connections() const { return connections_; }

  // What a compositor with one output and nothing on it answers; `tree` for get_tree.
  static platform::sway::IpcMessage ordinaryAnswer(std::uint32_t type, const std::string& tree);

 private:
  void serve();
  Answer answer_;
  std::string directory_, path_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace tovrin::testing
