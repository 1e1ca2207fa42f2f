#pragma once
// A descriptor that something else owns (a connection, a bus), waited on in the main
// loop. Each arm() brings one call of `ready` on the main loop once the descriptor can
// be read (or written); nothing here reads it, writes it or closes it. Once the wait is
// destroyed no call comes, not even one whose readiness the loop had already taken; and
// `ready` may destroy the wait that called it.

#include <functional>
#include <memory>

namespace asio {
class io_context;
}

namespace tovrin::platform {

class DescriptorWait {
 public:
  enum class For { reading, writing };

  DescriptorWait(asio::io_context& loop, int descriptor, std::function<void()> ready);
  ~DescriptorWait();
  DescriptorWait(const DescriptorWait&) = delete;
  DescriptorWait& operator=(const DescriptorWait&) = delete;

  // One call of `ready` when the descriptor is ready; nothing while a wait is armed
  // already, and nothing after an error of the wait itself.
  void arm(For what = For::reading);
  bool armed() const { return shared_->armed; }

 private:
  // What a pending wait's handler needs, kept by it for as long as it runs.
  struct Shared {
    std::function<void()> ready;
    bool alive = true;
    bool armed = false;
  };
  struct Descriptor;  // the loop's handle on the descriptor, kept out of this header
  std::unique_ptr<Descriptor> descriptor_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tovrin::platform
