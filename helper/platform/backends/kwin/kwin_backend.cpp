#include "helper/platform/backends/kwin/kwin_backend.h"

#include "helper/platform/backends/kwin/kwin_input.h"
#include "helper/platform/backends/kwin/kwin_mirror.h"
#include "helper/platform/backends/kwin/kwin_windows.h"
#include "helper/platform/shared/linux/held_activity.h"
#include "helper/platform/shared/linux/linux_services.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/linux/mirror_window_source.h"
#include "helper/platform/shared/pipewire/capture_window_server.h"
#include "helper/platform/shared/wayland/tree_applications.h"
#include "helper/platform/shared/wayland/tree_services.h"
#include "helper/platform/shared/wayland/tree_workspace_events.h"
#include "helper/platform/shared/wayland/wayland_input.h"

#include <chrono>
#include <cstdlib>

namespace tovrin::platform {
namespace {

// The probe runs before anything else at start-up.
constexpr std::chrono::milliseconds probeTimeout{300};

}  // namespace

bool kwinBackendAvailable() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return false;
  return kwin::kwinAnswers(probeTimeout);
}

namespace {

void fillKwinDesktop(Backend& backend, asio::io_context& mainLoop) {
  // Lives as long as the process, like the backend that refers to it.
  auto* session = new kwin::KwinMirror(mainLoop);
  auto applications = std::make_unique<wayland::TreeApplications<kwin::KwinMirror>>(
      *session, DesktopEntries::forCurrentUser());
  auto* identify = applications.get();
  auto workspace = std::make_unique<wayland::TreeWorkspaceEvents>(
      mainLoop, [identify](pid_t pid) { return identify->runningApplication(pid); });
  auto* events = workspace.get();
  session->onUpdate([events](const wayland::CompositorTree& tree, bool initial) {
    events->update(tree, initial);
  });
  session->start();

  backend.name = "kwin";
  // Outside a timer's tick only a barrier of its own could tell the change count (each
  // costs a call), and the list read after it makes one anyway.
  backend.windows = std::make_unique<MirrorWindowSource<kwin::KwinMirror>>(
      *session,
      [](kwin::KwinMirror& mirror, WindowInfoSink& sink) {
        kwin::readWindowRecords(mirror.state(), sink);
      },
      ChangeCountRead::onTicksOnly);
  backend.displays =
      std::make_unique<MirrorDisplaySource<kwin::KwinMirror>>(*session, MainDisplay::atOrigin);
  backend.windowServer = pipewire::withScreenCastWatch(
      // The spaces and the Dock are asked for right after the window list or the
      // frontmost application, whose barrier brought the mirror up to date: they read it
      // as it is.
      wayland::makeTreeWindowServer(
          [session] { return session->current() ? &session->tree() : nullptr; }),
      mainLoop);
  backend.applications = std::move(applications);
  backend.workspace = std::move(workspace);
  backend.input = std::make_unique<kwin::KwinInputSource>(session->pointer());
  // Held exactly while input counting is on, the only time the pointer is read: KWin
  // reports the pointer's moves only then, so the mouse does not wake an idle helper.
  backend.activity = std::make_unique<HeldActivity>(
      mainLoop, [session](bool held) { session->setPointerWanted(held); });
  backend.permissions = std::make_unique<wayland::WaylandPermissions>("org_kde_kwin_fake_input");
}

}  // namespace

bool probeKwinBackend() {
  return kwinBackendAvailable();
}

void fillKwinBackend(Backend& backend, const BackendStart& start) {
  fillLinuxServices(backend);
  fillKwinDesktop(backend, start.mainLoop);
}

}  // namespace tovrin::platform
