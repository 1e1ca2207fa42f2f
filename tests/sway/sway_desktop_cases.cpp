// The common desktop cases on this program's sway (the machine's, or the newer one of
// the Debian root): native Wayland windows of the test client, on workspaces of their
// own on HEADLESS-1, found, focused and switched through sway's IPC.

#include "tests/desktop/desktop_cases.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/support/eventually.h"
#include "tests/support/scoped_environment.h"
#include "tests/sway/sway_session.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tovrin::testing {
namespace {

using nlohmann::json;

// Clear of the workspaces the other sway tests use.
constexpr int firstWorkspace = 31;
const char* const appId = "org.tovrin.Cases";

// The view of `pid` titled `title` in a get_tree reply, tiled or floating.
const json* findView(const json& node, pid_t pid, const std::string& title) {
  if (node.value("pid", -1) == pid && node.value("name", std::string()) == title) return &node;
  for (const char* children : {"nodes", "floating_nodes"}) {
    if (!node.contains(children)) continue;
    for (const json& child : node[children]) {
      if (const json* found = findView(child, pid, title)) return found;
    }
  }
  return nullptr;
}

// Which test client maps the windows: the Wayland one, or the X11 one through XWayland.
enum class Client { wayland, xwayland };

class SwayApp final : public DesktopApp {
 public:
  SwayApp(SwaySession& sway, Client kind)
      : sway_(sway),
        kind_(kind),
        client_(kind == Client::wayland ? sway.waylandClient() : sway.x11Client()) {}

  pid_t pid() const override { return client_->pid(); }
  std::string appName() const override {
    return kind_ == Client::wayland ? appId : "TovrinTestClient";
  }

  // Sway tiles: the view gets the place and size sway gives it on the output asked for.
  bool map(const std::string& window, const Frame& where) override {
    if (!sway_.command(std::string("focus output ") +
                       (where.x >= 1280 ? "HEADLESS-2" : "HEADLESS-1")))
      return false;
    const std::string w = std::to_string(static_cast<int>(where.w));
    const std::string h = std::to_string(static_cast<int>(where.h));
    const std::string answer =
        kind_ == Client::wayland
            ? client_->command("map " + window + " " + w + " " + h + " " + appId)
            : client_->command("map " + window + " " + std::to_string(static_cast<int>(where.x)) +
                               " " + std::to_string(static_cast<int>(where.y)) + " " + w + " " + h);
    return answer.rfind("ok", 0) == 0 && eventually([&] { return frame(window).has_value(); });
  }

  // The view's rectangle with its title bar, which sway's "rect" leaves out and
  // "deco_rect" has.
  std::optional<Frame> frame(const std::string& window) override {
    json tree = json::parse(sway_.tree(), nullptr, false);
    if (tree.is_discarded()) return std::nullopt;
    const json* view = findView(tree, pid(), title(window));
    if (view == nullptr) return std::nullopt;
    const json& rect = (*view)["rect"];
    const double title = (*view)["deco_rect"]["height"].get<double>();
    return Frame{rect["x"].get<double>(), rect["y"].get<double>() - title,
                 rect["width"].get<double>(), rect["height"].get<double>() + title};
  }

  bool activate(const std::string& window) override {
    return sway_.command("[pid=" + std::to_string(pid()) + " title=\"^" + title(window) +
                         "$\"] focus");
  }

  bool fullscreen(const std::string& window, bool on) override {
    return client_->command("fullscreen " + window + (on ? " on" : " off")) == "ok";
  }

  bool minimise(const std::string&) override { return false; }
  void kill() override { client_->kill(); }

 private:
  // The X11 test client names its windows "tovrin test NAME".
  std::string title(const std::string& window) const {
    return kind_ == Client::wayland ? window : "tovrin test " + window;
  }

  SwaySession& sway_;
  Client kind_;
  std::unique_ptr<ClientProcess> client_;
};

class SwayDesktop final : public DesktopFixture {
 public:
  SwayDesktop(std::string name, Client kind) : name_(std::move(name)), kind_(kind) {}
  std::string name() const override { return name_; }

  // The program's one sway, started on first use and stopped at the program's end.
  bool start() override {
    sway_ = &sharedSway();
    return sway_->running();
  }
  void stop() override {}

  void enter() override {
    environment_.emplace(sway_->helperEnvironment());
    switchDesktop(0);
  }
  void leave() override { environment_.reset(); }

  std::vector<Frame> displays() const override { return {{0, 0, 1280, 720}, {1280, 0, 1280, 720}}; }

  std::optional<std::string> unsupported(DesktopFeature feature) const override {
    switch (feature) {
      case DesktopFeature::minimise:
        return "sway tiles: it has no minimised state (its scratchpad hides views; "
               "SwayHelper.SnapshotListsNativeAndXWaylandViewsAndDropsHiddenOnes)";
      case DesktopFeature::restartManager:
        return "the test session cannot start sway again on the sockets the helper was "
               "given (the helper under a killed sway: SwayHelper.CompositorKilledUnderTheHelper)";
      case DesktopFeature::windowsOutliveManager:
        return "a Wayland compositor takes its clients' windows with it";
      case DesktopFeature::makeInput:
        return "the helper counts input from the kernel's devices, and this machine has none a "
               "test can write to (no /dev/uinput); sway's virtual keyboard reaches sway, not "
               "the kernel";
      case DesktopFeature::monitorScreens:
      case DesktopFeature::oneDesktopShown:
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::unique_ptr<DesktopApp> launch() override { return std::make_unique<SwayApp>(*sway_, kind_); }

  // On HEADLESS-1, whichever output has the focus: a new workspace opens on that one.
  bool switchDesktop(int index) override {
    return sway_->command("focus output HEADLESS-1; workspace " +
                          std::to_string(firstWorkspace + index));
  }

  bool restartManager() override { return false; }

 private:
  std::string name_;
  Client kind_;
  SwaySession* sway_ = nullptr;
  std::optional<ScopedEnvironment> environment_;
};

}  // namespace

DesktopFixture& desktopUnderTest(const std::string& name) {
  static SwayDesktop wayland("sway", Client::wayland);
  static SwayDesktop xwayland("sway_xwayland", Client::xwayland);
  return name == xwayland.name() ? static_cast<DesktopFixture&>(xwayland) : wayland;
}

// The machine's sway or the root's newer one, whichever the program runs on; native
// windows, and X11 ones through XWayland.
INSTANTIATE_TEST_SUITE_P(sway, DesktopCases, ::testing::Values(std::string("sway")));
INSTANTIATE_TEST_SUITE_P(sway_xwayland, DesktopCases,
                         ::testing::Values(std::string("sway_xwayland")));

}  // namespace tovrin::testing
