#pragma once
// Named preference suites shared with other processes of the same user.

#include <memory>
#include <string>
#include <string_view>

namespace tovrin::platform {

class DefaultsSuite {
 public:
  virtual ~DefaultsSuite() = default;
  // Stores the text under `key`, keeping the suite's other keys; other processes see
  // either the old suite or the new one, never a mix. False when it could not be stored.
  virtual bool setString(std::string_view key, std::string_view value) = 0;
};

class Defaults {
 public:
  virtual ~Defaults() = default;
  // The suite with that name, or nothing when it cannot be opened.
  virtual std::unique_ptr<DefaultsSuite> openSuite(std::string_view name) = 0;
};

}  // namespace tovrin::platform
