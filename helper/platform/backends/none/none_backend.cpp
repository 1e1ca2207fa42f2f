#include "helper/platform/backends/none/none_backend.h"

#include <unistd.h>

#include <atomic>
#include <limits>

namespace tovrin::platform {
namespace {

class NoWindows final : public WindowSource {
 public:
  bool readWindowInfo(WindowInfoSink&) override { return false; }
};

class NoDisplays final : public DisplaySource {
 public:
  DisplayListResult activeDisplayList(std::span<std::uint32_t>) override { return {0, 0}; }
  Rect displayBounds(std::uint32_t) override { return {}; }
  std::uint32_t mainDisplayId() override { return 0; }
  std::vector<ScreenInfo> screens() override { return {}; }
  std::optional<std::string> displayUUID(std::uint32_t) override { return std::nullopt; }
  void registerReconfigurationCallback(std::function<void()>) override {}
};

class NoWindowServer final : public WindowServerLoader {
 public:
  std::optional<WindowServerFunctions> open() override { return std::nullopt; }
};

class NoApplications final : public Applications {
 public:
  std::optional<RunningApplication> runningApplication(pid_t) override { return std::nullopt; }
  std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
};

class NoWorkspaceEvents final : public WorkspaceEvents {
 public:
  void addObserver(WorkspaceEventKind, WorkspaceHandler) override {}
};

// No window server: nothing is ever counted or held, and no event has ever happened.
class NoInput final : public InputSource {
 public:
  std::uint64_t flagsState() override { return 0; }
  std::uint32_t counterForEventType(std::uint32_t) override { return 0; }
  bool isSecureEventInputEnabled() override { return false; }
  std::optional<Point> pointerLocation() override { return std::nullopt; }
  // Infinite, so input counting drops to its idle rate at once.
  double secondsSinceLastEventType(std::uint32_t) override {
    return std::numeric_limits<double>::infinity();
  }
};

// Nothing to keep awake: the tokens only pair each begin with its end.
class TokenOnlyActivity final : public ProcessActivity {
 public:
  ActivityToken begin(std::uint64_t, std::string_view) override { return ++next_; }
  void end(ActivityToken) override {}

 private:
  std::atomic<ActivityToken> next_{0};
};

class NoPermissions final : public Permissions {
 public:
  bool preflightListenEventAccess() override { return false; }
  bool preflightPostEventAccess() override { return false; }
  bool isProcessTrusted() override { return false; }
};

// Nothing is watched: the helper relies on its other exit paths.
class NoParentWatch final : public ProcessExitWatch {
 public:
  bool watch(pid_t, Task, Task) override { return false; }
};

// This process and its parent; no other process can be looked at.
class OwnProcessInfo final : public ProcessInfo {
 public:
  std::int32_t pid() override { return ::getpid(); }
  std::int32_t parentPid() override { return ::getppid(); }
  int pathOfPid(std::int32_t, std::span<char>) override { return -1; }
  ResponsiblePidFunction lookUpResponsiblePidFunction() override { return nullptr; }
};

// No folder icons and no suite to share: every change reports that it failed.
class NoIcons final : public IconService {
 public:
  std::optional<std::string> resolvedPath(const std::string&) override { return std::nullopt; }
  std::optional<IconImage> loadImage(const std::string&) override { return std::nullopt; }
  bool setFolderIcon(const IconImage*, const std::string&) override { return false; }
};

class NoDefaults final : public Defaults {
 public:
  std::unique_ptr<DefaultsSuite> openSuite(std::string_view) override { return nullptr; }
};

class NoNotifications final : public DistributedNotifications {
 public:
  void post(std::string_view, std::string_view) override {}
};

}  // namespace

void fillNoneBackend(Backend& backend) {
  backend.name = "none";
  backend.windows = std::make_unique<NoWindows>();
  backend.displays = std::make_unique<NoDisplays>();
  backend.windowServer = std::make_unique<NoWindowServer>();
  backend.applications = std::make_unique<NoApplications>();
  backend.workspace = std::make_unique<NoWorkspaceEvents>();
  backend.input = std::make_unique<NoInput>();
  backend.activity = std::make_unique<TokenOnlyActivity>();
  backend.permissions = std::make_unique<NoPermissions>();
  backend.parentWatch = std::make_unique<NoParentWatch>();
  backend.processInfo = std::make_unique<OwnProcessInfo>();
  backend.icons = std::make_unique<NoIcons>();
  backend.defaults = std::make_unique<NoDefaults>();
  backend.notifications = std::make_unique<NoNotifications>();
}

}  // namespace tovrin::platform
