// Activations from successive desktop states, with time scripted: the window manager's
// brief passage through "no active window" is not a new activation, a lasting absence is.

#include "helper/platform/backends/x11/x11_workspace_events.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <unistd.h>

#include <vector>

namespace tovrin::platform::x11 {
namespace {

struct Step {
  pid_t active;               // 0: no active window
  double after = 0;           // seconds since the step before
  bool answeredNone = false;  // the frontmost query answered none before this step
  bool known = true;          // the active process can be told as an application yet
};

struct ActivationCase {
  const char* what;
  std::vector<Step> steps;     // after an initial state with `first` active
  std::vector<int> activated;  // which processes were announced: 0 first, 1 second
};

TEST(X11WorkspaceEvents, ReturnsToTheSameProcessCountOnlyAfterARealAbsence) {
  const pid_t first = ::getpid(), second = ::getppid();
  const ActivationCase cases[] = {
      {"brief passage between two windows", {{0}, {first, 0.05}}, {}},
      {"absence that lasted", {{0}, {first, 0.6}}, {0}},
      {"absence the frontmost query answered", {{0}, {first, 0.05, true}}, {0}},
      {"absence that lasted, in steps", {{0}, {0, 0.3}, {first, 0.3}}, {0}},
      {"another process, however briefly", {{0}, {second, 0.05}, {0}, {second, 0.05}}, {1}},
      {"back and forth", {{second}, {first, 0.05}, {0}, {first, 0.7}}, {1, 0, 0}},
      {"not yet known as an application", {{second, 0, false, false}, {second}}, {1}},
      {"back, not yet known", {{0}, {first, 0.6, false, false}, {first, 0.01}}, {0}},
  };
  for (const ActivationCase& c : cases) {
    asio::io_context loop;
    double now = 100;
    bool known = true;
    X11WorkspaceEvents events(
        loop,
        [&known](pid_t pid) {
          return known ? std::optional(RunningApplication{std::nullopt, "App", pid}) : std::nullopt;
        },
        [&now] { return now; });
    std::vector<int> activated;
    events.addObserver(WorkspaceEventKind::didActivateApplication,
                       [&](const std::optional<RunningApplication>& app) {
                         activated.push_back(app->processIdentifier == first ? 0 : 1);
                       });
    DesktopState state;
    state.managedPids = {first, second};
    state.activePid = first;
    state.initial = true;
    events.update(state, state.initial);
    state.initial = false;
    for (const Step& step : c.steps) {
      now += step.after;
      if (step.answeredNone) events.noFrontmostAnswered();
      known = step.known;
      state.activePid = step.active;
      events.update(state, state.initial);
    }
    loop.poll();
    EXPECT_EQ(activated, c.activated) << c.what;
  }
}

}  // namespace
}  // namespace tovrin::platform::x11
