// The common desktop cases on this program's KWin (the machine's 5, or the 6 of the
// Debian root): native Wayland windows of the test client, found, activated, minimised
// and switched between virtual desktops by scripts run in KWin.

#include "tests/desktop/desktop_cases.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/kwin/kwin_desktop.h"
#include "tests/support/eventually.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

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

class KwinApp final : public DesktopApp {
 public:
  explicit KwinApp(KwinDesktop& kwin) : kwin_(kwin), client_(kwin.waylandClient()) {}

  pid_t pid() const override { return client_->pid(); }
  std::string appName() const override { return appId; }

  // KWin places the window; it keeps the size asked for.
  bool map(const std::string& window, const Frame& where) override {
    return client_->command("map " + window + " " + std::to_string(static_cast<int>(where.w)) +
                            " " + std::to_string(static_cast<int>(where.h)) + " " + appId) ==
               "ok" &&
           eventually([&] { return frame(window).has_value(); });
  }

  std::optional<Frame> frame(const std::string& window) override {
    std::optional<std::string> text = kwin_.evaluate(
        findWindow(pid(), window),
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
    std::optional<std::string> found =
        kwin_.evaluate(findWindow(pid(), window) + "if (w) { " + body + " }\n", "w ? 'yes' : ''");
    return found && *found == "yes";
  }

  KwinDesktop& kwin_;
  std::unique_ptr<ClientProcess> client_;
};

class KwinCasesDesktop final : public DesktopFixture {
 public:
  std::string name() const override { return "kwin"; }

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
      case DesktopFeature::restartManager:
        return "Wayland windows end with their compositor: none is left to track once KWin "
               "is killed (the helper under a killed and restarted KWin: "
               "KwinHelper.ZKwinKilledAndRestartedUnderTheHelper)";
      case DesktopFeature::makeInput:
        return "the helper counts input from the kernel's devices, and this machine has none a "
               "test can write to (no /dev/uinput); KWin's fake input reaches KWin, not the "
               "kernel";
      case DesktopFeature::minimise:
      case DesktopFeature::monitorScreens:
      case DesktopFeature::oneDesktopShown:
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::unique_ptr<DesktopApp> launch() override { return std::make_unique<KwinApp>(*kwin_); }

  // KWin 6 names its desktops by object, KWin 5 by number from 1.
  bool switchDesktop(int index) override {
    const std::string i = std::to_string(index);
    return kwin_->runScriptToEnd(
        "workspace.currentDesktop = typeof workspace.windowList === "
        "'function' ? workspace.desktops[" +
        i + "] : " + i + " + 1;");
  }

  bool restartManager() override { return false; }

 private:
  KwinDesktop* kwin_ = nullptr;
  std::optional<ScopedEnvironment> environment_;
};

}  // namespace

DesktopFixture& desktopUnderTest(const std::string&) {
  static KwinCasesDesktop desktop;
  return desktop;
}

// The machine's KWin or the root's newer one, whichever the program runs on.
INSTANTIATE_TEST_SUITE_P(kwin, DesktopCases, ::testing::Values(std::string("kwin")));

}  // namespace tovrin::testing
