#pragma once
// A change to this process's environment that lasts as long as its holder.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin::testing {

// This process's environment with `entries` ("NAME=value", or "NAME" to remove) in
// place, for as long as it lives.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(const std::vector<std::string>& entries);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace tovrin::testing
