#include "tests/desktop/x11_wm_desktop.h"

#include "tests/desktop/desktop_session.h"
#include "tests/desktop/test_client_process.h"
#include "tests/support/eventually.h"
#include "tests/x11input/synthetic_input.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

namespace tovrin::testing {
namespace {

std::map<std::string, std::string> readEnvironment(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    auto equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

pid_t readPid(const std::string& path) {
  std::ifstream file(path);
  pid_t pid = -1;
  file >> pid;
  return pid;
}

// Running, and not only a zombie waiting for whoever reaps the orphans.
bool alive(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(") ");
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// One application: a test client process and its windows.
class X11App final : public DesktopApp {
 public:
  pid_t pid() const override { return client_.pid(); }
  bool map(const std::string& window, const Frame& where) override {
    std::ostringstream line;
    line << "map " << window << ' ' << where.x << ' ' << where.y << ' ' << where.w << ' '
         << where.h;
    return client_.command(line.str()).rfind("ok ", 0) == 0;
  }
  std::optional<Frame> frame(const std::string& window) override {
    std::istringstream words(client_.command("frame " + window));
    std::string ok;
    Frame frame;
    words >> ok >> frame.x >> frame.y >> frame.w >> frame.h;
    if (ok != "ok" || !words) return std::nullopt;
    return frame;
  }
  bool activate(const std::string& window) override {
    return client_.command("activate " + window) == "ok";
  }
  bool fullscreen(const std::string& window, bool on) override {
    return client_.command("fullscreen " + window + (on ? " on" : " off")) == "ok";
  }
  bool minimise(const std::string& window) override {
    return client_.command("minimize " + window) == "ok";
  }
  void kill() override { client_.kill(); }

 private:
  TestClient client_;
};

struct Traits {
  std::string name;
  // Why a feature is missing under this manager, by feature.
  std::map<DesktopFeature, std::string> missing;
};

const std::vector<Traits>& allTraits() {
  static const std::vector<Traits> traits = {
      {"openbox", {}},
      {"metacity", {}},
      {"i3",
       {{DesktopFeature::minimise, "i3 tiles: it has no iconic state and ignores WM_CHANGE_STATE"},
        {DesktopFeature::oneDesktopShown,
         "i3 shows a workspace on each monitor at once: the desktop switched to is the other "
         "monitor's, and the one left stays in view"}}},
      {"kwin_x11",
       {{DesktopFeature::monitorScreens,
         "KWin takes its screens from RandR outputs, not monitors: the test server's two "
         "monitors share one output, so a fullscreen window covers both"}}},
      {"xfwm4", {}},
      {"fluxbox", {}},
      {"icewm", {}},
  };
  return traits;
}

class X11WindowManagerDesktop final : public DesktopFixture {
 public:
  explicit X11WindowManagerDesktop(Traits traits) : traits_(std::move(traits)) {}
  ~X11WindowManagerDesktop() override { stop(); }

  std::string name() const override { return traits_.name; }

  bool start() override {
    if (!state_.empty()) return true;
    const std::string shared = std::string(TOVRIN_WM_STATE_ROOT) + "/" + traits_.name;
    if (!readEnvironment(shared + "/desktop.env").empty()) {
      state_ = shared;
      return true;
    }
    char pattern[] = "/tmp/tovrin-wm-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) return false;
    const std::string own = made;
    if (!run("bash '" + script("start-desktop.sh") + "' '" + own + "' " + traits_.name +
             " >/dev/null")) {
      run("rm -rf '" + own + "'");
      return false;
    }
    state_ = own;
    owned_ = true;
    return true;
  }

  void stop() override {
    if (!owned_) return;
    run("bash '" + script("stop-desktop.sh") + "' '" + state_ + "' >/dev/null 2>&1");
    run("rm -rf '" + state_ + "'");
    owned_ = false;
    state_.clear();
  }

  void enter() override {
    for (const auto& [key, value] : readEnvironment(state_ + "/desktop.env"))
      ::setenv(key.c_str(), value.c_str(), 1);
  }

  std::optional<std::string> unsupported(DesktopFeature feature) const override {
    auto found = traits_.missing.find(feature);
    if (found == traits_.missing.end()) return std::nullopt;
    return found->second;
  }

  std::unique_ptr<DesktopApp> launch() override { return std::make_unique<X11App>(); }

  // Through XTEST, which the server takes as a device's input; in the top left corner,
  // where no manager here keeps a window or a menu.
  bool makeInput(int keys, int clicks) override {
    const char* display = std::getenv("DISPLAY");
    auto input = SyntheticInput::open(display == nullptr ? "" : display);
    if (!input) return false;
    input->movePointer(5, 5);
    if (keys > 0 && !input->tapKey(keysym::letterA, keys)) return false;
    if (clicks > 0) input->clickButton(1, clicks);
    input->sync();
    return true;
  }

  bool switchDesktop(int index) override {
    TestClient client;
    return client.command("desktop " + std::to_string(index)) == "ok";
  }

  bool restartManager() override {
    const pid_t manager = readPid(state_ + "/wm.pid");
    if (manager <= 0 || ::kill(manager, SIGKILL) != 0) return false;
    // Its connection closes as it ends; start-wm.sh then waits for the new one to manage.
    if (!eventually([&] { return !alive(manager); }, 5.0)) return false;
    return run("bash '" + script("start-wm.sh") + "' '" + state_ + "' " + traits_.name +
               " >/dev/null");
  }

 private:
  static std::string script(const char* name) {
    return std::string(TOVRIN_DESKTOP_SCRIPTS) + "/" + name;
  }

  Traits traits_;
  std::string state_;
  bool owned_ = false;
};

}  // namespace

DesktopFixture& x11WindowManagerDesktop(const std::string& windowManager) {
  // Kept until the process ends; their destructors stop the desktops started here.
  static std::map<std::string, std::unique_ptr<X11WindowManagerDesktop>> desktops;
  auto& desktop = desktops[windowManager];
  if (!desktop) {
    for (const Traits& traits : allTraits()) {
      if (traits.name == windowManager) desktop = std::make_unique<X11WindowManagerDesktop>(traits);
    }
    if (!desktop) desktop = std::make_unique<X11WindowManagerDesktop>(Traits{windowManager, {}});
  }
  return *desktop;
}

}  // namespace tovrin::testing
