#include "helper/platform/backends/sway/sway_handshake.h"

#include "helper/platform/backends/sway/compositor_json.h"

#include <poll.h>
#include <nlohmann/json.hpp>

#include <iterator>
#include <string_view>

namespace tovrin::platform::sway {
namespace {

struct Request {
  std::uint32_t type;
  std::string_view payload;
};

// Replies come in this order. i3 and later sway versions report output changes; sway
// 1.7 refuses that event (its reply says so, and nothing else changes), and the outputs
// are read again on a schedule instead.
constexpr Request requests[] = {
    {ipc::subscribe, R"(["window","workspace","shutdown"])"},
    {ipc::subscribe, R"(["output"])"},
    {ipc::getTree, {}},
};
constexpr int windowSubscription = 0;
constexpr int treeRequest = 2;
constexpr int requestCount = static_cast<int>(std::size(requests));

bool succeeded(const std::string& reply) {
  nlohmann::json answer = parseCompositorJson(reply);
  return answer.is_object() && answer.contains("success") && answer["success"] == true;
}

}  // namespace

std::unique_ptr<IpcHandshake> IpcHandshake::begin(const std::string& path) {
  auto connection = IpcConnection::open(path);
  if (!connection) return nullptr;
  for (const Request& request : requests) connection->send(request.type, request.payload);
  auto handshake = std::unique_ptr<IpcHandshake>(new IpcHandshake(std::move(connection)));
  if (handshake->connection_->broken()) handshake->state_ = State::failed;
  return handshake;
}

IpcHandshake::State IpcHandshake::advance() {
  while (state_ == State::waiting) {
    const Request& request = requests[answered_];
    std::optional<std::string> reply = connection_->takeReply(request.type);
    if (!reply) {
      if (connection_->broken()) state_ = State::failed;
      break;
    }
    if (answered_ == windowSubscription && !succeeded(*reply)) state_ = State::failed;
    if (answered_ == treeRequest) tree_ = std::move(*reply);
    if (++answered_ == requestCount && state_ == State::waiting) {
      // The events after the tree go to the queue: the descriptor will not turn readable
      // again for bytes already read.
      connection_->readAvailable();
      state_ = connection_->broken() ? State::failed : State::done;
    }
  }
  return state_;
}

IpcHandshake::State IpcHandshake::finish(std::chrono::steady_clock::time_point deadline) {
  while (advance() == State::waiting) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{connection_->fileDescriptor(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      state_ = State::failed;
    }
  }
  return state_;
}

}  // namespace tovrin::platform::sway
