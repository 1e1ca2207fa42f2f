#pragma once
// Queues, timers and the main loop on standalone Asio: the main queue is an io_context
// served by the main thread, each serial queue an io_context with a thread of its own,
// a concurrent queue a small thread pool.

#include "helper/platform/queues.h"

#include <asio/io_context.hpp>
#include <chrono>
#include <cstdint>
#include <memory>

namespace tovrin::platform {

class AsioDispatch final : public Dispatch {
 public:
  AsioDispatch();
  ~AsioDispatch() override;

  Queue& main() override;
  void runMain() override;
  std::unique_ptr<Queue> makeSerialQueue(const std::string& label, QualityOfService qos) override;
  std::unique_ptr<Queue> makeConcurrentQueue(const std::string& label,
                                             QualityOfService qos) override;

  // For backends whose descriptors are waited on in the main loop.
  asio::io_context& mainContext();

  // How long the main loop stays awake after running work posted from another thread.
  static constexpr std::chrono::microseconds mainSpinAfterForeignWork{50};

 private:
  struct MainQueue;
  std::unique_ptr<MainQueue> main_;
};

}  // namespace tovrin::platform
