#pragma once
// A counting semaphore whose wait has a deadline (the quit sequence's bounded wait).

#include <condition_variable>
#include <mutex>

namespace tovrin::platform {

class Semaphore {
 public:
  explicit Semaphore(int count = 0) : count_(count) {}

  void signal() {
    {
      std::lock_guard guard(mutex_);
      ++count_;
    }
    changed_.notify_one();
  }

  // Waits until signalled or until `seconds` have passed; true when signalled.
  bool waitFor(double seconds) {
    std::unique_lock guard(mutex_);
    bool signalled = changed_.wait_for(guard, std::chrono::duration<double>(seconds),
                                       [this] { return count_ > 0; });
    if (signalled) --count_;
    return signalled;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_;
};

}  // namespace tovrin::platform
