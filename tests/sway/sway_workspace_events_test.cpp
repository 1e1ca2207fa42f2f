// Workspace events from successive trees, on a real main loop with real processes (the
// termination comes from a pidfd) and a clock the test moves.

#include "helper/platform/shared/wayland/tree_workspace_events.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace tovrin::platform::wayland {
namespace {

struct Recorder {
  asio::io_context loop;
  std::chrono::steady_clock::time_point now{};
  std::vector<std::string> events;
  TreeWorkspaceEvents workspace{loop,
                                [](pid_t pid) {
                                  RunningApplication app;
                                  app.processIdentifier = pid;
                                  return std::optional<RunningApplication>(app);
                                },
                                [this] { return now; }};

  Recorder() {
    auto record = [this](const char* kind) {
      return [this, kind](const std::optional<RunningApplication>& app) {
        std::string event = kind;
        if (app) event.append(" ").append(std::to_string(app->processIdentifier));
        events.push_back(event);
      };
    };
    workspace.addObserver(WorkspaceEventKind::didLaunchApplication, record("launched"));
    workspace.addObserver(WorkspaceEventKind::didActivateApplication, record("activated"));
    workspace.addObserver(WorkspaceEventKind::didTerminateApplication, record("terminated"));
    workspace.addObserver(WorkspaceEventKind::activeSpaceDidChange, record("space"));
  }

  std::vector<std::string> update(const CompositorTree& tree, bool initial = false) {
    events.clear();
    workspace.update(tree, initial);
    loop.restart();
    loop.poll();
    return events;
  }
};

CompositorTree treeWith(std::vector<pid_t> pids, pid_t focused, std::int64_t workspace) {
  CompositorTree tree;
  for (pid_t pid : pids) tree.owners[pid] = Owner{pid, "app", ""};
  tree.focusedPid = focused;
  tree.focusedWorkspace = workspace;
  return tree;
}

using Events = std::vector<std::string>;

TEST(SwayWorkspaceEvents, LaunchActivationSpaceAndTermination) {
  pid_t child = fork();
  if (child == 0) {
    // Gone with the test, however it ends: it holds the test's output open.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    pause();
    _exit(0);
  }
  pid_t self = getpid();
  std::string me = std::to_string(self), other = std::to_string(child);
  Recorder r;
  EXPECT_EQ(r.update(treeWith({self}, self, 1), true), Events{}) << "what was there is not news";
  EXPECT_EQ(r.update(treeWith({self, child}, child, 1)),
            (Events{"launched " + other, "activated " + other}));
  EXPECT_EQ(r.update(treeWith({self, child}, self, 2)), (Events{"activated " + me, "space"}));

  // A short spell without focus, back to the same process: nothing. A lasting one: again.
  EXPECT_EQ(r.update(treeWith({self, child}, 0, 3)), Events{"space"});
  r.now += std::chrono::milliseconds(300);
  EXPECT_EQ(r.update(treeWith({self, child}, self, 2)), Events{"space"});
  EXPECT_EQ(r.update(treeWith({self, child}, 0, 2)), Events{});
  r.now += std::chrono::seconds(5);
  EXPECT_EQ(r.update(treeWith({self, child}, self, 2)), Events{"activated " + me});

  // The exit ends it once, even while its view still lingers in the next tree.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  r.events.clear();
  for (int i = 0; i < 200 && r.events.empty(); ++i) {
    r.loop.restart();
    r.loop.run_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(r.events, Events{"terminated " + other});
  EXPECT_EQ(r.update(treeWith({self}, self, 2)), Events{});
}

}  // namespace
}  // namespace tovrin::platform::wayland
