// The "snapshot" round trip on a real X desktop with 10, 100 and 300 windows, beside a
// bare pipelined xcb listing of the same windows (ids, frames, pids) and `wmctrl -lpG`,
// all measured in the same run. Prints medians; asserts nothing.
//
// Then, in this process on the same desktop: a snapshot as a timer's tick takes it, the
// window list read from the X11 mirror plus its line, against writing that same line
// from a list already in memory; and the same with the round trip a command's snapshot
// makes to bring the mirror up to date first. Best of several rounds.

#include "bench/best_of_rounds.h"
#include "bench/x11_bench_desktop.h"
#include "helper/apps/app_directory.h"
#include "helper/platform/backends/x11/x11_applications.h"
#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/backends/x11/x11_window_source.h"
#include "helper/platform/shared/linux/desktop_entries.h"
#include "helper/windows/snapshot_line.h"
#include "helper/windows/window_list.h"

#include <asio/io_context.hpp>

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using tovrin::bench::medianMs;

struct Free {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, Free>;

// The least a window list needs, the cheapest way: the window manager's client list in
// stacking order; each client's parent (its frame) and owner pid; each frame's
// attributes and geometry. Every request of a round is sent before any reply of it is
// read: three round trips whatever the number of windows.
std::size_t bareListing(xcb_connection_t* c, xcb_window_t root, xcb_atom_t stackingAtom) {
  Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, stackingAtom, XCB_ATOM_WINDOW, 0, 65536), nullptr));
  if (!list) return 0;
  auto* clients = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
  std::size_t count = static_cast<std::size_t>(xcb_get_property_value_length(list.get()) / 4);
  std::vector<xcb_query_tree_cookie_t> parents(count);
  std::vector<xcb_res_query_client_ids_cookie_t> pids(count);
  for (std::size_t i = 0; i < count; ++i) {
    parents[i] = xcb_query_tree(c, clients[i]);
    xcb_res_client_id_spec_t spec{clients[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    pids[i] = xcb_res_query_client_ids(c, 1, &spec);
  }
  std::vector<xcb_window_t> frames(count, XCB_WINDOW_NONE);
  std::vector<std::uint32_t> owner(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, parents[i], nullptr));
    Reply<xcb_res_query_client_ids_reply_t> pid(
        xcb_res_query_client_ids_reply(c, pids[i], nullptr));
    if (tree) frames[i] = tree->parent == root ? clients[i] : tree->parent;
    if (pid && pid->num_ids > 0) {
      auto ids = xcb_res_query_client_ids_ids_iterator(pid.get());
      owner[i] = *xcb_res_client_id_value_value(ids.data);
    }
  }
  std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
  std::vector<xcb_get_geometry_cookie_t> geometries(count);
  for (std::size_t i = 0; i < count; ++i) {
    attributes[i] = xcb_get_window_attributes(c, frames[i]);
    geometries[i] = xcb_get_geometry(c, frames[i]);
  }
  std::size_t listed = 0;
  for (std::size_t i = count; i-- > 0;) {  // front to back
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, attributes[i], nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[i], nullptr));
    if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && owner[i] != 0) ++listed;
  }
  return listed;
}

// The helper's own X11 window list and snapshot line, built in this process.
class InProcessSnapshot {
 public:
  explicit InProcessSnapshot(const std::string& display)
      : desktop_(loop_, display, 5.0),
        source_(desktop_),
        applications_(desktop_, tovrin::platform::DesktopEntries::forCurrentUser()),
        apps_(applications_) {
    desktop_.start();
    for (int i = 0; i < 1000 && !desktop_.connected(); ++i)
      loop_.run_for(std::chrono::milliseconds(10));
  }
  bool connected() const { return desktop_.connected(); }

  // Brings the mirror up to date with what the server did so far: a new turn of the
  // main loop, then the round trip a command's snapshot makes.
  std::size_t catchUp() {
    loop_.poll();
    auto windows = tovrin::readWindowList(source_);
    return windows ? windows->size() : 0;
  }

  std::string line(const std::vector<tovrin::WindowEntry>& windows) {
    return tovrin::snapshotLine(7, windows, dock, apps_, ts);
  }
  // Within one turn of the loop the mirror is taken as it is, with no round trip.
  std::string fromMirror() {
    auto windows = tovrin::readWindowList(source_);
    return windows ? line(*windows) : std::string();
  }
  std::string withRoundTrip() {
    loop_.poll();  // ends the turn, so the next list asks the server again
    return fromMirror();
  }
  std::vector<tovrin::WindowEntry> list() { return tovrin::readWindowList(source_).value(); }

 private:
  static constexpr double ts = 1767225600.123456;
  static constexpr tovrin::Rect dock{0, 1007, 1512, 70};
  asio::io_context loop_;
  tovrin::platform::x11::X11Mirror desktop_;
  tovrin::platform::x11::X11WindowSource source_;
  tovrin::platform::x11::X11Applications applications_;
  tovrin::AppDirectory apps_;
};

// One row of the in-process table: microseconds per snapshot.
struct InProcessRow {
  int count = 0;
  std::size_t listed = 0;
  double mirror = 0, line = 0, roundTrip = 0;
};

InProcessRow measureInProcess(InProcessSnapshot& inProcess, int count) {
  InProcessRow row{.count = count};
  // The mirror learns of the new windows from the server's events.
  for (int i = 0; i < 100 && inProcess.catchUp() < static_cast<std::size_t>(count); ++i)
    usleep(20000);
  const std::vector<tovrin::WindowEntry> windows = inProcess.list();
  row.listed = windows.size();
  if (inProcess.fromMirror() != inProcess.line(windows)) std::fprintf(stderr, "lines differ\n");
  std::size_t bytes = 0;
  const int calls = std::max(20, 20000 / count);
  row.line = tovrin::bench::bestNs(calls, [&] { bytes += inProcess.line(windows).size(); }) / 1000;
  row.mirror = tovrin::bench::bestNs(calls, [&] { bytes += inProcess.fromMirror().size(); }) / 1000;
  row.roundTrip = tovrin::bench::bestNs(std::max(20, calls / 20),
                                        [&] { bytes += inProcess.withRoundTrip().size(); }) /
                  1000;
  if (bytes == 0) std::fprintf(stderr, "no lines\n");
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  // --in-process N: only N lines of 300 windows from the mirror, for instruction counts
  // (valgrind --tool=callgrind).
  const bool linesOnly = argc == 3 && std::string(argv[1]) == "--in-process";
  int repetitions = argc > 1 && !linesOnly ? std::atoi(argv[1]) : 200;
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) {
    std::fprintf(stderr, "no test desktop\n");
    return 1;
  }
  tovrin::bench::LineChild client({TOVRIN_TEST_CLIENT_PATH}, {});
  client.readLine();
  InProcessSnapshot inProcess(desktop.display());
  if (!inProcess.connected()) {
    std::fprintf(stderr, "no connection in process\n");
    return 1;
  }
  int mapped = 0;
  if (linesOnly) {
    tovrin::bench::mapWindows(client, mapped, 300);
    while (inProcess.catchUp() < 300) usleep(20000);
    std::size_t bytes = 0;
    for (int i = std::atoi(argv[2]); i > 0; --i) bytes += inProcess.fromMirror().size();
    std::printf("%zu bytes\n", bytes);
    return 0;
  }

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const char* name = "_NET_CLIENT_LIST_STACKING";
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  Reply<xcb_res_query_version_reply_t> version(
      xcb_res_query_version_reply(c, xcb_res_query_version(c, 1, 2), nullptr));

  tovrin::bench::LineChild helper({TOVRIN_HELPER_PATH}, {});
  helper.readUntil("{\"type\":\"hello\"");

  std::printf("%8s %14s %14s %8s %14s %16s\n", "windows", "snapshot ms", "bare xcb ms", "ratio",
              "wmctrl ms", "wmctrl/snapshot");
  long id = 0;
  std::vector<InProcessRow> rows;
  for (int count : {10, 100, 300}) {
    tovrin::bench::mapWindows(client, mapped, count);
    // Warm up: the helper learns the new windows before it is timed.
    for (int i = 0; i < 5; ++i) {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    }
    double snapshot = medianMs(repetitions, [&] {
      helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++id) + "}");
      helper.readReply("snapshot", id);
    });
    std::size_t listed = 0;
    double bare = medianMs(repetitions, [&] {
      listed = bareListing(c, root, atom ? atom->atom : xcb_atom_t{XCB_ATOM_NONE});
    });
    int wmctrlRuns = count >= 300 ? 5 : 15;
    double wmctrl = medianMs(wmctrlRuns, [] {
      if (std::system("wmctrl -lpG >/dev/null 2>&1") != 0) std::fprintf(stderr, "wmctrl failed\n");
    });
    std::printf("%8d %14.3f %14.3f %8.2f %14.2f %16.0f   (bare listing saw %zu windows)\n", count,
                snapshot, bare, snapshot / bare, wmctrl, wmctrl / snapshot, listed);
    rows.push_back(measureInProcess(inProcess, count));
  }
  xcb_disconnect(c);

  std::printf("\n%8s %8s %16s %14s %8s %18s %8s\n", "windows", "listed", "mirror+line us",
              "line us", "ratio", "round trip+line us", "ratio");
  for (const InProcessRow& row : rows) {
    std::printf("%8d %8zu %16.2f %14.2f %8.2f %18.2f %8.2f\n", row.count, row.listed, row.mirror,
                row.line, row.mirror / row.line, row.roundTrip, row.roundTrip / row.line);
  }
  return 0;
}
