#include "tests/gnome/gnome_desktop.h"

#include "tests/gnome/gnome_shell.h"
#include "tests/gnome/remote_input.h"
#include "tests/gnome/shell_eval.h"
#include "tests/support/eventually.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace tovrin::testing {
namespace {

// The Shell's window `title` of the process `pid`, as a JavaScript expression.
std::string windowIn(pid_t pid, const std::string& title) {
  return "global.display.list_all_windows().find(w => w.get_pid() === " + std::to_string(pid) +
         " && w.get_title() === " + nlohmann::json(title).dump() + ")";
}

// Whether `condition`, JavaScript about the window `w`, holds; false without the window.
bool windowIs(pid_t pid, const std::string& title, const std::string& condition) {
  std::optional<nlohmann::json> value = evalInShell("(() => { const w = " + windowIn(pid, title) +
                                                    "; return !!w && (" + condition + "); })()");
  return value && *value == true;
}

// One gjs process whose GTK windows the test names, each opened by map(); none at first.
class GnomeApp final : public DesktopApp {
 public:
  GnomeApp() : process_(std::make_unique<TestWindow>("")) {}

  pid_t pid() const override { return pid_; }
  // From the desktop entry of the application id (start-gnome-shell.sh writes it).
  std::string appName() const override { return "Tovrin Test Window"; }
  std::string desktopEntryId() const override { return "com.tovrin.TestWindow"; }

  bool map(const std::string& window, const Frame& where) override {
    if (!process_->command("open " + std::to_string(static_cast<int>(where.w)) + " " +
                           std::to_string(static_cast<int>(where.h)) + " " + window) ||
        !eventually([&] { return windowIs(pid_, window, "true"); })) {
      return false;
    }
    // Placed where asked, as a user drags it. The Shell places a new window once it has
    // drawn, over any move before: moved again until it stays, or as near as the Shell
    // lets it (clear of the top bar, on a monitor); the cases read where it ended up.
    const std::string move = windowIn(pid_, window) + ".move_resize_frame(false, " +
                             std::to_string(where.x) + ", " + std::to_string(where.y) + ", " +
                             std::to_string(where.w) + ", " + std::to_string(where.h) + ")";
    eventually(
        [&] {
          if (frame(window) == where) return true;
          evalInShell(move);
          return false;
        },
        2.0);
    return true;
  }

  std::optional<Frame> frame(const std::string& window) override {
    std::optional<nlohmann::json> value = evalInShell(
        "(() => { const w = " + windowIn(pid_, window) +
        "; if (!w) return null; const r = w.get_frame_rect(); return [r.x, r.y, r.width, "
        "r.height]; })()");
    if (!value || !value->is_array() || value->size() != 4) return std::nullopt;
    return Frame{(*value)[0].get<double>(), (*value)[1].get<double>(), (*value)[2].get<double>(),
                 (*value)[3].get<double>()};
  }

  bool activate(const std::string& window) override {
    evalInShell(windowIn(pid_, window) + "?.activate(global.get_current_time())");
    return eventually([&] { return windowIs(pid_, window, "global.display.focus_window === w"); });
  }

  bool fullscreen(const std::string& window, bool on) override {
    if (!process_->command((on ? "fullscreen " : "unfullscreen ") + window)) return false;
    // On, it is done once the window covers its monitor.
    const std::string covers =
        "(() => { const g = global.display.get_monitor_geometry(w.get_monitor()); const r = "
        "w.get_frame_rect(); return r.x === g.x && r.y === g.y && r.width === g.width && "
        "r.height === g.height; })()";
    return eventually([&] {
      return windowIs(pid_, window, on ? "w.is_fullscreen() && " + covers : "!w.is_fullscreen()");
    });
  }

  bool minimise(const std::string& window) override {
    return process_->command("minimize " + window) &&
           eventually([&] { return windowIs(pid_, window, "w.minimized"); });
  }

  void kill() override { process_.reset(); }

 private:
  std::unique_ptr<TestWindow> process_;
  pid_t pid_ = process_->pid();
};

class GnomeDesktop final : public DesktopFixture {
 public:
  std::string name() const override { return "gnome"; }
  // The program's Shell is up before the first case (gnome_main.cpp) and its environment
  // is this process's.
  bool start() override { return !testShellState().empty(); }
  void stop() override {}
  void enter() override {}
  std::vector<Frame> displays() const override {
    return {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  }

  std::optional<std::string> unsupported(DesktopFeature feature) const override {
    if (feature == DesktopFeature::windowsOutliveManager) {
      return "GNOME Shell is the Wayland compositor: its windows end with it";
    }
    return std::nullopt;
  }

  std::unique_ptr<DesktopApp> launch() override { return std::make_unique<GnomeApp>(); }

  // As the workspace switcher does it; the Shell has two fixed workspaces.
  bool switchDesktop(int index) override {
    const std::string i = std::to_string(index);
    evalInShell("global.workspace_manager.get_workspace_by_index(" + i +
                ")?.activate(global.get_current_time())");
    return eventually([&] {
      return evalInShell("global.workspace_manager.get_active_workspace_index()") ==
             nlohmann::json(index);
    });
  }

  // A new Shell on the same buses and sockets, with the extension up again.
  bool restartManager() override { return restartTestShell(); }

  // Through a RemoteDesktop session, with the pointer in the middle of the second
  // monitor, clear of the top bar and its hot corner and, here, of any window.
  bool makeInput(int keys, int clicks) override {
    RemoteInput input;
    if (!input.ready()) return false;
    input.movePointer(10000, 10000);  // to the far corner, wherever it was
    input.movePointer(-640, -512);
    for (int i = 0; i < keys; ++i) input.tap(keyA);
    for (int i = 0; i < clicks; ++i) input.click(buttonLeft);
    input.settle();
    return true;
  }
};

}  // namespace

DesktopFixture& gnomeDesktop() {
  static GnomeDesktop desktop;
  return desktop;
}

}  // namespace tovrin::testing
