#pragma once
// The helper's connection to a compositor that speaks the i3 IPC, on the main loop: one
// connection subscribed to window, workspace, output and shutdown events, and a mirror
// of the tree. The connection's descriptor is waited on in the main loop; an event that
// changes what the helper reports marks the mirror stale, and the tree is read again
// (one get_tree) right away for the workspace events. Before answering a command, the
// tree is read again whatever the events said (sway raises none for a resize, a
// floating move or a layout change); its reply on the subscribed connection is also
// the barrier: the compositor writes events and replies in order, so every event sent
// before the reply has arrived with it. A timer's tick takes the mirror as the events
// leave it, and reads the tree itself only as often as TreeReadBackoff says (at most
// once per tick, and once per two resynchronisation intervals on a still desktop), for the
// changes sway raises no event for. Output changes that raise no IPC event (sway 1.7 has no output
// event) are heard of on a Wayland connection of the helper's own, which makes the
// outputs be read again; without one, they are read once per resynchronisation
// interval, and with one, once a minute as a backstop. A lost
// compositor turns every query into its failure answer, and a new connection is tried,
// from the moment it is lost, once per resynchronisation interval. Such a connection
// waits on nothing: its requests go out together and their replies are taken as the
// descriptor turns readable, so a compositor that is stopped (it takes connections, and
// answers nothing) holds no command up; the queries answer as without a compositor
// until the connection is made.
//
// Everything here runs on the main thread; each request waits a bounded time.

#include "helper/platform/backends/sway/sway_connection.h"
#include "helper/platform/backends/sway/sway_handshake.h"
#include "helper/platform/backends/sway/sway_tree.h"
#include "helper/platform/backends/sway/tree_read_backoff.h"
#include "helper/platform/shared/asio/barrier_turn.h"
#include "helper/platform/shared/asio/descriptor_wait.h"
#include "helper/platform/shared/asio/loop_timer.h"
#include "helper/platform/shared/linux/mirror_display_source.h"
#include "helper/platform/shared/linux/tick_ridden_check.h"
#include "helper/platform/shared/wayland/tree_services.h"
#include "helper/platform/shared/wayland/wayland_client.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::platform::sway {

class SwayMirror {
 public:
  SwayMirror(asio::io_context& mainLoop, std::string socketPath, double resyncIntervalSeconds);
  // The timer's cancel, the one call that could throw, reports no error in asio.
  ~SwayMirror();  // NOLINT(bugprone-exception-escape)
  SwayMirror(const SwayMirror&) = delete;
  SwayMirror& operator=(const SwayMirror&) = delete;

  // Connects (or starts trying to) once the observers are in place.
  void start();

  // Brings the mirror up to date with what the compositor did before this call (one
  // get_tree per piece of work; a timer's tick reads only the queued events). False
  // without a connection.
  bool synchronise();
  bool connected() const { return connection_ != nullptr; }

  // The mirror; empty without a connection.
  const wayland::CompositorTree& tree() const { return tree_; }
  // Moves with every change of the mirror and every connection made or lost: while it
  // stays the same, the mirror is as it was.
  std::uint64_t changeCount() const { return changeCount_; }

  // The displays of the mirror's outputs, each query after a barrier of its own.
  std::vector<wayland::TreeDisplay> displaysFor(DisplayQuery query);
  // Called after an output change, a lost or a new connection.
  void onDisplaysChanged(std::function<void()> callback);
  // Called after each change of the mirror; `initial` for the first tree of a connection.
  void onUpdate(std::function<void(const wayland::CompositorTree&, bool initial)> callback);

 private:
  // Starts a connection: its replies are taken as they come.
  void beginConnect();
  void advanceHandshake();
  // Acts on the handshake's state: waits on, drops or takes its connection.
  void handshakeAdvanced();
  void disconnect();
  void armWait();
  void armTimer();
  std::chrono::steady_clock::duration resyncInterval() const;
  // How often the outputs are read again while connected.
  std::chrono::steady_clock::duration outputCheckInterval() const;
  void openOutputWatch();
  void closeOutputWatch();
  void onOutputsSignalled();
  void onReadable();
  // Takes the queued events; true while the connection holds.
  void drainEvents();
  // Reads the tree again while events say it changed.
  void refresh();
  // Takes a get_tree reply into the mirror; false when the connection is lost. A reply
  // to a request of this piece of work is its barrier.
  bool takeTree(std::string reply, bool barrier);
  // Reads the outputs (cheap) and the tree only when they changed.
  void checkOutputs();
  static std::string outputsText(const wayland::CompositorTree& tree);
  static std::string outputsText(const std::string& getOutputsReply);
  void publish();
  void displaysChanged();

  asio::io_context& mainLoop_;
  std::string socketPath_;
  double resyncIntervalSeconds_;
  LoopTimer timer_;
  TickRiddenCheck outputCheck_;  // the outputs' re-read
  TreeReadBackoff treeReads_;    // the ticks' own reads of the tree

  std::unique_ptr<IpcConnection> connection_;
  std::unique_ptr<IpcHandshake> handshake_;     // a connection being made
  std::unique_ptr<DescriptorWait> descriptor_;  // the connection's or the handshake's
  std::unique_ptr<wayland::OutputWatch> outputWatch_;
  std::unique_ptr<DescriptorWait> outputWatchDescriptor_;
  wayland::CompositorTree tree_;
  std::string treeText_;  // the get_tree reply the mirror was read from
  std::string outputsText_;
  bool stale_ = false;
  std::uint64_t changeCount_ = 0;
  bool initialPending_ = false;
  BarrierTurn turn_{mainLoop_};  // the barrier this piece of work took

  std::vector<std::function<void()>> displayCallbacks_;
  std::vector<std::function<void(const wayland::CompositorTree&, bool)>> updateCallbacks_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tovrin::platform::sway
