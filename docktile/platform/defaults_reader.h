#pragma once
// Reading the defaults suite the helper writes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::docktile {

class DefaultsSuiteReader {
 public:
  virtual ~DefaultsSuiteReader() = default;
  // The text under `key`; nothing when the key is missing or its value is not text.
  virtual std::optional<std::string> stringForKey(std::string_view key) = 0;
};

class DefaultsReader {
 public:
  virtual ~DefaultsReader() = default;
  // Nothing when the suite cannot be opened.
  virtual std::unique_ptr<DefaultsSuiteReader> openSuite(std::string_view name) = 0;
};

}  // namespace tovrin::docktile
