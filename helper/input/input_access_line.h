#pragma once
// The "inputAccess" reply: which of the three input permissions the helper holds.

#include "helper/platform/permissions.h"

#include <cstdint>
#include <string>

namespace tovrin {

// Asks each permission once, in the order of the keys.
std::string inputAccessLine(std::int64_t id, platform::Permissions& permissions);

}  // namespace tovrin
