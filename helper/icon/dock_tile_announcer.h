#pragma once
// Announces the colour to the Dock tile plug-in and sends the "appIcon" replies, in the
// order of the changes. One post is under way at a time, on a queue of its own: a
// reply waits for the post under way when it comes (a bus that does not answer holds
// that post about a second), never for a queue of posts, and a post carries the
// latest colour, so colours that a newer one replaced before their turn are not posted
// at all. What waits for a post is an id and the outcome, the same outcome shared by a
// run of replies.

#include "helper/icon/app_icon.h"
#include "helper/platform/distributed_notifications.h"
#include "helper/platform/queues.h"
#include "helper/protocol/line_writer.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::icon {

inline constexpr std::string_view dockTileQueueLabel = "tovrin-helper.dock-tile";

class DockTileAnnouncer {
 public:
  DockTileAnnouncer(LineSink& output, platform::Dispatch& dispatch,
                    platform::DistributedNotifications& notifications)
      : output_(output), dispatch_(dispatch), notifications_(notifications) {}

  // Icon queue. Sends the reply of change `id` after the replies answered before it,
  // and once the colour, when there is one to announce, has been posted or the post
  // under way has returned.
  void answer(std::int64_t id, const AppIconOutcome& outcome,
              std::optional<std::string> colourToAnnounce);

  // Waits until every reply given to answer has been sent, or until `deadline`; true
  // when they all were.
  bool awaitSent(std::chrono::steady_clock::time_point deadline);

 private:
  struct Waiting {
    std::int64_t id;
    std::size_t outcome;  // index into outcomes_
  };
  struct Batch {
    std::vector<Waiting> replies;
    std::vector<AppIconOutcome> outcomes;
  };

  void startPost();     // lock_ held; posting_ set, unposted_ taken
  void postReturned();  // on the post queue
  // Sends the batch while `order` (on sending_) is held, then lets it go.
  void send(const Batch& batch, std::unique_lock<std::mutex>& order);

  LineSink& output_;
  platform::Dispatch& dispatch_;
  platform::DistributedNotifications& notifications_;
  std::mutex lock_;
  std::condition_variable allSent_;
  Batch waiting_;                        // guarded by lock_
  std::optional<std::string> unposted_;  // guarded by lock_: the colour no post carries yet
  bool posting_ = false;                 // guarded by lock_: a post is queued or running
  std::size_t unsent_ = 0;               // guarded by lock_
  // Taken before lock_ is let go by whoever sends next, so batches leave in order.
  std::mutex sending_;
  // Made with the first post. Last, so that it stops before what its work uses goes.
  std::unique_ptr<platform::Queue> queue_;
};

}  // namespace tovrin::icon
