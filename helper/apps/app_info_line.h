#pragma once
// The reply to "appInfo".

#include "helper/apps/app_identity.h"

#include <cstdint>
#include <string>

namespace tovrin {

// {"type":"appInfo","id":…,"pid":…,"bundleId":…,"appName":…}
std::string appInfoLine(std::int64_t id, std::int32_t pid, const AppIdentity& identity);

}  // namespace tovrin
