// A small Wayland client for the sway tests. It reads one command per line on standard
// input, acts on its xdg-shell windows, waits until the compositor has answered (a
// round trip, and the configure a change asks for), and answers one line: "ok ..." or
// "error ...". It says "ready PID" once connected.
//
//   map NAME W H APP_ID [fullscreen]   -> ok
//   fullscreen NAME on|off             -> ok
//   resize NAME W H                    -> ok (draws itself at that size, as a floating
//                                         window may, whatever it was configured to)
//   close NAME                         -> ok
//   pid                                -> ok PID
//   sync                               -> ok

#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

// main sets display and onGlobal fills in the other three. The code below uses them without null
// checks, so main answers an error and exits if one is still null after the first round trip.
wl_display* display = nullptr;
wl_compositor* compositor = nullptr;
wl_shm* shm = nullptr;
xdg_wm_base* wmBase = nullptr;

// The listeners get a Window's address as user data, so the object must not move while its proxies
// live. The map therefore owns it through a unique_ptr, whose moves leave the object in place.
struct Window {
  wl_surface* surface = nullptr;
  xdg_surface* shellSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  wl_buffer* buffer = nullptr;
  int width = 0;
  int height = 0;
  std::uint32_t configures = 0;  // configure events acknowledged so far
  // Stays 0 until a configure names a size. A 0 on either axis leaves that axis to the client.
  int configuredWidth = 0;
  int configuredHeight = 0;
  bool closed = false;

  // xdg-shell wants the toplevel gone before its xdg_surface, and that before the wl_surface. The
  // null checks cover a Window that map rejects before it has created anything.
  ~Window() {
    if (buffer != nullptr) wl_buffer_destroy(buffer);
    if (toplevel != nullptr) xdg_toplevel_destroy(toplevel);
    if (shellSurface != nullptr) xdg_surface_destroy(shellSurface);
    if (surface != nullptr) wl_surface_destroy(surface);
  }
};

std::map<std::string, std::unique_ptr<Window>> windows;

void onPing(void*, xdg_wm_base* base, std::uint32_t serial) {
  xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener wmBaseListener = {onPing};

void onGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    compositor =
        static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    // Bound at version 1, so the toplevel events added by later versions do not arrive.
    // toplevelListener relies on this for its two null entries.
    wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(wmBase, &wmBaseListener, nullptr);
  }
}
// libwayland aborts when an event meets a null handler, so even an ignored event needs a function.
void onGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener registryListener = {onGlobal, onGlobalRemove};

// A buffer of one grey colour in shared memory.
wl_buffer* makeBuffer(int width, int height) {
  // XRGB8888 takes 4 bytes a pixel: 800 by 600 gives a stride of 3200 and a size of 1920000 bytes.
  int stride = width * 4;
  std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  int fd = memfd_create("tovrin-test-buffer", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) return nullptr;
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // If the mapping fails, the buffer is still made. Fresh memfd pages read as zero, so it comes
  // out black instead of grey.
  if (data != MAP_FAILED) {
    std::memset(data, 0x80, size);
    munmap(data, size);
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory alive on the compositor's side, and libwayland sent its own
  // duplicate of fd, so both can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

// Nothing waits for a release, because draw makes a new buffer each time instead of reusing one.
void onBufferRelease(void*, wl_buffer*) {}
const wl_buffer_listener bufferListener = {onBufferRelease};

// Draws the window at the size the compositor asked for, or its own where it left
// that to the client.
void draw(Window& window) {
  // Each axis is decided on its own: a window mapped at 640 by 480 and configured as 1920 by 0 is
  // drawn at 1920 by 480.
  int width = window.configuredWidth > 0 ? window.configuredWidth : window.width;
  int height = window.configuredHeight > 0 ? window.configuredHeight : window.height;
  if (window.buffer != nullptr) wl_buffer_destroy(window.buffer);
  window.buffer = makeBuffer(width, height);
  if (window.buffer == nullptr) return;
  wl_buffer_add_listener(window.buffer, &bufferListener, nullptr);
  wl_surface_attach(window.surface, window.buffer, 0, 0);
  wl_surface_damage(window.surface, 0, 0, width, height);
  wl_surface_commit(window.surface);
}

void onSurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* window = static_cast<Window*>(data);
  // The ack has to come before the commit in draw, so that this commit counts as the answer to the
  // configure. The size is already stored, since the toplevel's configure event arrives ahead of
  // this one.
  xdg_surface_ack_configure(surface, serial);
  draw(*window);
  ++window->configures;
}
const xdg_surface_listener surfaceListener = {onSurfaceConfigure};

void onToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                         wl_array*) {
  auto* window = static_cast<Window*>(data);
  // Only stored here. The xdg_surface configure that closes the sequence does the drawing.
  window->configuredWidth = width;
  window->configuredHeight = height;
}
void onToplevelClose(void* data, xdg_toplevel*) {
  static_cast<Window*>(data)->closed = true;
}
const xdg_toplevel_listener toplevelListener = {onToplevelConfigure, onToplevelClose, nullptr,
                                                nullptr};

// Waits for the next configure of the window, then for the compositor to have taken
// the buffer drawn for it.
bool awaitConfigure(Window& window, std::uint32_t before) {
  // The caller reads the count before it sends its request, and handlers run only while events are
  // dispatched, so a configure cannot slip by unseen. The dispatch also flushes queued requests
  // and then blocks for events.
  while (window.configures == before) {
    if (wl_display_dispatch(display) < 0) return false;
  }
  // Requests are handled in order, so the reply to this one shows that the commit made by draw has
  // been processed.
  return wl_display_roundtrip(display) >= 0;
}

std::string handle(const std::string& line) {
  std::istringstream in(line);
  std::string verb, name;
  in >> verb;
  if (verb == "pid") return "ok " + std::to_string(getpid());
  if (verb == "sync") return wl_display_roundtrip(display) >= 0 ? "ok" : "error lost";
  in >> name;
  if (verb == "map") {
    auto window = std::make_unique<Window>();
    std::string appId, option;
    in >> window->width >> window->height >> appId >> option;
    if (window->width <= 0 || window->height <= 0 || appId.empty()) return "error arguments";
    window->surface = wl_compositor_create_surface(compositor);
    window->shellSurface = xdg_wm_base_get_xdg_surface(wmBase, window->surface);
    xdg_surface_add_listener(window->shellSurface, &surfaceListener, window.get());
    window->toplevel = xdg_surface_get_toplevel(window->shellSurface);
    xdg_toplevel_add_listener(window->toplevel, &toplevelListener, window.get());
    xdg_toplevel_set_app_id(window->toplevel, appId.c_str());
    xdg_toplevel_set_title(window->toplevel, name.c_str());
    if (option == "fullscreen") xdg_toplevel_set_fullscreen(window->toplevel, nullptr);
    wl_surface_commit(window->surface);
    Window& placed = *window;
    windows[name] = std::move(window);
    return awaitConfigure(placed, 0) ? "ok" : "error lost";
  }
  auto found = windows.find(name);
  if (found == windows.end()) return "error no window " + name;
  Window& window = *found->second;
  if (verb == "fullscreen") {
    std::string state;
    in >> state;
    std::uint32_t before = window.configures;
    if (state == "on") {
      xdg_toplevel_set_fullscreen(window.toplevel, nullptr);
    } else {
      xdg_toplevel_unset_fullscreen(window.toplevel);
    }
    wl_surface_commit(window.surface);
    return awaitConfigure(window, before) ? "ok" : "error lost";
  }
  if (verb == "resize") {
    int width = 0, height = 0;
    in >> width >> height;
    if (width <= 0 || height <= 0) return "error arguments";
    window.width = width;
    window.height = height;
    window.configuredWidth = 0;
    window.configuredHeight = 0;
    draw(window);
    return wl_display_roundtrip(display) >= 0 ? "ok" : "error lost";
  }
  if (verb == "close") {
    windows.erase(found);
    return wl_display_roundtrip(display) >= 0 ? "ok" : "error lost";
  }
  return "error unknown command";
}

}  // namespace

int main() {
  display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::cout << "error no compositor" << std::endl;
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  // The globals are announced before this round trip's reply, so onGlobal has seen them by the
  // time it returns.
  wl_display_roundtrip(display);
  if (compositor == nullptr || shm == nullptr || wmBase == nullptr) {
    std::cout << "error missing globals" << std::endl;
    return 1;
  }
  // std::endl flushes, which a reader at the other end of a pipe needs to get the line at once.
  std::cout << "ready " << getpid() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "quit") break;
    std::cout << handle(line) << std::endl;
  }
  // The map is a global and would outlive the connection, but its proxies must be destroyed while
  // the display is still open.
  windows.clear();
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
