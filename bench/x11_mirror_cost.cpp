// What churn and a bogus client list cost the helper on a real X desktop, each beside a
// baseline of the same run. Prints figures; asserts nothing.
//
//   churn: an override-redirect window keeps 500 children while N more (300,000 unless
//   given) are created and destroyed; the helper's resident memory before and after,
//   and its CPU time for destroying 2,000 top-level windows before and after the churn.
//   client list: the root's _NET_CLIENT_LIST rewritten with 8,192 and 65,536 ids of
//   windows that do not exist; the snapshot round trip, CPU time and resident memory.

#include "bench/x11_bench_desktop.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tovrin::bench::cpuSeconds;
using tovrin::bench::LineChild;
using tovrin::bench::nowSeconds;
using tovrin::bench::statusKiB;

xcb_connection_t* c = nullptr;
xcb_window_t root = XCB_WINDOW_NONE;

void sync() {
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

xcb_window_t createWindow(xcb_window_t parent) {
  xcb_window_t id = xcb_generate_id(c);
  const std::uint32_t values[] = {1};  // override-redirect: the window manager stays out
  xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, 0, 0, 50, 50, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT,
                    values);
  return id;
}

// A snapshot round trip: the helper has taken every change made before it.
long nextId = 0;
void barrier(LineChild& helper) {
  helper.send("{\"type\":\"snapshot\",\"id\":" + std::to_string(++nextId) + "}");
  helper.readReply("snapshot", nextId, 120.0);
}

// CPU seconds the helper spends taking 2,000 top-level windows being destroyed.
double destroyTopLevelsCost(LineChild& helper) {
  std::vector<xcb_window_t> windows;
  for (int i = 0; i < 2000; ++i) windows.push_back(createWindow(root));
  sync();
  barrier(helper);
  double before = cpuSeconds(helper.pid());
  for (xcb_window_t window : windows) xcb_destroy_window(c, window);
  sync();
  barrier(helper);
  return cpuSeconds(helper.pid()) - before;
}

xcb_atom_t atom(const char* name) {
  auto* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

void writeClientList(xcb_atom_t clientList, const std::vector<std::uint32_t>& ids) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32,
                      static_cast<std::uint32_t>(ids.size()), ids.data());
  sync();
}

}  // namespace

int main(int argc, char** argv) {
  const int churn = argc > 1 ? std::atoi(argv[1]) : 300000;
  tovrin::bench::BenchDesktop desktop;
  if (!desktop.ok()) {
    std::fprintf(stderr, "no test desktop\n");
    return 1;
  }
  c = xcb_connect(nullptr, nullptr);
  root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  LineChild helper({TOVRIN_HELPER_PATH}, {});
  helper.readUntil("{\"type\":\"hello\"");
  barrier(helper);

  const double destroyBefore = destroyTopLevelsCost(helper);
  xcb_window_t popup = createWindow(root);
  xcb_map_window(c, popup);
  for (int i = 0; i < 500; ++i) xcb_map_window(c, createWindow(popup));
  sync();
  barrier(helper);
  const long rssBefore = statusKiB(helper.pid(), "VmRSS");
  const double churnStart = nowSeconds(), churnCpu = cpuSeconds(helper.pid());
  for (int done = 0; done < churn;) {
    std::vector<xcb_window_t> batch;
    for (; done < churn && batch.size() < 1000; ++done) batch.push_back(createWindow(popup));
    sync();
    barrier(helper);  // the helper sees them while they exist
    for (xcb_window_t window : batch) xcb_destroy_window(c, window);
  }
  sync();
  barrier(helper);
  const double churnSeconds = nowSeconds() - churnStart;
  const double churnCpuUsed = cpuSeconds(helper.pid()) - churnCpu;
  const long rssAfter = statusKiB(helper.pid(), "VmRSS");
  const double destroyAfter = destroyTopLevelsCost(helper);

  std::printf("churn of %d children beside 500 kept (%.1f s, helper CPU %.2f s)\n", churn,
              churnSeconds, churnCpuUsed);
  std::printf("  helper RSS KiB           before %8ld  after %8ld  ratio %6.2f\n", rssBefore,
              rssAfter, static_cast<double>(rssAfter) / static_cast<double>(rssBefore));
  std::printf("  destroying 2,000 top-levels, CPU ms  before %8.1f  after %8.1f\n",
              destroyBefore * 1000.0, destroyAfter * 1000.0);

  const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
  auto* saved = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 65536), nullptr);
  std::vector<std::uint32_t> original;
  if (saved != nullptr && saved->format == 32) {
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(saved));
    original.assign(first, first + xcb_get_property_value_length(saved) / 4);
  }
  std::free(saved);
  double start = nowSeconds();
  barrier(helper);
  const double baselineMs = (nowSeconds() - start) * 1000.0;
  std::printf("bogus _NET_CLIENT_LIST (%zu real entries); snapshot round trip %.2f ms without\n",
              original.size(), baselineMs);
  std::printf("  %8s %16s %12s %12s\n", "ids", "snapshot ms", "CPU ms", "RSS KiB");
  for (std::uint32_t count : {8192u, 65536u}) {
    std::vector<std::uint32_t> ids = original;
    for (std::uint32_t i = 0; i < count; ++i) ids.push_back(0x1f000000u + i);
    const double cpu = cpuSeconds(helper.pid());
    start = nowSeconds();
    writeClientList(clientList, ids);
    barrier(helper);
    const double ms = (nowSeconds() - start) * 1000.0;
    std::printf("  %8u %16.2f %12.1f %12ld\n", count, ms, (cpuSeconds(helper.pid()) - cpu) * 1000.0,
                statusKiB(helper.pid(), "VmRSS"));
    writeClientList(clientList, original);
    barrier(helper);
  }
  xcb_disconnect(c);
  return 0;
}
