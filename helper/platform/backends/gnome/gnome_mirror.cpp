#include "helper/platform/backends/gnome/gnome_mirror.h"

#include "helper/platform/queues.h"
#include "helper/platform/shared/linux/session_bus.h"

#include <systemd/sd-bus.h>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <cmath>
#include <cstdlib>
#include <string_view>

#include <unistd.h>
#include <chrono>
#include <cstring>

namespace tovrin::platform::gnome {
namespace {

struct MessageUnref {
  void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

struct CallResult {
  Message reply;
  std::string errorName;  // empty on success
  bool timedOut = false;
};

// One call with a deadline; `in` appends the arguments.
CallResult call(sd_bus* bus, const char* destination, const char* path, const char* interface,
                const char* method, const std::function<int(sd_bus_message*)>& in = {},
                std::uint64_t timeoutMicroseconds = callTimeoutMicroseconds) {
  CallResult result;
  sd_bus_message* message = nullptr;
  if (sd_bus_message_new_method_call(bus, &message, destination, path, interface, method) < 0) {
    result.errorName = "org.freedesktop.DBus.Error.NoMemory";
    return result;
  }
  Message owned(message);
  sd_bus_message_set_auto_start(message, 0);
  if (in && in(message) < 0) {
    result.errorName = "org.freedesktop.DBus.Error.InvalidArgs";
    return result;
  }
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int r = sd_bus_call(bus, message, timeoutMicroseconds, &error, &reply);
  if (r < 0) {
    result.timedOut = r == -ETIMEDOUT;
    result.errorName = error.name != nullptr ? error.name : "org.freedesktop.DBus.Error.Failed";
  } else {
    result.reply.reset(reply);
  }
  sd_bus_error_free(&error);
  return result;
}

// `destination` is null on the private connection, which has no bus to route by.
CallResult callExtension(sd_bus* bus, const char* destination, const char* method,
                         const std::function<int(sd_bus_message*)>& in = {},
                         std::uint64_t timeoutMicroseconds = callTimeoutMicroseconds) {
  return call(bus, destination, extensionObjectPath, extensionInterface, method, in,
              timeoutMicroseconds);
}

// Answered by the bus thread of the extension's connection, behind every signal the
// connection had sent by then.
CallResult pingConnection(sd_bus* bus, const char* destination) {
  return call(bus, destination, "/", "org.freedesktop.DBus.Peer", "Ping");
}

// In any locale.
bool asciiAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A D-Bus address value: bytes other than these are written as %XX.
std::string escapeAddressValue(std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string escaped;
  for (unsigned char c : value) {
    if (asciiAlphanumeric(c) || std::strchr("-_/.\\*", c) != nullptr) {
      escaped += static_cast<char>(c);
    } else {
      escaped += '%';
      escaped += hex[c >> 4];
      escaped += hex[c & 0xf];
    }
  }
  return escaped;
}

int processAll(sd_bus* bus) {
  int r;
  while ((r = sd_bus_process(bus, nullptr)) > 0) {
  }
  return r;
}

bool readWindow(sd_bus_message* m, ShellWindow& window) {
  std::uint64_t id = 0;
  std::int32_t pid = 0, monitor = 0, workspace = 0;
  double x = 0, y = 0, width = 0, height = 0, alpha = 1;
  std::uint32_t kind = 0;
  int above = 0, minimized = 0, fullscreen = 0;
  const char *appId = nullptr, *wmClass = nullptr;
  if (sd_bus_message_read(m, "tiddddubbbiissd", &id, &pid, &x, &y, &width, &height, &kind, &above,
                          &minimized, &fullscreen, &monitor, &workspace, &appId, &wmClass,
                          &alpha) < 0) {
    return false;
  }
  window = ShellWindow{id,
                       pid,
                       {x, y, width, height},
                       kind,
                       above != 0,
                       minimized != 0,
                       fullscreen != 0,
                       monitor,
                       workspace,
                       appId,
                       wmClass,
                       std::isfinite(alpha) ? alpha : 1.0};
  return true;
}

bool readIds(sd_bus_message* m, std::vector<std::uint64_t>& ids) {
  const void* data = nullptr;
  std::size_t size = 0;
  if (sd_bus_message_read_array(m, 't', &data, &size) < 0) return false;
  ids.resize(size / sizeof(std::uint64_t));
  if (size > 0) std::memcpy(ids.data(), data, ids.size() * sizeof(std::uint64_t));
  return true;
}

bool readMonitors(sd_bus_message* m, std::vector<ShellMonitor>& monitors) {
  if (sd_bus_message_enter_container(m, 'a', "(ibdddddddd)") < 0) return false;
  int r;
  while ((r = sd_bus_message_enter_container(m, 'r', "ibdddddddd")) > 0) {
    ShellMonitor monitor;
    int primary = 0;
    Rect& b = monitor.bounds;
    Rect& w = monitor.workArea;
    if (sd_bus_message_read(m, "ibdddddddd", &monitor.index, &primary, &b.x, &b.y, &b.width,
                            &b.height, &w.x, &w.y, &w.width, &w.height) < 0 ||
        sd_bus_message_exit_container(m) < 0) {
      return false;
    }
    monitor.primary = primary != 0;
    monitors.push_back(monitor);
  }
  return r == 0 && sd_bus_message_exit_container(m) >= 0;
}

}  // namespace

std::optional<std::string> privateSocketAddress(const char* name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (name == nullptr || runtime == nullptr || runtime[0] != '/') return std::nullopt;
  const std::string_view file(name);
  if (file.empty() || file.size() > 64 || file[0] == '.') return std::nullopt;
  for (unsigned char c : file) {
    if (!asciiAlphanumeric(c) && c != '-' && c != '_' && c != '.') return std::nullopt;
  }
  return "unix:path=" + escapeAddressValue(std::string(runtime) + "/tovrin-shell/" + name);
}

std::optional<ShellChange> readShellChange(sd_bus_message* m, bool wrapped) {
  constexpr const char* contents = "a(tiddddubbbiissd)atattia(ibdddddddd)";
  if (wrapped && sd_bus_message_enter_container(m, 'r', contents) <= 0) return std::nullopt;
  ShellChange change;
  if (sd_bus_message_enter_container(m, 'a', "(tiddddubbbiissd)") < 0) return std::nullopt;
  int r;
  while ((r = sd_bus_message_enter_container(m, 'r', "tiddddubbbiissd")) > 0) {
    ShellWindow window;
    if (!readWindow(m, window) || sd_bus_message_exit_container(m) < 0) return std::nullopt;
    change.windows.push_back(std::move(window));
  }
  if (r < 0 || sd_bus_message_exit_container(m) < 0) return std::nullopt;
  if (!readIds(m, change.closed) || !readIds(m, change.stack)) return std::nullopt;
  if (sd_bus_message_read(m, "ti", &change.focus, &change.workspace) < 0) return std::nullopt;
  if (!readMonitors(m, change.monitors)) return std::nullopt;
  if (wrapped && sd_bus_message_exit_container(m) < 0) return std::nullopt;
  return change;
}

GnomeMirror::GnomeMirror(asio::io_context& mainLoop, double resyncIntervalSeconds)
    : mainLoop_(mainLoop), resyncIntervalSeconds_(resyncIntervalSeconds), retry_(mainLoop) {}

GnomeMirror::~GnomeMirror() {
  *alive_ = false;
  disconnect();
}

bool GnomeMirror::connect() {
  if (session_ != nullptr) return true;
  session_ = openSessionBusBy(BusClock::now() + busDeadline);
  if (session_ == nullptr) return false;
  auto match = [this](const char* rule, sd_bus_message_handler_t handler) {
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(session_, &slot, rule, handler, this) >= 0) slots_.push_back(slot);
  };
  match(
      "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
      "member='NameOwnerChanged',arg0='com.tovrin.desktop.Shell'",
      &GnomeMirror::onOwnerChanged);
  match(
      "type='signal',path='/org/gnome/Mutter/DisplayConfig',"
      "interface='org.gnome.Mutter.DisplayConfig',member='MonitorsChanged'",
      &GnomeMirror::onMonitorsChanged);
  if (int fd = sd_bus_get_fd(session_); fd >= 0) {
    descriptor_ = std::make_unique<DescriptorWait>(mainLoop_, fd, [this] {
      pump();
      afterPump();
      armWait();
    });
  }
  armWait();
  return true;
}

// The private connection when the extension has one, else the session bus; and the
// extension's signals on it.
bool GnomeMirror::openDataConnection() {
  closeDataConnection();
  CallResult where =
      call(session_, extensionBusName, extensionObjectPath, extensionInterface, "GetPrivateSocket");
  if (where.reply) {
    const char* name = nullptr;
    std::optional<std::string> address;
    if (sd_bus_message_read(where.reply.get(), "s", &name) >= 0) {
      address = privateSocketAddress(name);
    }
    if (!address) {
      refusal_ = "org.freedesktop.DBus.Error.InvalidArgs";
      return false;
    }
    peer_ = openPeerBusBy(*address, BusClock::now() + busDeadline);
    if (peer_ == nullptr) {
      refusal_ = "org.freedesktop.DBus.Error.NoServer";
      return false;
    }
    const char* sender = sd_bus_message_get_sender(where.reply.get());
    owner_ = sender != nullptr ? sender : "";
    bus_ = peer_;
    if (int fd = sd_bus_get_fd(peer_); fd >= 0) {
      peerDescriptor_ = std::make_unique<DescriptorWait>(mainLoop_, fd, [this] {
        pump();
        afterPump();
        armWait();
      });
    }
  } else if (where.errorName == "org.freedesktop.DBus.Error.UnknownMethod") {
    bus_ = session_;  // an extension before version 4
  } else {
    refusal_ = where.errorName;
    return false;
  }
  // Signals the extension sends the helper alone; on the session bus the sender is
  // checked below.
  struct ExtensionSignal {
    const char* member;
    sd_bus_message_handler_t handler;
  };
  static constexpr ExtensionSignal extensionSignals[] = {
      {"Changed", &GnomeMirror::onChanged},
      {"Pending", &GnomeMirror::onPending},
      {"Input", &GnomeMirror::onInput},
      {"Flags", &GnomeMirror::onFlags},
  };
  for (const ExtensionSignal& signal : extensionSignals) {
    const std::string rule = std::string(
                                 "type='signal',path='/com/tovrin/desktop/Shell',"
                                 "interface='com.tovrin.desktop.Shell',member='") +
                             signal.member + "'";
    sd_bus_slot* slot = nullptr;
    if (sd_bus_add_match(bus_, &slot, rule.c_str(), signal.handler, this) >= 0) {
      dataSlots_.push_back(slot);
    }
  }
  armWait();
  return true;
}

void GnomeMirror::closeDataConnection() {
  for (sd_bus_slot* slot : dataSlots_) sd_bus_slot_unref(slot);
  dataSlots_.clear();
  bus_ = nullptr;
  peerDescriptor_.reset();  // before the connection closes its descriptor
  if (peer_ != nullptr) sd_bus_close_unref(peer_);
  peer_ = nullptr;
}

void GnomeMirror::disconnect() {
  closeDataConnection();
  descriptor_.reset();  // before the bus closes its descriptor
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  slots_.clear();
  if (session_ != nullptr) sd_bus_close_unref(session_);
  session_ = nullptr;
}

bool GnomeMirror::start() {
  const bool answered = connect() && subscribe();
  if (!answered) armRetry();
  afterPump();
  return answered;
}

bool GnomeMirror::subscribe() {
  if (session_ == nullptr || !openDataConnection()) return false;
  CallResult result = callExtension(bus_, destination(), "Subscribe");
  std::optional<ShellChange> state;
  if (result.reply) state = readShellChange(result.reply.get(), true);
  if (!state) {
    refusal_ = result.reply ? "org.freedesktop.DBus.Error.InvalidSignature" : result.errorName;
    closeDataConnection();
    return false;
  }
  refusal_.clear();
  if (!peerToPeer()) owner_ = sd_bus_message_get_sender(result.reply.get());
  // Signals the extension sent before this answer are older than the state in it.
  sd_bus_message_get_cookie(result.reply.get(), &stateCookie_);
  subscribed_ = true;
  available_ = true;
  changePending_ = false;
  std::uint32_t version = 0;
  {
    CallResult answer = callExtension(bus_, destination(), "GetVersion");
    peerPingBarrier_ =
        answer.reply && sd_bus_message_read(answer.reply.get(), "u", &version) >= 0 && version >= 2;
  }
  state_.replace(std::move(*state));
  updated_ = initialUpdate_ = true;
  ++changeCount_;
  displaysChanged();
  // A new Shell counts from zero; its counts go on from the totals so far.
  {
    std::lock_guard lock(inputMutex_);
    base_ = input_;
  }
  if (CallResult input = callExtension(bus_, destination(), "GetInput"); input.reply) {
    takeInput(input.reply.get(), true);
  }
  // An extension before version 3 tells neither.
  if (version >= 3) {
    if (CallResult flags = callExtension(bus_, destination(), "GetFlags"); flags.reply) {
      takeFlags(flags.reply.get());
    }
  }
  if (countingWanted_) countingCall(true);
  pump();
  return subscribed_;
}

void GnomeMirror::lose() {
  if (!subscribed_) return;
  subscribed_ = false;
  available_ = false;
  owner_.clear();
  closeDataConnection();
  state_.clear();
  setSecureInput(false);
  screenCast_ = false;
  updated_ = true;
  ++changeCount_;
  displaysChanged();
  armRetry();
}

void GnomeMirror::armWait() {
  if (descriptor_) descriptor_->arm();
  if (peerDescriptor_) peerDescriptor_->arm();
}

void GnomeMirror::armRetry() {
  if (retryArmed_) return;
  retryArmed_ = true;
  const auto delay = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(resyncIntervalSeconds_));
  retry_.startAfter(delay, [this, alive = alive_] {
    if (!*alive) return;
    retryArmed_ = false;
    if (subscribed_) return;
    if (session_ != nullptr && sd_bus_is_open(session_) <= 0) disconnect();
    if (!(connect() && subscribe())) armRetry();
    afterPump();
  });
}

void GnomeMirror::pump() {
  if (pumping_ || session_ == nullptr) return;
  pumping_ = true;
  const int session = processAll(session_);
  // Read after the session bus, whose handlers may have closed it.
  const int peer = peer_ != nullptr ? processAll(peer_) : 0;
  pumping_ = false;
  if (session < 0) {
    // The session bus itself went away: start again with a new connection.
    lose();
    disconnect();
    armRetry();
  } else if (peer < 0) {
    lose();  // the extension closed the private connection
  }
}

void GnomeMirror::afterPump() {
  if (updated_) {
    updated_ = false;
    const bool initial = initialUpdate_;
    initialUpdate_ = false;
    if (state_.monitors() != lastMonitors_) {
      lastMonitors_ = state_.monitors();
      displaysChanged();
    }
    for (auto& callback : updateCallbacks_) callback(state_, initial);
  }
  if (displaysChanged_) {
    displaysChanged_ = false;
    for (auto& callback : displayCallbacks_) callback();
  }
}

bool GnomeMirror::synchronise() {
  if (!subscribed_) return false;
  // One Ping serves a whole piece of main-loop work: the snapshot, its fullscreen check
  // and the Dock rectangle all read the same mirror.
  if (turn_.taken()) return true;
  // A timer's tick orders itself after nothing the host did: it takes the mirror as the
  // signals read so far leave it, without a call of its own. The descriptor's wait reads
  // the socket as data comes; only messages a blocking call read past while it waited
  // for its reply are left queued for the tick to take (counting them reads nothing).
  if (runningTimerWork()) {
    std::uint64_t queued = 0, queuedPeer = 0;
    if (sd_bus_get_n_queued_read(session_, &queued) < 0 || queued > 0 ||
        (peer_ != nullptr &&
         (sd_bus_get_n_queued_read(peer_, &queuedPeer) < 0 || queuedPeer > 0))) {
      pump();
    }
    afterPump();
    return subscribed_;
  }
  const BusClock::time_point deadline =
      BusClock::now() + std::chrono::microseconds(callTimeoutMicroseconds);
  CallResult result = peerPingBarrier_ ? pingConnection(bus_, destination())
                                       : callExtension(bus_, destination(), "Ping");
  if (!result.reply) lose();
  pump();
  if (subscribed_ && changePending_) {
    // A change is being gathered: the extension's Ping sends it before answering.
    result = callExtension(bus_, destination(), "Ping", {}, microsecondsLeft(deadline));
    if (!result.reply) lose();
    pump();
  }
  afterPump();
  if (subscribed_) turn_.take();
  return subscribed_;
}

void GnomeMirror::displaysChanged() {
  ++changeCount_;
  displaysDirty_ = true;
  displaysChanged_ = true;
}

const std::vector<GnomeDisplay>& GnomeMirror::displays() {
  if (!subscribed_) {
    displays_.clear();
    displaysDirty_ = true;
    return displays_;
  }
  if (displaysDirty_ && session_ != nullptr) {
    displaysDirty_ = false;
    std::optional<std::vector<GnomeDisplay>> read =
        readDisplayConfig(session_, callTimeoutMicroseconds);
    displays_ = read ? std::move(*read) : std::vector<GnomeDisplay>{};
    ++changeCount_;
    if (!read) displaysDirty_ = true;
    pump();
  }
  return displays_;
}

void GnomeMirror::onDisplaysChanged(std::function<void()> callback) {
  displayCallbacks_.push_back(std::move(callback));
}

void GnomeMirror::onUpdate(std::function<void(const ShellState&, bool)> callback) {
  updateCallbacks_.push_back(std::move(callback));
}

bool GnomeMirror::countingCall(bool on) {
  CallResult result = callExtension(bus_, destination(), "SetCounting", [on](sd_bus_message* m) {
    return sd_bus_message_append(m, "b", static_cast<int>(on));
  });
  return result.reply != nullptr;
}

void GnomeMirror::setCounting(bool on) {
  countingWanted_ = on;
  if (!subscribed_) return;
  if (!countingCall(on)) lose();
  pump();
  afterPump();
}

InputTotals GnomeMirror::input() {
  std::lock_guard lock(inputMutex_);
  InputTotals reading = input_;
  reading.secureInput = secureInputSeen_;
  secureInputSeen_ = secureInput_;
  return reading;
}

void GnomeMirror::setSecureInput(bool on) {
  std::lock_guard lock(inputMutex_);
  secureInput_ = on;
  if (on) secureInputSeen_ = true;
}

void GnomeMirror::takeFlags(sd_bus_message* m) {
  int secure = 0, casting = 0;
  if (sd_bus_message_read(m, "bb", &secure, &casting) < 0) return;
  setSecureInput(secure != 0);
  screenCast_ = casting != 0;
}

void GnomeMirror::takeInput(sd_bus_message* m, bool origin) {
  InputTotals reported;
  if (sd_bus_message_read(m, "uuuuuuddxxxxx", &reported.keys, &reported.left, &reported.right,
                          &reported.other, &reported.scroll, &reported.modifiers, &reported.x,
                          &reported.y, &reported.keyAt, &reported.leftAt, &reported.rightAt,
                          &reported.otherAt, &reported.scrollAt) < 0) {
    return;
  }
  reported.havePointer = std::isfinite(reported.x) && std::isfinite(reported.y);
  std::lock_guard lock(inputMutex_);
  if (origin) origin_ = reported;
  InputTotals totals = reported;
  // Unsigned arithmetic: the totals wrap as the counters do.
  totals.keys = base_.keys + (reported.keys - origin_.keys);
  totals.left = base_.left + (reported.left - origin_.left);
  totals.right = base_.right + (reported.right - origin_.right);
  totals.other = base_.other + (reported.other - origin_.other);
  totals.scroll = base_.scroll + (reported.scroll - origin_.scroll);
  input_ = totals;
}

// Signals of the extension subscribed to, sent after the state it answered with.
bool GnomeMirror::fromSubscription(sd_bus_message* m) const {
  if (!fromExtension(m)) return false;
  std::uint64_t cookie = 0;
  return sd_bus_message_get_cookie(m, &cookie) < 0 || cookie >= stateCookie_;
}

int GnomeMirror::onPending(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<GnomeMirror*>(data);
  if (self->fromSubscription(m)) self->changePending_ = true;
  return 0;
}

int GnomeMirror::onChanged(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<GnomeMirror*>(data);
  if (!self->fromSubscription(m)) return 0;
  self->changePending_ = false;
  if (std::optional<ShellChange> change = readShellChange(m, false)) {
    self->state_.apply(std::move(*change));
    self->updated_ = true;
    ++self->changeCount_;
  }
  return 0;
}

// The private connection's one peer is the extension; on the session bus its unique
// name tells.
bool GnomeMirror::fromExtension(sd_bus_message* m) const {
  if (!subscribed_) return false;
  if (peerToPeer()) return true;
  const char* sender = sd_bus_message_get_sender(m);
  return sender != nullptr && owner_ == sender;
}

int GnomeMirror::onInput(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<GnomeMirror*>(data);
  if (!self->fromExtension(m)) return 0;
  self->takeInput(m, false);
  return 0;
}

int GnomeMirror::onFlags(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<GnomeMirror*>(data);
  if (!self->fromExtension(m)) return 0;
  self->takeFlags(m);
  return 0;
}

int GnomeMirror::onOwnerChanged(sd_bus_message* m, void* data, sd_bus_error*) {
  auto* self = static_cast<GnomeMirror*>(data);
  const char *name = nullptr, *oldOwner = nullptr, *newOwner = nullptr;
  if (sd_bus_message_read(m, "sss", &name, &oldOwner, &newOwner) < 0) return 0;
  if (oldOwner != nullptr && self->owner_ == oldOwner) self->lose();
  if (newOwner != nullptr && newOwner[0] != '\0') {
    // Subscribed from the main loop, outside the bus's own dispatch.
    asio::post(self->mainLoop_, [self, alive = self->alive_] {
      if (!*alive || self->subscribed_) return;
      self->subscribe();
      self->afterPump();
    });
  }
  return 0;
}

int GnomeMirror::onMonitorsChanged(sd_bus_message*, void* data, sd_bus_error*) {
  static_cast<GnomeMirror*>(data)->displaysChanged();
  return 0;
}

}  // namespace tovrin::platform::gnome
