#pragma once
// Snapshots on request and pushed at the host's chosen rate, each followed by the
// fullscreen and screen-capture check with the same window list (`afterSnapshot`).
// Main queue only.

#include "helper/apps/app_directory.h"
#include "helper/platform/clock.h"
#include "helper/platform/geometry.h"
#include "helper/platform/queues.h"
#include "helper/platform/window_source.h"
#include "helper/protocol/line_writer.h"
#include "helper/windows/window_entry.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

struct PollerServices {
  LineSink& output;
  const platform::Clock& clock;
  platform::Queue& mainQueue;
  platform::WindowSource& windowSource;
  AppDirectory& apps;
  // The Dock's frame for the snapshot line, or nothing.
  std::function<std::optional<Rect>()> dockFrame;
  // Runs after each snapshot line with the same window list and the window source's
  // change count taken before it was read (nothing when the source cannot tell).
  std::function<void(const std::vector<WindowEntry>& windows,
                     std::optional<std::uint64_t> listChanges)>
      afterSnapshot;
  // Told each new push rate (0: stopped).
  std::function<void(double hz)> rateChanged;
};

// A positive request clamped into [minPollHz, maxPollHz]; anything else is 0 (stop).
double clampPollRate(double requested);

// The poll timer's leeway: 5 % of the interval, in whole microseconds.
std::chrono::microseconds pollLeeway(double hz);

class Poller {
 public:
  explicit Poller(const PollerServices& services) : services_(services) {}
  ~Poller();
  Poller(const Poller&) = delete;
  Poller& operator=(const Poller&) = delete;

  // The "snapshot" command: the snapshot line with its id, or "window list
  // unavailable" and nothing else.
  void answerSnapshot(std::int64_t id);

  // Changes the push rate (0 stops); the first push at a new rate comes at once. An
  // unchanged rate changes nothing, not even the timer's phase.
  void setRate(double requested);
  // One push: a snapshot with "id" null, the check, and the identity cache pruned to
  // the windows' owners. Nothing at all when the window list cannot be read.
  void pollTick();

  double hz() const { return hz_; }

 private:
  // Sends the snapshot line and runs the check; the list, or nothing when unreadable.
  const std::vector<WindowEntry>* sendSnapshot(std::optional<std::int64_t> id);
  // Brings windows_ and windowsJSON_ up to date; false when the list cannot be read.
  bool readWindows();

  PollerServices services_;
  // The last list read and its part of the line. While the window source's change count
  // and the identity cache's stay as they were, a list read now would be the same, and
  // so would its text: a push on an unchanged desktop formats only the time and the Dock.
  std::vector<WindowEntry> windows_;
  std::string windowsJSON_;
  std::optional<std::uint64_t> readAtChange_;  // nothing: the next push reads again
  std::uint64_t readAtAppsChange_ = 0;
  // The line's parts around windowsJSON_, their storage kept for the next line.
  std::string head_;
  std::string tail_;
  double hz_ = 0;
  std::unique_ptr<platform::Timer> timer_;  // present exactly while hz_ > 0
};

}  // namespace tovrin
