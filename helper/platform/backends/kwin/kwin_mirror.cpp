#include "helper/platform/backends/kwin/kwin_mirror.h"

#include "helper/platform/queues.h"
#include "helper/platform/shared/linux/session_bus.h"

#include <systemd/sd-bus.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tovrin::platform::kwin {
namespace {

constexpr const char* kwinService = "org.kde.KWin";

// One method call that waits until `deadline` at most; the reply (when asked for)
// belongs to the caller. Negative on any failure, the error reply included.
template <typename Append>
int callBy(sd_bus* bus, BusClock::time_point deadline, const char* destination, const char* path,
           const char* interface, const char* member, Append append,
           sd_bus_message** reply = nullptr) {
  sd_bus_message* call = nullptr;
  int result = sd_bus_message_new_method_call(bus, &call, destination, path, interface, member);
  if (result < 0) return result;
  result = append(call);
  if (result >= 0) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* answer = nullptr;
    result = sd_bus_call(bus, call, microsecondsLeft(deadline), &error, &answer);
    sd_bus_error_free(&error);
    if (result >= 0 && reply != nullptr) {
      *reply = answer;
    } else {
      sd_bus_message_unref(answer);
    }
  }
  sd_bus_message_unref(call);
  return result;
}

// The same, waiting at most busCallTimeout from now.
template <typename Append>
int callWithin(sd_bus* bus, const char* destination, const char* path, const char* interface,
               const char* member, Append append, sd_bus_message** reply = nullptr) {
  return callBy(bus, BusClock::now() + busCallTimeout, destination, path, interface, member, append,
                reply);
}

int noArguments(sd_bus_message*) {
  return 0;
}

std::string nameOwner(sd_bus* bus, const char* name) {
  sd_bus_message* reply = nullptr;
  int result = callWithin(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      [name](sd_bus_message* m) { return sd_bus_message_append(m, "s", name); }, &reply);
  std::string owner;
  const char* text = nullptr;
  if (result >= 0 && sd_bus_message_read(reply, "s", &text) >= 0 && text != nullptr) owner = text;
  sd_bus_message_unref(reply);
  return owner;
}

KwinMirror* exiting = nullptr;

void replacePlaceholder(std::string& text, const std::string& placeholder,
                        const std::string& value) {
  if (std::size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), value);
  }
}

// 128 random bits as hex text; empty when the kernel has none to give.
std::string randomToken() {
  unsigned char bytes[16];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
  static constexpr char digits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    token += digits[byte >> 4];
    token += digits[byte & 0xF];
  }
  return token;
}

// Compares in a time that does not tell how much of `given` was right.
bool sameToken(std::string_view given, const std::string& token) {
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char differs = 0;
  for (std::size_t i = 0; i < token.size(); ++i) {
    differs |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return differs == 0;
}

}  // namespace

extern const char kwinScriptSource[];
extern const char kwinPointerScriptSource[];

namespace {

std::string filledIn(const char* source, const std::string& helperService,
                     const std::string& token) {
  std::string text = source;
  replacePlaceholder(text, "@TOVRIN_HELPER_SERVICE@", helperService);
  replacePlaceholder(text, "@TOVRIN_HELPER_TOKEN@", token);
  return text;
}

// Writes `text` to a new file readable by the user only (the token in it is what tells
// our scripts' reports); its path, empty when it could not be written.
std::string writeScriptFile(const std::string& text) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime != nullptr && *runtime == '/' ? runtime : "/tmp";
  std::string path = folder + "/tovrin-kwin-XXXXXX.js";
  int fd = ::mkstemps(path.data(), 3);
  if (fd < 0) return {};
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

std::string scriptText(const std::string& helperService, const std::string& token) {
  return filledIn(kwinScriptSource, helperService, token);
}

std::string pointerScriptText(const std::string& helperService, const std::string& token) {
  return filledIn(kwinPointerScriptSource, helperService, token);
}

bool kwinAnswers(std::chrono::milliseconds timeout) {
  // The whole budget, the connection and its authentication included.
  const BusClock::time_point deadline = BusClock::now() + timeout;
  sd_bus* bus = openSessionBusBy(deadline);
  if (bus == nullptr) return false;
  sd_bus_message* reply = nullptr;
  int result = callBy(
      bus, deadline, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "NameHasOwner", [](sd_bus_message* m) { return sd_bus_message_append(m, "s", kwinService); },
      &reply);
  int has = 0;
  bool answers = result >= 0 && sd_bus_message_read(reply, "b", &has) >= 0 && has != 0;
  sd_bus_message_unref(reply);
  sd_bus_close_unref(bus);
  return answers;
}

KwinMirror::KwinMirror(asio::io_context& mainLoop) : mainLoop_(mainLoop) {}

KwinMirror::~KwinMirror() {
  *alive_ = false;
  if (exiting == this) exiting = nullptr;
  unloadScript();
  descriptor_.reset();  // before the bus closes its descriptor
  sd_bus_slot_unref(objectSlot_);
  sd_bus_slot_unref(matchSlot_);
  // Not flushed: a flush waits for a hung bus without a limit.
  sd_bus_close_unref(bus_);
}

std::vector<wayland::TreeDisplay> KwinMirror::displaysFor(DisplayQuery query) {
  if (query == DisplayQuery::count || query == DisplayQuery::ids) synchronise();
  return wayland::displaysOf(tree_);
}

void KwinMirror::onDisplaysChanged(std::function<void()> callback) {
  displayCallbacks_.push_back(std::move(callback));
}

void KwinMirror::onUpdate(std::function<void(const wayland::CompositorTree&, bool)> callback) {
  updateCallbacks_.push_back(std::move(callback));
}

void KwinMirror::start() {
  bus_ = openSessionBusBy(BusClock::now() + busDeadline);
  if (bus_ == nullptr) return;
  const char* unique = nullptr;
  if (sd_bus_get_unique_name(bus_, &unique) < 0 || unique == nullptr) {
    sd_bus_close_unref(bus_);
    bus_ = nullptr;
    return;
  }
  busName_ = unique;
  static const sd_bus_vtable bridgeVtable[] = {
      SD_BUS_VTABLE_START(0),
      SD_BUS_METHOD("report", "ss", "", &KwinMirror::onReport, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_METHOD("pointer", "ss", "", &KwinMirror::onPointer, SD_BUS_VTABLE_UNPRIVILEGED),
      SD_BUS_VTABLE_END,
  };
  sd_bus_add_object_vtable(bus_, &objectSlot_, bridgePath, bridgeInterface, bridgeVtable, this);
  sd_bus_match_signal(bus_, &matchSlot_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                      "org.freedesktop.DBus", "NameOwnerChanged", &KwinMirror::onOwnerChanged,
                      this);
  descriptor_ = std::make_unique<DescriptorWait>(mainLoop_, sd_bus_get_fd(bus_),
                                                 [this] { processPending(); });
  exiting = this;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit([] {
      if (exiting != nullptr) exiting->unloadScript();
    });
  }
  kwinOwner_ = nameOwner(bus_, kwinService);
  if (!kwinOwner_.empty()) loadScript();
  processPending();
}

int KwinMirror::onReport(sd_bus_message* message, void* self, sd_bus_error*) {
  return static_cast<KwinMirror*>(self)->report(message);
}

int KwinMirror::onPointer(sd_bus_message* message, void* self, sd_bus_error*) {
  return static_cast<KwinMirror*>(self)->pointerReport(message);
}

// KWin sends what any script of any program calls; only ours knows the token.
const char* KwinMirror::fromOwnScript(sd_bus_message* message) {
  const char* sender = sd_bus_message_get_sender(message);
  const char *token = nullptr, *text = nullptr;
  if (sender == nullptr || kwinOwner_.empty() || kwinOwner_ != sender ||
      sd_bus_message_read(message, "ss", &token, &text) < 0 || token == nullptr ||
      text == nullptr || !sameToken(token, token_)) {
    return nullptr;
  }
  return text;
}

int KwinMirror::report(sd_bus_message* message) {
  const char* text = fromOwnScript(message);
  if (text == nullptr) {
    return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_ACCESS_DENIED,
                                      "reports are taken from the helper's own script only");
  }
  if (std::optional<KwinState> state = parseReport(text, numbers_)) take(std::move(*state));
  return sd_bus_reply_method_return(message, "");
}

int KwinMirror::pointerReport(sd_bus_message* message) {
  const char* text = fromOwnScript(message);
  if (text == nullptr) {
    return sd_bus_reply_method_errorf(message, SD_BUS_ERROR_ACCESS_DENIED,
                                      "reports are taken from the helper's own script only");
  }
  if (std::optional<Point> at = parsePointer(text)) pointer_->set(at);
  return sd_bus_reply_method_return(message, "");
}

void KwinMirror::take(KwinState state) {
  bool first = !reported_;
  bool initial = initialPending_;
  initialPending_ = false;
  reported_ = true;
  wayland::CompositorTree tree = treeOf(state);
  bool displaysMoved = first || !wayland::sameDisplays(tree, tree_);
  bool changed = first || !(tree == tree_);
  if (state.pointer) pointer_->set(state.pointer);
  state_ = std::move(state);
  tree_ = std::move(tree);
  ++changeCount_;
  if (changed) {
    for (auto& callback : updateCallbacks_) callback(tree_, initial);
  }
  if (displaysMoved) {
    for (auto& callback : displayCallbacks_) callback();
  }
}

int KwinMirror::onOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
  const char *name = nullptr, *before = nullptr, *after = nullptr;
  if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 || name == nullptr ||
      std::strcmp(name, kwinService) != 0) {
    return 0;
  }
  static_cast<KwinMirror*>(self)->ownerChanged(after != nullptr ? after : "");
  return 0;
}

void KwinMirror::ownerChanged(const std::string& owner) {
  if (owner == kwinOwner_) return;
  lost();
  kwinOwner_ = owner;
  if (owner.empty()) return;
  // Not from inside the bus's own dispatch: loading makes calls of its own.
  asio::post(mainLoop_, [this, alive = alive_] {
    if (*alive && !kwinOwner_.empty() && !scriptLoaded_) loadScript();
  });
}

void KwinMirror::lost() {
  bool had = reported_;
  unansweredAt_.reset();
  scriptLoaded_ = false;
  reported_ = false;
  initialPending_ = false;
  state_ = {};
  tree_ = {};
  pointer_->set(std::nullopt);
  ++changeCount_;
  if (had) {
    for (auto& callback : displayCallbacks_) callback();
  }
}

void KwinMirror::loadScript() {
  if (bus_ == nullptr) return;
  if (scriptPath_.empty()) {
    token_ = randomToken();
    if (token_.empty()) return;
    scriptPath_ = writeScriptFile(scriptText(busName_, token_));
    if (scriptPath_.empty()) return;
    scriptName_ = "tovrin-helper-" + std::to_string(::getpid());
  }
  // A script of ours left from a KWin that went away is replaced.
  callWithin(
      bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
      [this](sd_bus_message* m) { return sd_bus_message_append(m, "s", scriptName_.c_str()); });
  sd_bus_message* reply = nullptr;
  int result = callWithin(
      bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
      [this](sd_bus_message* m) {
        return sd_bus_message_append(m, "ss", scriptPath_.c_str(), scriptName_.c_str());
      },
      &reply);
  std::int32_t id = -1;
  if (result < 0 || sd_bus_message_read(reply, "i", &id) < 0) id = -1;
  sd_bus_message_unref(reply);
  if (id < 0) return;
  if (pointerWanted_) loadPointerScript();
  // KWin numbers scripts by how many are loaded, so the object of the number returned
  // may be another program's script while ours has none. Start runs every loaded script
  // that is not running yet, ours among them, and leaves running ones alone.
  bool running = callWithin(bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "start",
                            noArguments) >= 0;
  scriptLoaded_ = running;
  initialPending_ = running;
  processPending();
}

bool KwinMirror::loadPointerScript() {
  if (pointerScriptPath_.empty()) {
    pointerScriptPath_ = writeScriptFile(pointerScriptText(busName_, token_));
    if (pointerScriptPath_.empty()) return false;
    pointerScriptName_ = "tovrin-helper-pointer-" + std::to_string(::getpid());
  }
  unloadPointerScript();  // one left from a KWin that went away
  sd_bus_message* reply = nullptr;
  int result = callWithin(
      bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
      [this](sd_bus_message* m) {
        return sd_bus_message_append(m, "ss", pointerScriptPath_.c_str(),
                                     pointerScriptName_.c_str());
      },
      &reply);
  std::int32_t id = -1;
  if (result < 0 || sd_bus_message_read(reply, "i", &id) < 0) id = -1;
  sd_bus_message_unref(reply);
  return id >= 0;
}

void KwinMirror::unloadPointerScript() {
  if (bus_ == nullptr || pointerScriptName_.empty() || kwinOwner_.empty()) return;
  callWithin(bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
             [this](sd_bus_message* m) {
               return sd_bus_message_append(m, "s", pointerScriptName_.c_str());
             });
}

void KwinMirror::setPointerWanted(bool on) {
  if (on == pointerWanted_) return;
  pointerWanted_ = on;
  // Without our script loaded, the next load brings the pointer's along.
  if (bus_ == nullptr || kwinOwner_.empty() || !scriptLoaded_) return;
  if (!on) {
    unloadPointerScript();
  } else if (loadPointerScript()) {
    callWithin(bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "start", noArguments);
  }
  processPending();
}

void KwinMirror::unloadScript() {
  unloadPointerScript();
  if (!pointerScriptPath_.empty()) {
    ::unlink(pointerScriptPath_.c_str());
    pointerScriptPath_.clear();
  }
  if (bus_ != nullptr && !scriptName_.empty() && !kwinOwner_.empty()) {
    callWithin(
        bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
        [this](sd_bus_message* m) { return sd_bus_message_append(m, "s", scriptName_.c_str()); });
  }
  scriptLoaded_ = false;
  if (!scriptPath_.empty()) {
    ::unlink(scriptPath_.c_str());
    scriptPath_.clear();
  }
}

bool KwinMirror::synchronise() {
  if (bus_ == nullptr || kwinOwner_.empty()) return false;
  // A timer's tick orders itself after nothing the host did: it takes the mirror as the
  // reports read so far have left it, and costs KWin no call. The descriptor's wait
  // reads the bus as messages come; the tick processes only what a blocking call left
  // queued (counting them reads nothing), so an idle tick reads nothing from the socket.
  if (runningTimerWork() && current()) {
    std::uint64_t queued = 0;
    if (sd_bus_get_n_queued_read(bus_, &queued) < 0 || queued > 0) processPending();
    return current();
  }
  // A KWin that let a barrier go unanswered is not waited for again for as long: one
  // command that asks several times waits once.
  auto now = std::chrono::steady_clock::now();
  if (unansweredAt_ && now - *unansweredAt_ < busCallTimeout) return false;
  if (barrier()) {
    unansweredAt_.reset();
    return true;
  }
  unansweredAt_ = std::chrono::steady_clock::now();
  return false;
}

std::optional<bool> KwinMirror::scriptIsLoaded() {
  sd_bus_message* reply = nullptr;
  int result = callWithin(
      bus_, kwinService, "/Scripting", "org.kde.kwin.Scripting", "isScriptLoaded",
      [this](sd_bus_message* m) { return sd_bus_message_append(m, "s", scriptName_.c_str()); },
      &reply);
  int loaded = 0;
  if (result >= 0 && sd_bus_message_read(reply, "b", &loaded) < 0) result = -EBADMSG;
  sd_bus_message_unref(reply);
  if (result < 0) return std::nullopt;
  return loaded != 0;
}

bool KwinMirror::barrier() {
  if (!scriptLoaded_) loadScript();
  if (!scriptLoaded_) return false;
  std::optional<bool> loaded = scriptIsLoaded();
  processPending();
  if (!loaded) return false;
  if (!*loaded) {
    // Unloaded under us, by another program or by KWin: ours reports no more.
    scriptLoaded_ = false;
    loadScript();
    if (!scriptLoaded_) return false;
  }
  // Just loaded: the first report is on its way.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + busCallTimeout;
  while (initialPending_ && scriptLoaded_ && Clock::now() < deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (sd_bus_wait(bus_, static_cast<std::uint64_t>(std::max<long>(left.count(), 0))) < 0) break;
    processPending();
  }
  if (initialPending_) {
    // KWin answers but our script does not report: it is not running. Loaded again by
    // the next barrier.
    scriptLoaded_ = false;
    return false;
  }
  return reported_;
}

void KwinMirror::processPending() {
  if (bus_ == nullptr) return;
  while (true) {
    int result = sd_bus_process(bus_, nullptr);
    if (result == -EBUSY) return;  // called from inside the bus's own dispatch
    if (result < 0) {
      // The bus itself is gone: nothing answers any more.
      lost();
      kwinOwner_.clear();
      return;
    }
    if (result == 0) break;
  }
  armWait();
}

void KwinMirror::armWait() {
  if (!descriptor_) return;
  descriptor_->arm((sd_bus_get_events(bus_) & POLLOUT) != 0 ? DescriptorWait::For::writing
                                                            : DescriptorWait::For::reading);
}

}  // namespace tovrin::platform::kwin
