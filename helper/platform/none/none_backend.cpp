#include "helper/platform/none/none_backend.h"

namespace tovrin::platform {
namespace {

class NoWindows final : public WindowSource {
 public:
  std::optional<std::vector<WindowInfoRecord>> copyWindowInfo() override { return std::nullopt; }
};

class NoDisplays final : public DisplaySource {
 public:
  // The span is never written: whatever the caller had in it stays there, and only the returned
  // zeros count.
  DisplayListResult activeDisplayList(std::span<std::uint32_t>) override { return {0, 0}; }
  Rect displayBounds(std::uint32_t) override { return {}; }
  std::uint32_t mainDisplayId() override { return 0; }
  std::vector<ScreenInfo> screens() override { return {}; }
  std::optional<std::string> displayUUID(std::uint32_t) override { return std::nullopt; }
  // The callback is dropped uncalled, so callers must read the displays themselves at start.
  void registerReconfigurationCallback(std::function<void()>) override {}
};

class NoWindowServer final : public WindowServerLoader {
 public:
  std::optional<WindowServerFunctions> open() override { return std::nullopt; }
};

class NoApplications final : public Applications {
 public:
  // The pid is not looked at: even the helper's own process is not reported as an application.
  std::optional<RunningApplication> runningApplication(pid_t) override { return std::nullopt; }
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
};

class NoWorkspaceEvents final : public WorkspaceEvents {
 public:
  // The handler is dropped, not stored, so it will never run.
  void addObserver(WorkspaceEventKind, WorkspaceHandler) override {}
};

}  // namespace

void fillNoneBackend(Backend& backend) {
  backend.name = "none";
  backend.windows = std::make_unique<NoWindows>();
  backend.displays = std::make_unique<NoDisplays>();
  backend.windowServer = std::make_unique<NoWindowServer>();
  backend.applications = std::make_unique<NoApplications>();
  backend.workspace = std::make_unique<NoWorkspaceEvents>();
}

}  // namespace tovrin::platform
