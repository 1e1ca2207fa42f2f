#include "tests/support/scoped_environment.h"

#include <cstdlib>

namespace tovrin::testing {

ScopedEnvironment::ScopedEnvironment(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    std::size_t equals = entry.find('=');
    std::string name = entry.substr(0, equals);
    const char* before = std::getenv(name.c_str());
    saved_.emplace_back(name,
                        before != nullptr ? std::optional<std::string>(before) : std::nullopt);
    if (equals == std::string::npos) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), entry.c_str() + equals + 1, 1);
    }
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

}  // namespace tovrin::testing
