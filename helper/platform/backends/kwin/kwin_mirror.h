#pragma once
// The helper's side of KWin: a session-bus connection on the main loop that exports the
// bridge object our KWin script reports to, loads the script into KWin at start (and
// again whenever KWin comes back on the bus), keeps the mirror of the last report and
// unloads the script when the helper ends.
//
// Reports are taken only from the connection that owns org.kde.KWin, and of those only
// the ones that carry the token written into the script this helper loaded (any program
// can have KWin run a script of its own): anything else is refused and changes nothing.
//
// Before answering, asking KWin whether our script is loaded is the barrier: KWin sends
// its script's calls and its replies on one connection, in order, so every report sent
// before the reply has arrived with it. A script unloaded under us (KWin says it is not
// loaded) or one that does not report after a load is loaded again. A KWin that let a
// barrier go unanswered is not waited for again within the same bound. Without KWin on
// the bus every query gets its failure answer; nothing is polled, the owner change
// brings it back.
//
// Everything here runs on the main thread; each bus call waits at most about a second.

#include "helper/platform/backends/kwin/kwin_state.h"
#include "helper/platform/shared/asio/descriptor_wait.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/wayland/compositor_tree.h"
#include "helper/platform/shared/wayland/tree_services.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace asio {
class io_context;
}

namespace tovrin::platform::kwin {

inline constexpr const char* bridgePath = "/com/tovrin/Helper";
inline constexpr const char* bridgeInterface = "com.tovrin.Helper";
inline constexpr std::chrono::milliseconds busCallTimeout{1000};

// The script's text with the helper's bus name and the token of its reports in place.
std::string scriptText(const std::string& helperService, const std::string& token);
// The same for the script that reports the pointer's moves.
std::string pointerScriptText(const std::string& helperService, const std::string& token);

// Where KWin last saw the pointer, for the input queue: written on the main thread as
// the script reports it, read from any.
class KwinPointer {
 public:
  void set(std::optional<Point> at) {
    std::lock_guard lock(mutex_);
    at_ = at;
  }
  std::optional<Point> get() const {
    std::lock_guard lock(mutex_);
    return at_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Point> at_;
};

class KwinMirror {
 public:
  explicit KwinMirror(asio::io_context& mainLoop);
  ~KwinMirror();
  KwinMirror(const KwinMirror&) = delete;
  KwinMirror& operator=(const KwinMirror&) = delete;

  // Connects to the session bus, exports the bridge and loads the script when KWin is
  // there. Observers go in before.
  void start();

  // Brings the mirror up to date with every report KWin sent before this call. False
  // while KWin is not on the bus or has not reported yet.
  bool synchronise();

  // Whether the mirror holds a report of the KWin that is on the bus, without a barrier.
  bool current() const { return bus_ != nullptr && !kwinOwner_.empty() && reported_; }

  const KwinState& state() const { return state_; }
  const wayland::CompositorTree& tree() const { return tree_; }
  // Moves with every report taken and every KWin lost: while it stays the same, the
  // mirror is as it was.
  std::uint64_t changeCount() const { return changeCount_; }
  // The helper's unique name on the bus; empty without a bus.
  const std::string& busName() const { return busName_; }
  // The pointer as the script last reported it; nothing while KWin is not there.
  std::shared_ptr<const KwinPointer> pointer() const { return pointer_; }

  // The displays of the mirror's outputs. The list is read after a barrier; what is
  // asked of it next (bounds, UUIDs, the main one) reads the mirror as that left it.
  std::vector<wayland::TreeDisplay> displaysFor(DisplayQuery query);
  void onDisplaysChanged(std::function<void()> callback);
  // After each change of the mirror; `initial` for the first report after a load.
  void onUpdate(std::function<void(const wayland::CompositorTree&, bool initial)> callback);

  // Whether KWin reports every move of the pointer, through a script of its own loaded
  // only while this is on (each move would wake the helper). The desktop's reports
  // carry the pointer either way.
  void setPointerWanted(bool on);

  // Unloads the scripts (bounded); also run when the process exits.
  void unloadScript();

 private:
  static int onReport(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onPointer(sd_bus_message* message, void* self, sd_bus_error* error);
  static int onOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
  // The text of a call from our own script; nothing for any other call.
  const char* fromOwnScript(sd_bus_message* message);
  int report(sd_bus_message* message);
  int pointerReport(sd_bus_message* message);
  void ownerChanged(const std::string& owner);
  void loadScript();
  // Loads the pointer's script, not yet started; true when KWin took it.
  bool loadPointerScript();
  void unloadPointerScript();
  bool barrier();
  // Whether KWin has our script loaded; nothing when it does not answer.
  std::optional<bool> scriptIsLoaded();
  void lost();
  void take(KwinState state);
  void armWait();
  void processPending();

  asio::io_context& mainLoop_;
  sd_bus* bus_ = nullptr;
  sd_bus_slot* objectSlot_ = nullptr;
  sd_bus_slot* matchSlot_ = nullptr;
  std::unique_ptr<DescriptorWait> descriptor_;
  std::string busName_;
  std::string kwinOwner_;
  std::string scriptPath_;
  std::string scriptName_;
  std::string token_;
  std::string pointerScriptPath_;
  std::string pointerScriptName_;
  bool pointerWanted_ = false;
  bool scriptLoaded_ = false;
  bool reported_ = false;
  bool initialPending_ = false;
  std::optional<std::chrono::steady_clock::time_point> unansweredAt_;
  WindowNumbers numbers_;
  KwinState state_;
  std::uint64_t changeCount_ = 0;
  wayland::CompositorTree tree_;
  std::shared_ptr<KwinPointer> pointer_ = std::make_shared<KwinPointer>();
  std::vector<std::function<void()>> displayCallbacks_;
  std::vector<std::function<void(const wayland::CompositorTree&, bool)>> updateCallbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The cheap probe: whether org.kde.KWin has an owner on the session bus, asked within
// a short bound.
bool kwinAnswers(std::chrono::milliseconds timeout);

}  // namespace tovrin::platform::kwin
