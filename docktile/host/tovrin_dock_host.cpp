// tovrin-dock-host: a small Dock for the TovrinDockTile plug-in. It loads the library,
// hands it one tile, and shows what the plug-in draws in an X11 window (when a display
// answers) and in a PNG file (when asked). It ends on SIGINT, SIGTERM or the end of
// its standard input, taking the tile away first.
//
//   tovrin-dock-host --plugin=PATH [--size=N | --size=WxH] [--png=FILE] [--no-window]
//
// PATH is the plug-in bundle (a folder holding TovrinDockTile.so) or the library.
// Standard output gets "ready" once the tile is given, "window ID" when the window is
// up and "displayed WxH" after each redraw (the PNG is complete by then).

#include "docktile/abi/dock_tile_abi.h"
#include "docktile/host/png_file_writer.h"
#include "docktile/host/xcb_tile_window.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <systemd/sd-event.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::docktile {
namespace {

constexpr std::uint32_t maxTileSide = 4096;
constexpr const char* libraryName = "TovrinDockTile.so";

struct HostOptions {
  std::string plugin;
  std::uint32_t width = 128;
  std::uint32_t height = 128;
  std::string png;
  bool window = true;
};

void say(const std::string& line) {
  std::string text = line + "\n";
  (void)!::write(1, text.data(), text.size());
}

void complain(const std::string& message) {
  std::string text = "tovrin-dock-host: " + message + "\n";
  (void)!::write(2, text.data(), text.size());
}

std::optional<std::uint32_t> side(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value == 0 || value > maxTileSide) return std::nullopt;
  return value;
}

std::optional<HostOptions> parseOptions(int argc, char** argv) {
  HostOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.starts_with("--plugin=")) {
      options.plugin = argument.substr(9);
    } else if (argument.starts_with("--png=")) {
      options.png = argument.substr(6);
    } else if (argument == "--no-window") {
      options.window = false;
    } else if (argument.starts_with("--size=")) {
      std::string_view size = argument.substr(7);
      std::size_t x = size.find('x');
      auto width = side(size.substr(0, x));
      auto height = x == std::string_view::npos ? width : side(size.substr(x + 1));
      if (!width || !height) {
        complain("the size must be N or WxH, each from 1 to 4096");
        return std::nullopt;
      }
      options.width = *width;
      options.height = *height;
    } else {
      complain("unknown argument " + std::string(argument));
      return std::nullopt;
    }
  }
  if (options.plugin.empty()) {
    complain("usage: tovrin-dock-host --plugin=PATH [--size=N|WxH] [--png=FILE] [--no-window]");
    return std::nullopt;
  }
  return options;
}

struct LoadedLibrary {
  void* handle = nullptr;
  TovrinDockTilePlugInCreateFunction create = nullptr;
  TovrinDockTilePlugInSetDockTileFunction setDockTile = nullptr;
  TovrinDockTilePlugInDestroyFunction destroy = nullptr;
};

std::optional<LoadedLibrary> loadPlugIn(const std::string& path) {
  struct stat info {};
  std::string library = path;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) library = path + "/" + libraryName;
  LoadedLibrary loaded;
  loaded.handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (loaded.handle == nullptr) {
    complain(std::string("cannot load the plug-in: ") + ::dlerror());
    return std::nullopt;
  }
  loaded.create = reinterpret_cast<TovrinDockTilePlugInCreateFunction>(
      ::dlsym(loaded.handle, "TovrinDockTilePlugInCreate"));
  loaded.setDockTile = reinterpret_cast<TovrinDockTilePlugInSetDockTileFunction>(
      ::dlsym(loaded.handle, "TovrinDockTilePlugInSetDockTile"));
  loaded.destroy = reinterpret_cast<TovrinDockTilePlugInDestroyFunction>(
      ::dlsym(loaded.handle, "TovrinDockTilePlugInDestroy"));
  if (loaded.create == nullptr || loaded.setDockTile == nullptr || loaded.destroy == nullptr) {
    complain("the library is not a TovrinDockTile plug-in");
    ::dlclose(loaded.handle);
    return std::nullopt;
  }
  return loaded;
}

// What the tile's callbacks reach.
struct Tile {
  HostOptions options;
  std::unique_ptr<XcbTileWindow> window;
  sd_event_source* windowSource = nullptr;
};

void tileSize(void* context, double* width, double* height) {
  auto* tile = static_cast<Tile*>(context);
  *width = tile->options.width;
  *height = tile->options.height;
}

void tileDisplay(void* context, const std::uint8_t* rgba, std::uint32_t width,
                 std::uint32_t height) {
  auto* tile = static_cast<Tile*>(context);
  if (!tile->options.png.empty() && !writePngFile(tile->options.png, rgba, width, height)) {
    complain("cannot write " + tile->options.png);
  }
  if (tile->window) tile->window->show(rgba, width, height);
  say("displayed " + std::to_string(width) + "x" + std::to_string(height));
}

int onWindowEvents(sd_event_source* source, int, std::uint32_t, void* context) {
  auto* tile = static_cast<Tile*>(context);
  if (!tile->window->handleEvents()) {  // the display went away: go on without a window
    sd_event_source_disable_unref(source);
    tile->windowSource = nullptr;
    tile->window.reset();
  }
  return 0;
}

int onInput(sd_event_source* source, int fd, std::uint32_t, void*) {
  char buffer[256];
  ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
    sd_event_exit(sd_event_source_get_event(source), 0);
  }
  return 0;
}

int run(int argc, char** argv) {
  std::optional<HostOptions> options = parseOptions(argc, argv);
  if (!options) return 2;

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // The plug-in's notification center joins this loop: the thread's default one.
  sd_event* event = nullptr;
  if (sd_event_default(&event) < 0) {
    complain("cannot create the event loop");
    return 1;
  }
  sd_event_add_signal(event, nullptr, SIGINT, nullptr, nullptr);
  sd_event_add_signal(event, nullptr, SIGTERM, nullptr, nullptr);
  // Standard input that cannot be watched (a regular file, /dev/null) is not: then only
  // the signals end the host.
  sd_event_add_io(event, nullptr, 0, EPOLLIN, onInput, nullptr);

  std::optional<LoadedLibrary> library = loadPlugIn(options->plugin);
  if (!library) {
    sd_event_unref(event);
    return 1;
  }

  Tile tile;
  tile.options = *options;
  if (options->window) {
    tile.window = XcbTileWindow::open(options->width, options->height);
    if (tile.window) {
      sd_event_add_io(event, &tile.windowSource, tile.window->fd(), EPOLLIN, onWindowEvents, &tile);
      say("window " + std::to_string(tile.window->id()));
    }
  }

  const TovrinDockTile handedOver{
      .abiVersion = TOVRIN_DOCK_TILE_ABI_VERSION,
      .context = &tile,
      .size = tileSize,
      .display = tileDisplay,
  };
  void* plugIn = library->create();
  library->setDockTile(plugIn, &handedOver);
  say("ready");

  sd_event_loop(event);

  library->setDockTile(plugIn, nullptr);
  library->destroy(plugIn);
  if (tile.windowSource != nullptr) sd_event_source_disable_unref(tile.windowSource);
  tile.window.reset();
  sd_event_unref(event);
  ::dlclose(library->handle);
  return 0;
}

}  // namespace
}  // namespace tovrin::docktile

int main(int argc, char** argv) {
  return tovrin::docktile::run(argc, argv);
}
