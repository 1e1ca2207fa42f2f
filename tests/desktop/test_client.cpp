// A small X client for the desktop tests. It reads one command per line on standard
// input, acts on its windows, waits until the server (and the window manager, where a
// command needs it) has taken the change, and answers one line: "ok ..." or "error ...".
//
//   map NAME X Y W H [type=normal|dock|desktop|notification] [above] [fullscreen]
//       [opacity=F] [class=CLASS] [pid=N] [strut=TOP] [undecorated] -> ok WINDOW_ID
//   frame NAME                                            -> ok X Y W H (root coordinates)
//   fullscreen NAME on|off    maximize NAME on|off    activate NAME    minimize NAME
//   move NAME X Y W H                                     -> ok X Y W H of the new frame
//   desktop N (switch)        todesktop NAME N            destroy NAME
//   pid                                                   -> ok PID
//   sync                                                  -> ok

#include <xcb/xcb.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// main sets `connection` and `screen` once, before the first command; the functions below rely on
// both.
xcb_connection_t* connection = nullptr;
xcb_screen_t* screen = nullptr;
// Names from `map` commands to window ids. Mapping a name again points it at the new window.
std::map<std::string, xcb_window_t> windows;

// The 0 lets the server create an atom it doesn't know yet, so XCB_ATOM_NONE comes back only when
// the request itself fails. Each call costs a round trip.
xcb_atom_t atom(const char* name) {
  auto* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return value;
}

// The server handles a connection's requests in order, so once this reply arrives, everything sent
// earlier has been processed. The focus itself is of no interest.
void sync() {
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

void setCardinals(xcb_window_t window, const char* property, std::vector<uint32_t> values) {
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL,
                      32, static_cast<uint32_t>(values.size()), values.data());
}

void setAtoms(xcb_window_t window, const char* property, const std::vector<std::string>& names) {
  std::vector<xcb_atom_t> values;
  for (const auto& name : names) values.push_back(atom(name.c_str()));
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32,
                      static_cast<uint32_t>(values.size()), values.data());
}

// Sends a request to the window manager in the EWMH way: the event goes to the root, while
// `event.window` names the window it is about. At most five data words fit; those not given stay
// zero.
void clientMessage(xcb_window_t window, const char* type, std::vector<uint32_t> data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = atom(type);
  for (std::size_t i = 0; i < data.size() && i < 5; ++i) event.data.data32[i] = data[i];
  xcb_send_event(connection, 0, screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
}

// Accepts a property of any type, so it also reads atom lists such as _NET_WM_STATE and window ids
// such as _NET_ACTIVE_WINDOW. A missing property, a format other than 32 or a failed request gives
// an empty vector, and at most 64 values are read.
std::vector<uint32_t> cardinals(xcb_window_t window, const char* property) {
  std::vector<uint32_t> values;
  auto* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, atom(property), XCB_ATOM_ANY, 0, 64),
      nullptr);
  if (reply != nullptr && reply->format == 32) {
    auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 8 bytes make 2 values.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// Polls until `done` holds, draining events meanwhile; false after `seconds`.
bool waitFor(const std::function<bool()>& done, int seconds = 5) {
  for (int i = 0; i < 100 * seconds; ++i) {
    sync();
    while (auto* event = xcb_poll_for_event(connection)) std::free(event);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Viewable means that the window and all its ancestors are mapped, so a client inside a hidden
// frame doesn't count. A window that no longer exists gives false.
bool viewable(xcb_window_t window) {
  auto* reply = xcb_get_window_attributes_reply(
      connection, xcb_get_window_attributes(connection, window), nullptr);
  bool result = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return result;
}

// The child of the root that holds `window` (its frame), or the window itself.
xcb_window_t topLevel(xcb_window_t window) {
  // Climbs one parent per round, because a window manager may nest the client several levels deep.
  // If the window vanishes meanwhile, the last id reached is returned.
  for (;;) {
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) return window;
    xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == screen->root || parent == XCB_WINDOW_NONE) return window;
    window = parent;
  }
}

// The frame is a child of the root, so its x and y are already root coordinates. X leaves the
// border out of the size, so it is added on both sides: width 300 with border 2 is reported as
// 304.
std::string frameText(xcb_window_t window) {
  xcb_window_t frame = topLevel(window);
  auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr);
  if (geometry == nullptr) return "error no geometry";
  int border = geometry->border_width;
  std::ostringstream text;
  text << "ok " << geometry->x << ' ' << geometry->y << ' ' << geometry->width + 2 * border << ' '
       << geometry->height + 2 * border;
  std::free(geometry);
  return text.str();
}

std::string mapWindow(std::istringstream& words) {
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;
  words >> name >> x >> y >> width >> height;
  if (name.empty() || width <= 0 || height <= 0) return "error usage: map NAME X Y W H ...";
  std::string type = "normal", wmClass = "TovrinTestClient";
  std::vector<std::string> states;
  double opacity = -1;
  long pid = ::getpid();
  int strutTop = -1;
  bool undecorated = false;
  for (std::string option; words >> option;) {
    auto value = option.substr(option.find('=') + 1);
    if (option.rfind("type=", 0) == 0)
      type = value;
    else if (option == "above")
      states.push_back("_NET_WM_STATE_ABOVE");
    else if (option == "fullscreen")
      states.push_back("_NET_WM_STATE_FULLSCREEN");
    else if (option.rfind("opacity=", 0) == 0)
      opacity = std::stod(value);
    else if (option.rfind("class=", 0) == 0)
      wmClass = value;
    else if (option.rfind("pid=", 0) == 0)
      pid = std::stol(value);
    else if (option.rfind("strut=", 0) == 0)
      strutTop = std::stoi(value);
    else if (option == "undecorated")
      undecorated = true;
    else
      return "error unknown option " + option;
  }

  xcb_window_t window = xcb_generate_id(connection);
  uint32_t values[] = {screen->white_pixel,
                       XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(width),
                    static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  std::string title = "tovrin test " + name;
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, static_cast<uint32_t>(title.size()), title.data());
  std::string classText = name + std::string(1, '\0') + wmClass + std::string(1, '\0');
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                      8, static_cast<uint32_t>(classText.size()), classText.data());
  // Program-specified position and size, so the window manager keeps them.
  uint32_t hints[18] = {};
  hints[0] = 1 | 2 | 4 | 8;  // USPosition | USSize | PPosition | PSize
  hints[1] = static_cast<uint32_t>(x);
  hints[2] = static_cast<uint32_t>(y);
  hints[3] = static_cast<uint32_t>(width);
  hints[4] = static_cast<uint32_t>(height);
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  setCardinals(window, "_NET_WM_PID", {static_cast<uint32_t>(pid)});
  setAtoms(window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_" + [&] {
             std::string upper = type;
             for (char& c : upper)
               c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
           }()});
  if (!states.empty()) setAtoms(window, "_NET_WM_STATE", states);
  if (undecorated) {
    // Motif hints: the decorations field is valid, and it asks for none (as games do).
    xcb_atom_t hintsAtom = atom("_MOTIF_WM_HINTS");
    uint32_t motif[5] = {2, 0, 0, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, hintsAtom, hintsAtom, 32, 5,
                        motif);
  }
  if (opacity >= 0)
    setCardinals(window, "_NET_WM_WINDOW_OPACITY", {static_cast<uint32_t>(opacity * 0xffffffffu)});
  if (strutTop >= 0) {
    setCardinals(window, "_NET_WM_STRUT", {0, 0, static_cast<uint32_t>(strutTop), 0});
    setCardinals(window, "_NET_WM_STRUT_PARTIAL",
                 {0, 0, static_cast<uint32_t>(strutTop), 0, 0, 0, 0, 0, static_cast<uint32_t>(x),
                  static_cast<uint32_t>(x + width - 1), 0, 0});
  }
  xcb_map_window(connection, window);
  windows[name] = window;
  if (!waitFor([&] { return viewable(window) && !cardinals(window, "WM_STATE").empty(); })) {
    // Without a window manager there is no WM_STATE; being viewable is enough.
    if (!viewable(window)) return "error window " + name + " not mapped";
  }
  return "ok " + std::to_string(window);
}

std::string handle(const std::string& line) {
  std::istringstream words(line);
  std::string verb, name;
  words >> verb;
  if (verb == "map") return mapWindow(words);
  if (verb == "sync") {
    sync();
    return "ok";
  }
  if (verb == "pid") return "ok " + std::to_string(::getpid());
  if (verb == "desktop") {
    uint32_t desktop = 0;
    words >> desktop;
    clientMessage(screen->root, "_NET_CURRENT_DESKTOP", {desktop, XCB_CURRENT_TIME});
    bool done = waitFor([&] {
      auto value = cardinals(screen->root, "_NET_CURRENT_DESKTOP");
      return !value.empty() && value[0] == desktop;
    });
    return done ? "ok" : "error desktop did not change";
  }
  words >> name;
  auto found = windows.find(name);
  if (found == windows.end()) return "error no window " + name;
  xcb_window_t window = found->second;
  if (verb == "frame") return frameText(window);
  if (verb == "fullscreen") {
    std::string how;
    words >> how;
    bool on = how == "on";
    clientMessage(window, "_NET_WM_STATE", {on ? 1u : 0u, atom("_NET_WM_STATE_FULLSCREEN"), 0, 1});
    xcb_atom_t fullscreen = atom("_NET_WM_STATE_FULLSCREEN");
    bool done = waitFor([&] {
      bool has = false;
      for (uint32_t a : cardinals(window, "_NET_WM_STATE")) has = has || a == fullscreen;
      return has == on;
    });
    return done ? "ok" : "error state did not change";
  }
  if (verb == "maximize") {
    std::string how;
    words >> how;
    bool on = how == "on";
    xcb_atom_t vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    xcb_atom_t horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    clientMessage(window, "_NET_WM_STATE", {on ? 1u : 0u, vertical, horizontal, 1});
    bool done = waitFor([&] {
      int has = 0;
      for (uint32_t a : cardinals(window, "_NET_WM_STATE")) has += a == vertical || a == horizontal;
      return has == (on ? 2 : 0);
    });
    return done ? "ok" : "error state did not change";
  }
  if (verb == "activate") {
    // Asked again each second, as a user clicks again: a manager still busy with the
    // window's mapping (fluxbox) may pass over the first request.
    for (int attempt = 0; attempt < 5; ++attempt) {
      clientMessage(window, "_NET_ACTIVE_WINDOW", {2, XCB_CURRENT_TIME, 0});
      bool done = waitFor(
          [&] {
            auto value = cardinals(screen->root, "_NET_ACTIVE_WINDOW");
            return !value.empty() && value[0] == window;
          },
          1);
      if (done) return "ok";
    }
    return "error not activated";
  }
  if (verb == "minimize") {
    clientMessage(window, "WM_CHANGE_STATE", {3});  // IconicState
    // Done once the frame is hidden too, which may come after the client's unmapping.
    return waitFor([&] { return !viewable(window) && !viewable(topLevel(window)); })
               ? "ok"
               : "error not minimized";
  }
  if (verb == "todesktop") {
    uint32_t desktop = 0;
    words >> desktop;
    clientMessage(window, "_NET_WM_DESKTOP", {desktop, 2});
    auto current = cardinals(screen->root, "_NET_CURRENT_DESKTOP");
    bool leaves = !current.empty() && current[0] != desktop;
    // The window manager sets the property first and hides the window after.
    bool done = waitFor([&] {
      auto value = cardinals(window, "_NET_WM_DESKTOP");
      return !value.empty() && value[0] == desktop && !(leaves && viewable(topLevel(window)));
    });
    return done ? "ok" : "error desktop not set";
  }
  if (verb == "move") {
    int x = 0, y = 0, width = 0, height = 0;
    words >> x >> y >> width >> height;
    std::string before = frameText(window);
    uint32_t values[] = {static_cast<uint32_t>(x), static_cast<uint32_t>(y),
                         static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    xcb_configure_window(connection, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // The window manager moves the frame in its own time; wait until it has.
    return waitFor([&] { return frameText(window) != before; }) ? frameText(window)
                                                                : "error not moved";
  }
  if (verb == "destroy") {
    xcb_destroy_window(connection, window);
    windows.erase(found);
    sync();
    return "ok";
  }
  return "error unknown command " + verb;
}

}  // namespace

int main() {
  int screenNumber = 0;
  connection = xcb_connect(nullptr, &screenNumber);
  // xcb_connect returns a connection object even on failure, so the error has to be asked for.
  if (xcb_connection_has_error(connection)) {
    std::printf("error no display\n");
    return 1;
  }
  auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection));
  // Steps to the screen that DISPLAY names: none for `:1.0`, one for `:1.1`.
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&iterator);
  screen = iterator.data;
  std::printf("ready %d\n", ::getpid());
  // Standard output to a pipe is buffered in blocks, so without a flush after each line the reader
  // would wait for an answer that has already been written.
  std::fflush(stdout);
  for (std::string line; std::getline(std::cin, line);) {
    // `quit` gets no answer and ends the loop just as end of input does. Disconnecting then makes
    // the server destroy the remaining windows.
    if (line == "quit") break;
    std::string answer = handle(line);
    std::printf("%s\n", answer.c_str());
    std::fflush(stdout);
  }
  xcb_disconnect(connection);
  return 0;
}
