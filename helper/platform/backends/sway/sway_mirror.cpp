#include "helper/platform/backends/sway/sway_mirror.h"

#include "helper/platform/backends/sway/compositor_json.h"
#include "helper/platform/backends/sway/sway_socket_search.h"
#include "helper/platform/queues.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace tovrin::platform::sway {
namespace {

// How long the main thread waits for one reply before it takes the compositor as gone.
constexpr std::chrono::milliseconds replyTimeout{1500};
// The outputs' re-read while a Wayland connection tells of their changes.
constexpr std::chrono::seconds outputBackstop{60};
// Bursts of events can keep the tree changing while it is read; the rest waits for the
// next turn of the main loop.
constexpr int maxRefreshRounds = 4;

// Whether a window event can change what the helper reports; titles and marks do not.
bool windowChangeMatters(const std::string& payload) {
  nlohmann::json event = parseCompositorJson(payload);
  if (!event.is_object()) return true;
  auto change = event.find("change");
  if (change == event.end() || !change->is_string()) return true;
  const std::string& kind = change->get_ref<const std::string&>();
  return kind != "title" && kind != "mark" && kind != "urgent";
}

// What the displays depend on, from a get_outputs reply or from the mirror's outputs,
// in one form so the two compare.
std::string describe(const std::string& name, const std::string& make, const std::string& model,
                     const std::string& serial, const Rect& rect) {
  return name + '\n' + make + '\n' + model + '\n' + serial + '\n' + std::to_string(rect.x) + ',' +
         std::to_string(rect.y) + ',' + std::to_string(rect.width) + ',' +
         std::to_string(rect.height) + '\n';
}

}  // namespace

std::string SwayMirror::outputsText(const wayland::CompositorTree& tree) {
  std::string text;
  for (const wayland::Output& output : tree.outputs) {
    text += describe(output.name, output.make, output.model, output.serial, output.rect);
  }
  return text;
}

std::string SwayMirror::outputsText(const std::string& reply) {
  nlohmann::json outputs = parseCompositorJson(reply);
  if (!outputs.is_array()) return "?";
  std::string text;
  auto string = [](const nlohmann::json& o, const char* key) {
    auto found = o.find(key);
    return found != o.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  for (const nlohmann::json& output : outputs) {
    if (!output.is_object()) continue;
    if (auto active = output.find("active"); active != output.end() && *active == false) continue;
    Rect rect;
    if (auto r = output.find("rect"); r != output.end() && r->is_object()) {
      auto number = [&r](const char* key) {
        auto found = r->find(key);
        return found != r->end() && found->is_number() ? found->get<double>() : 0.0;
      };
      rect = {number("x"), number("y"), number("width"), number("height")};
    }
    text += describe(string(output, "name"), string(output, "make"), string(output, "model"),
                     string(output, "serial"), rect);
  }
  return text;
}

SwayMirror::SwayMirror(asio::io_context& mainLoop, std::string socketPath,
                       double resyncIntervalSeconds)
    : mainLoop_(mainLoop),
      socketPath_(std::move(socketPath)),
      resyncIntervalSeconds_(resyncIntervalSeconds),
      timer_(mainLoop),
      // A still desktop's reads cost an idle helper a wake-up each: twice the interval
      // keeps them to a tenth of the idle ticks at the default rates.
      treeReads_(resyncInterval() * 2) {}

SwayMirror::~SwayMirror() {  // NOLINT(bugprone-exception-escape): see the header
  *alive_ = false;
  timer_.cancel();
  closeOutputWatch();
  descriptor_.reset();  // before the connection closes its descriptor
}

void SwayMirror::start() {
  beginConnect();
  // The first connection is made before the first command is read.
  if (handshake_) {
    handshake_->finish(std::chrono::steady_clock::now() + replyTimeout);
    handshakeAdvanced();
  }
  armTimer();
}

std::vector<wayland::TreeDisplay> SwayMirror::displaysFor(DisplayQuery) {
  synchronise();
  return wayland::displaysOf(tree_);
}

void SwayMirror::onDisplaysChanged(std::function<void()> callback) {
  displayCallbacks_.push_back(std::move(callback));
}

void SwayMirror::onUpdate(std::function<void(const wayland::CompositorTree&, bool)> callback) {
  updateCallbacks_.push_back(std::move(callback));
}

void SwayMirror::beginConnect() {
  handshake_ = IpcHandshake::begin(socketPath_);
  if (!handshake_) {
    // Nobody listens at the known socket; a sway started since listens on another.
    std::string found = findSwaySocket();
    if (found.empty() || found == socketPath_) return;
    socketPath_ = std::move(found);
    handshake_ = IpcHandshake::begin(socketPath_);
    if (!handshake_) return;
  }
  descriptor_ = std::make_unique<DescriptorWait>(mainLoop_, handshake_->fileDescriptor(),
                                                 [this] { onReadable(); });
}

void SwayMirror::advanceHandshake() {
  handshake_->advance();
  handshakeAdvanced();
}

void SwayMirror::handshakeAdvanced() {
  switch (handshake_->state()) {
    case IpcHandshake::State::waiting:
      armWait();
      return;
    case IpcHandshake::State::failed:
      descriptor_.reset();  // before the connection closes its descriptor
      handshake_.reset();
      return;
    case IpcHandshake::State::done:
      break;
  }
  connection_ = handshake_->takeConnection();
  std::string tree = handshake_->takeTree();
  handshake_.reset();
  stale_ = false;
  initialPending_ = true;
  tree_ = {};
  treeText_.clear();
  ++changeCount_;
  openOutputWatch();
  // The tree came before the watch: the little get_outputs tells whether the outputs
  // changed in between.
  bool watched = outputWatch_ != nullptr;
  // The tree may have waited in the socket: it orders nothing the host asked since.
  if (!takeTree(std::move(tree), false)) return;
  if (watched) checkOutputs();
  if (stale_) refresh();
  if (!connection_) return;
  displaysChanged();
  armWait();
}

void SwayMirror::disconnect() {
  if (!connection_) return;
  descriptor_.reset();
  connection_.reset();
  closeOutputWatch();
  tree_ = {};
  treeText_.clear();
  ++changeCount_;
  stale_ = false;
  // A new connection is tried on the resynchronisation schedule from now on, not when
  // the outputs' re-read the timer waited for while connected was due.
  outputCheck_.restart();
  armTimer();
  displaysChanged();
}

void SwayMirror::openOutputWatch() {
  if (outputWatch_) return;
  outputWatch_ = wayland::OutputWatch::open(replyTimeout);
  if (!outputWatch_) return;
  outputWatchDescriptor_ = std::make_unique<DescriptorWait>(
      mainLoop_, outputWatch_->fileDescriptor(), [this] { onOutputsSignalled(); });
  outputWatchDescriptor_->arm();
}

void SwayMirror::closeOutputWatch() {
  outputWatchDescriptor_.reset();  // before the Wayland connection closes its descriptor
  outputWatch_.reset();
}

void SwayMirror::onOutputsSignalled() {
  if (!outputWatch_) return;
  switch (outputWatch_->read()) {
    case wayland::OutputWatch::Read::lost:
      // The outputs are read on the resynchronisation schedule again.
      closeOutputWatch();
      return;
    case wayland::OutputWatch::Read::changed:
      if (connection_) checkOutputs();
      break;
    case wayland::OutputWatch::Read::nothing:
      break;
  }
  if (outputWatchDescriptor_) outputWatchDescriptor_->arm();  // a lost compositor drops it
}

void SwayMirror::armWait() {
  if (descriptor_) descriptor_->arm();
}

std::chrono::steady_clock::duration SwayMirror::resyncInterval() const {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(resyncIntervalSeconds_));
}

std::chrono::steady_clock::duration SwayMirror::outputCheckInterval() const {
  if (!outputWatch_) return resyncInterval();
  return std::max<std::chrono::steady_clock::duration>(resyncInterval(), outputBackstop);
}

void SwayMirror::armTimer() {
  // While connected, the outputs' re-read rides on the ticks that read the mirror
  // (synchronise); without a connection this timer is the reconnection schedule.
  const auto due = outputCheck_.advance(connection_ ? outputCheckInterval() : resyncInterval(),
                                        connection_ != nullptr);
  timer_.startAt(due, [this, alive = alive_] {
    if (!*alive) return;
    if (!connection_) {
      // A compositor that took the last attempt's connection and has not answered it
      // for so long is asked again on a new one.
      if (handshake_ && std::chrono::steady_clock::now() - handshake_->started() >= replyTimeout) {
        descriptor_.reset();
        handshake_.reset();
      }
      if (!handshake_) beginConnect();
      if (handshake_) advanceHandshake();
    } else {
      checkOutputs();
    }
    armTimer();
  });
}

void SwayMirror::checkOutputs() {
  // get_outputs is a fraction of the tree; the tree is read only when they changed.
  auto reply = connection_->request(ipc::getOutputs, {}, replyTimeout);
  if (!reply) {
    disconnect();
    return;
  }
  drainEvents();
  if (!connection_) return;
  if (outputsText(*reply) != outputsText_) stale_ = true;
  if (stale_) refresh();
}

void SwayMirror::onReadable() {
  if (handshake_) {
    advanceHandshake();
    return;
  }
  if (!connection_) return;
  connection_->readAvailable();
  drainEvents();
  if (connection_ && stale_) refresh();
  if (connection_) armWait();
}

void SwayMirror::drainEvents() {
  if (!connection_) return;
  while (auto event = connection_->nextEvent()) {
    switch (event->type) {
      case ipc::windowEvent:
        if (windowChangeMatters(event->payload)) {
          stale_ = true;
          treeReads_.moving();
        }
        break;
      case ipc::workspaceEvent:
      case ipc::outputEvent:
        stale_ = true;
        treeReads_.moving();
        break;
      case ipc::shutdownEvent:
        disconnect();
        return;
      default:
        break;
    }
  }
  if (connection_->broken()) disconnect();
}

void SwayMirror::refresh() {
  int round = 0;
  for (; round < maxRefreshRounds && connection_ && stale_; ++round) {
    stale_ = false;
    auto reply = connection_->request(ipc::getTree, {}, replyTimeout);
    if (!reply) {
      disconnect();
      return;
    }
    if (!takeTree(std::move(*reply), true)) return;
  }
  if (connection_ && stale_) {
    asio::post(mainLoop_, [this, alive = alive_] {
      if (*alive) refresh();
    });
  }
}

bool SwayMirror::takeTree(std::string reply, bool barrier) {
  // Like any reply, the tree is a barrier: the queries of this piece of work need no
  // other.
  if (barrier) turn_.take();
  // The same text is the same tree: most answers find nothing changed, and then cost
  // the compositor's reply and a comparison.
  if (reply == treeText_) {
    treeReads_.read(std::chrono::steady_clock::now(), false);
    drainEvents();
    return connection_ != nullptr;
  }
  std::optional<wayland::CompositorTree> tree = parseTree(reply);
  if (!tree) {
    disconnect();
    return false;
  }
  bool outputsChanged = !wayland::sameDisplays(*tree, tree_);
  bool changed = *tree != tree_;
  // A connection's first tree is no sign of the desktop moving.
  treeReads_.read(std::chrono::steady_clock::now(), changed && !initialPending_);
  tree_ = std::move(*tree);
  treeText_ = std::move(reply);
  if (changed) ++changeCount_;
  outputsText_ = outputsText(tree_);
  drainEvents();  // those that came after the tree
  if (!connection_) return false;
  if (changed || initialPending_) publish();
  if (outputsChanged) displaysChanged();
  return connection_ != nullptr;
}

bool SwayMirror::synchronise() {
  // Replies that came before this work was looked at make the connection now.
  if (!connection_ && handshake_) advanceHandshake();
  if (!connection_) return false;
  // One barrier serves every query of one piece of main-loop work (the turn says which
  // work that is).
  if (turn_.taken()) return true;
  // A timer's tick orders itself after nothing the host did: it takes the mirror as the
  // events read so far leave it, without a round trip of its own. Nor does it read the
  // socket: the descriptor's wait reads events as they come (and sees a compositor that
  // went away), so on an idle desktop a read here would find nothing, once per query.
  if (runningTimerWork()) {
    drainEvents();
    if (connection_ && treeReads_.due(std::chrono::steady_clock::now())) stale_ = true;
    const bool readsTree = connection_ && stale_;
    if (readsTree) refresh();
    if (connection_ && outputCheck_.dueForTick(outputCheckInterval())) {
      // The tree just read had the outputs in it.
      if (!readsTree) checkOutputs();
      armTimer();
    }
    return connection_ != nullptr;
  }
  // Sway raises no event for a resize, a floating move, a layout, border or gap change:
  // only the tree itself tells them, and its reply is the barrier.
  stale_ = true;
  refresh();
  return connection_ != nullptr;
}

void SwayMirror::publish() {
  bool initial = initialPending_;
  initialPending_ = false;
  for (auto& callback : updateCallbacks_) callback(tree_, initial);
}

void SwayMirror::displaysChanged() {
  for (auto& callback : displayCallbacks_) callback();
}

}  // namespace tovrin::platform::sway
