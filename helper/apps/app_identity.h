#pragma once
// Who owns a process: its bundle identifier and display name.

#include <optional>
#include <string>

namespace tovrin {

struct AppIdentity {
  std::optional<std::string> bundleId;  // absent: no running application, or no bundle id
  std::optional<std::string> name;      // absent: no running application, or no name
  // `bundleId` as appendJSONString writes it (a quoted, escaped string or null), escaped
  // once per process so every snapshot can copy it in as it is.
  std::string bundleIdJSON = "null";
  bool operator==(const AppIdentity&) const = default;
};

}  // namespace tovrin
