#pragma once
// The start of a connection to the compositor, made without waiting on it: the
// subscription and the first tree are asked for in one go, and their replies are taken
// as they come, so a compositor that takes the connection but answers nothing (stopped,
// or hung) holds nobody up. The caller waits on the descriptor and calls advance() when
// it turns readable.

#include "helper/platform/backends/sway/sway_connection.h"

#include <chrono>
#include <memory>
#include <string>

namespace tovrin::platform::sway {

class IpcHandshake {
 public:
  enum class State { waiting, done, failed };

  // Connects to `path` and sends the requests; nothing when no one listens there.
  static std::unique_ptr<IpcHandshake> begin(const std::string& path);

  int fileDescriptor() const { return connection_->fileDescriptor(); }
  State state() const { return state_; }
  std::chrono::steady_clock::time_point started() const { return started_; }

  // Takes the replies that have come, without waiting.
  State advance();
  // Waits for the rest of the replies until `deadline` (at start-up, before anything
  // else runs).
  State finish(std::chrono::steady_clock::time_point deadline);

  // Once done: the subscribed connection, with the events read so far queued, and the
  // tree it sent before them.
  std::unique_ptr<IpcConnection> takeConnection() { return std::move(connection_); }
  std::string takeTree() { return std::move(tree_); }

 private:
  explicit IpcHandshake(std::unique_ptr<IpcConnection> connection)
      : connection_(std::move(connection)), started_(std::chrono::steady_clock::now()) {}

  std::unique_ptr<IpcConnection> connection_;
  std::chrono::steady_clock::time_point started_;
  State state_ = State::waiting;
  int answered_ = 0;  // replies taken, in the order the requests went
  std::string tree_;
};

}  // namespace tovrin::platform::sway
