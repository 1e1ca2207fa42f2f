#pragma once
// Lets one barrier (a round trip that orders a backend's mirror after everything the
// server did before it) serve a whole piece of main-loop work: the snapshot, its
// fullscreen check and the Dock rectangle all read the same mirror. It serves nothing
// that starts later. Work from the main queue (a command line, which the host may have
// sent after it read an answer to the last one) takes a barrier of its own, even when
// it was queued while the work that took this one still ran; so does anything queued
// on the loop after the barrier was taken.

#include <cstdint>
#include <memory>

namespace asio {
class io_context;
}

namespace tovrin::platform {

class BarrierTurn {
 public:
  explicit BarrierTurn(asio::io_context& loop) : loop_(loop) {}
  ~BarrierTurn() { *alive_ = false; }
  BarrierTurn(const BarrierTurn&) = delete;
  BarrierTurn& operator=(const BarrierTurn&) = delete;

  // Whether a barrier taken earlier serves the work running now.
  bool taken() const;
  // Called as a barrier is taken.
  void take();

 private:
  asio::io_context& loop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool taken_ = false;
  std::uint64_t work_ = 0;  // the main queue's work that took it
};

}  // namespace tovrin::platform
