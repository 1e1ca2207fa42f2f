#pragma once
// Answering "inputAccess" off the main thread: the permission queries may be slow.

#include "helper/platform/permissions.h"
#include "helper/platform/queues.h"
#include "helper/protocol/line_writer.h"

#include <cstdint>
#include <string_view>

namespace tovrin {

inline constexpr std::string_view permissionQueueLabel = "tovrin-helper.permissions";

// Submits the reply to `permissionQueue` and returns at once; the line is sent from
// there. Replies to several requests may leave in any order.
void submitInputAccess(platform::Queue& permissionQueue, std::int64_t id,
                       platform::Permissions& permissions, LineSink& output);

}  // namespace tovrin
