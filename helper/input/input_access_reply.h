#pragma once
// Answering "inputAccess" off the main thread: the permission queries may be slow (a
// bus that does not answer holds one for about a second). Requests that come while a
// reading is under way share it, so a flood of them behind a stalled query costs one
// query and a run of ids, not a queued query each.

#include "helper/input/id_runs.h"
#include "helper/input/on_first_use.h"
#include "helper/platform/permissions.h"
#include "helper/platform/queues.h"
#include "helper/protocol/line_writer.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace tovrin {

inline constexpr std::string_view permissionQueueLabel = "tovrin-helper.permissions";

class InputAccessReplies {
 public:
  InputAccessReplies(OnFirstUse<platform::Queue>& permissionQueue,
                     platform::Permissions& permissions, LineSink& output)
      : queue_(permissionQueue), permissions_(permissions), output_(output) {}

  // Main thread. Returns at once; the reply is sent from the permission queue when the
  // reading under way (or one started now) returns. Replies to several requests may
  // leave in any order.
  void request(std::int64_t id);

  // Main thread (quit). Waits until every request made so far has had its reply sent,
  // or until `deadline`; true when they all had.
  bool awaitAnswered(std::chrono::steady_clock::time_point deadline);

 private:
  void readAndAnswer();  // on the permission queue

  OnFirstUse<platform::Queue>& queue_;
  platform::Permissions& permissions_;
  LineSink& output_;
  std::mutex lock_;
  std::condition_variable allAnswered_;
  IdRuns waiting_;              // guarded by lock_
  bool reading_ = false;        // guarded by lock_: a reading is queued or running
  std::size_t unanswered_ = 0;  // guarded by lock_: requests whose reply is not sent yet
};

}  // namespace tovrin
