#pragma once
// The "inputAccess" reply: which of the three input permissions the helper holds.

#include "helper/platform/permissions.h"

#include <cstdint>
#include <string>

namespace tovrin {

struct PermissionReading {
  bool listen = false;
  bool post = false;
  bool accessibility = false;
};

// Asks each permission once, in the order of the line's keys.
PermissionReading readPermissions(platform::Permissions& permissions);

std::string inputAccessLine(std::int64_t id, const PermissionReading& reading);

}  // namespace tovrin
