#include "helper/app/execute.h"

#include "helper/apps/app_info_line.h"
#include "helper/fullscreen/fullscreen_commands.h"
#include "helper/input/diag_line.h"
#include "helper/input/input_access_reply.h"
#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"
#include "helper/windows/displays_line.h"

#include <chrono>
#include <cstdlib>

namespace tovrin {

void quit(Instances& instances) {
  // Replies to the lines before "quit" leave now, not after the waits below.
  flushHeldLines();
  // Input counting off, synchronously on the input queue: the timer is cancelled and
  // the activity ended before the process ends.
  instances.inputPoller.get().setCounting(false);
  // Then the replies still being worked on off the main thread leave: the permission
  // readings under way or queued, and the icon changes already queued. One deadline
  // holds both waits, so the exit comes no later than iconQuitGraceSeconds from now,
  // whatever the waits give.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(iconQuitGraceSeconds));
  instances.inputAccess.awaitAnswered(deadline);
  instances.appIcon.awaitAnswered(deadline);
  std::exit(0);
}

namespace {

// One row per command; each says where its work runs.
struct Rows {
  Instances& in;

  // main thread
  void operator()(const commands::Snapshot& c) { in.poller.answerSnapshot(c.id); }
  // main thread; no reply
  void operator()(const commands::SetPollRate& c) { in.poller.setRate(c.hz); }
  // main thread
  void operator()(const commands::Ping& c) { in.output.send(pongLine(c.id)); }
  // main thread
  void operator()(const commands::Displays& c) {
    const auto mainId = in.displayCache.mainDisplayId();
    // Always a fresh reading, which also renews the cache for the fullscreen checks.
    in.output.send(displaysLine(c.id, in.displayCache.refresh(), mainId));
  }
  // main thread
  void operator()(const commands::Frontmost& c) {
    answerFrontmost(c.id, in.fullscreen, in.frontmost, in.output);
  }
  // main thread
  void operator()(const commands::AppInfo& c) {
    in.apps.invalidate(c.pid);  // always the platform's current answer
    in.output.send(appInfoLine(c.id, c.pid, in.apps.identity(c.pid)));
  }
  // permission queue, asynchronously. The replies held for this read leave first: the
  // queue's reply may overtake only the replies of later commands.
  void operator()(const commands::InputAccess& c) {
    flushHeldLines();
    in.inputAccess.request(c.id);
  }
  // input poller's queue, synchronously
  void operator()(const commands::SetInputCounting& c) {
    flushHeldLines();
    in.inputPoller.get().setCounting(c.on);
  }
  // main thread
  void operator()(const commands::Diag& c) {
    in.output.send(diagLine(c.id, in.processInfo, in.responsiblePidFunction));
  }
  // main thread
  void operator()(const commands::FullscreenState& c) {
    answerFullscreenState(c.id, in.fullscreen, in.output);
  }
  // icon queue, asynchronously
  void operator()(const commands::SetAppIcon& c) {
    flushHeldLines();
    in.appIcon.submit(c);
  }
  // main thread, which blocks until the process ends
  void operator()(const commands::Quit&) { quit(in); }
};

}  // namespace

void execute(const Command& command, Instances& instances) {
  std::visit(Rows{instances}, command);
}

}  // namespace tovrin
