// The common desktop cases on this program's KWin (the machine's 5, or the 6 of the
// Debian root): native Wayland windows of the test client, found, activated, minimised
// and switched between virtual desktops by scripts run in KWin.

#include "tests/desktop/desktop_cases.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/kwin/kwin_desktop.h"
#include "tests/support/eventually.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tovrin::testing {
namespace {

using nlohmann::json;

const char* const appId = "org.tovrin.Cases";

// Script text that leaves the window of `pid` titled `title` in `w`, or null; KWin 6
// lists windows, KWin 5 clients.
std::string findWindow(pid_t pid, const std::string& title) {
  return "var l = typeof workspace.windowList === 'function' ? workspace.windowList() : "
         "workspace.clientList();\n"
         "var w = null;\n"
         "for (var i = 0; i < l.length; ++i) if (l[i].pid === " +
         std::to_string(pid) + " && l[i].caption === " + json(title).dump() + ") w = l[i];\n";
}

// Which test client maps the windows: the Wayland one, or the X11 one through XWayland.
enum class Client { wayland, xwayland };

class KwinApp final : public DesktopApp {
 public:
  KwinApp(KwinDesktop& kwin, Client kind)
      : kwin_(kwin),
        kind_(kind),
        client_(kind == Client::wayland ? kwin.waylandClient() : kwin.x11Client()) {}

  pid_t pid() const override { return client_->pid(); }
  // KWin 5 hands its scripts an X11 window's class lower-cased, and the helper has no
  // other source of the name there.
  std::string appName() const override {
    if (kind_ == Client::wayland) return appId;
    return kwin_.version().rfind("5.", 0) == 0 ? "tovrintestclient" : "TovrinTestClient";
  }

  // KWin places a Wayland window, keeping the size asked for; an X11 one keeps the place
  // its client asks for.
  bool map(const std::string& window, const Frame& where) override {
    const std::string w = std::to_string(static_cast<int>(where.w));
    const std::string h = std::to_string(static_cast<int>(where.h));
    const std::string answer =
        kind_ == Client::wayland
            ? client_->command("map " + window + " " + w + " " + h + " " + appId)
            : client_->command("map " + window + " " + std::to_string(static_cast<int>(where.x)) +
                               " " + std::to_string(static_cast<int>(where.y)) + " " + w + " " + h);
    return answer.rfind("ok", 0) == 0 && eventually([&] { return frame(window).has_value(); });
  }

  std::optional<Frame> frame(const std::string& window) override {
    std::optional<std::string> text = kwin_.evaluate(
        findWindow(pid(), title(window)),
        "w ? JSON.stringify([w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width, "
        "w.frameGeometry.height]) : ''");
    if (!text || text->empty()) return std::nullopt;
    json values = json::parse(*text, nullptr, false);
    if (!values.is_array() || values.size() != 4) return std::nullopt;
    return Frame{values[0].get<double>(), values[1].get<double>(), values[2].get<double>(),
                 values[3].get<double>()};
  }

  bool activate(const std::string& window) override {
    return onWindow(window,
                    "if (typeof workspace.windowList === 'function') workspace.activeWindow = w; "
                    "else workspace.activeClient = w;");
  }

  bool fullscreen(const std::string& window, bool on) override {
    return client_->command("fullscreen " + window + (on ? " on" : " off")) == "ok";
  }

  bool minimise(const std::string& window) override {
    return onWindow(window, "w.minimized = true;");
  }

  void kill() override { client_->kill(); }

 private:
  // Runs `body` on the window in KWin; true once it has run there.
  bool onWindow(const std::string& window, const std::string& body) {
    std::optional<std::string> found = kwin_.evaluate(
        findWindow(pid(), title(window)) + "if (w) { " + body + " }\n", "w ? 'yes' : ''");
    return found && *found == "yes";
  }

  // The X11 test client names its windows "tovrin test NAME".
  std::string title(const std::string& window) const {
    return kind_ == Client::wayland ? window : "tovrin test " + window;
  }

  KwinDesktop& kwin_;
  Client kind_;
  std::unique_ptr<ClientProcess> client_;
};

class KwinCasesDesktop final : public DesktopFixture {
 public:
  KwinCasesDesktop(std::string name, Client kind) : name_(std::move(name)), kind_(kind) {}
  std::string name() const override { return name_; }

  // The program's one KWin, started on first use and stopped at the program's end.
  bool start() override {
    kwin_ = &sharedKwin();
    return true;
  }
  void stop() override {}

  void enter() override {
    environment_.emplace(kwin_->helperEnvironment());
    switchDesktop(0);
  }
  void leave() override { environment_.reset(); }

  std::optional<std::string> unsupported(DesktopFeature feature) const override {
    switch (feature) {
      case DesktopFeature::windowsOutliveManager:
        return "a Wayland compositor takes its clients' windows with it";
      case DesktopFeature::makeInput:
        return "the helper counts input from the kernel's devices, and this machine has none a "
               "test can write to (no /dev/uinput); KWin's fake input reaches KWin, not the "
               "kernel";
      case DesktopFeature::minimise:
      case DesktopFeature::restartManager:
      case DesktopFeature::monitorScreens:
      case DesktopFeature::oneDesktopShown:
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::unique_ptr<DesktopApp> launch() override { return std::make_unique<KwinApp>(*kwin_, kind_); }

  // KWin 6 names its desktops by object, KWin 5 by number from 1.
  bool switchDesktop(int index) override {
    const std::string i = std::to_string(index);
    return kwin_->runScriptToEnd(
        "workspace.currentDesktop = typeof workspace.windowList === "
        "'function' ? workspace.desktops[" +
        i + "] : " + i + " + 1;");
  }

  // On the same bus and Wayland socket, so the helper's environment still names it.
  bool restartManager() override {
    try {
      kwin_->restart();
    } catch (const std::exception&) {
      return false;
    }
    return true;
  }

 private:
  std::string name_;
  Client kind_;
  KwinDesktop* kwin_ = nullptr;
  std::optional<ScopedEnvironment> environment_;
};

}  // namespace

DesktopFixture& desktopUnderTest(const std::string& name) {
  static KwinCasesDesktop wayland("kwin", Client::wayland);
  static KwinCasesDesktop xwayland("kwin_xwayland", Client::xwayland);
  return name == xwayland.name() ? static_cast<DesktopFixture&>(xwayland) : wayland;
}

// The machine's KWin or the root's newer one, whichever the program runs on; native
// windows, and X11 ones through XWayland.
INSTANTIATE_TEST_SUITE_P(kwin, DesktopCases, ::testing::Values(std::string("kwin")));
INSTANTIATE_TEST_SUITE_P(kwin_xwayland, DesktopCases,
                         ::testing::Values(std::string("kwin_xwayland")));

}  // namespace tovrin::testing
