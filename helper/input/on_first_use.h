#pragma once
// A process-wide instance created the first time it is asked for, from any thread,
// exactly once, and kept until the process ends.

#include <functional>
#include <memory>
#include <mutex>

namespace tovrin {

template <typename T>
class OnFirstUse {
 public:
  explicit OnFirstUse(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}
  OnFirstUse(const OnFirstUse&) = delete;
  OnFirstUse& operator=(const OnFirstUse&) = delete;

  T& get() {
    std::call_once(once_, [this] { value_ = make_(); });
    return *value_;
  }

 private:
  std::function<std::unique_ptr<T>()> make_;
  std::once_flag once_;
  std::unique_ptr<T> value_;
};

}  // namespace tovrin
