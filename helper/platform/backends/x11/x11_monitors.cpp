#include "helper/platform/backends/x11/x11_monitors.h"

#include <algorithm>

#include <xcb/randr.h>

#include <cstdio>
#include <optional>
#include <unordered_set>

namespace tovrin::platform::x11 {
namespace {

// One monitor of the server's list with the questions still out about it: its name and
// its EDID, unless a known monitor lends them.
struct Asked {
  Monitor monitor;
  bool reused = false;
  xcb_get_atom_name_cookie_t name{};
  bool hasEdid = false;
  xcb_randr_get_output_property_cookie_t edid{};
};

// Without RandR 1.5: the whole screen as one display. Empty when the server does not
// answer.
std::vector<Monitor> wholeScreen(xcb_connection_t* connection, xcb_window_t root) {
  std::vector<Monitor> monitors;
  auto geometry = take(connection, xcb_get_geometry(connection, root), xcb_get_geometry_reply);
  if (!geometry) return monitors;
  Monitor screen;
  screen.name = "screen";
  screen.uuid = displayUUIDText(screen.name, {});
  screen.id = displayIdFor(screen.uuid);
  screen.bounds = {0, 0, static_cast<double>(geometry->width),
                   static_cast<double>(geometry->height)};
  screen.primary = true;
  monitors.push_back(screen);
  return monitors;
}

// Takes the server's monitor list and sends, in one go, the name and EDID requests of
// each monitor `known` does not lend them to. Nothing when the server does not answer.
std::optional<std::vector<Asked>> ask(xcb_connection_t* connection, xcb_window_t root,
                                      xcb_atom_t edidAtom, const std::vector<Monitor>& known) {
  auto monitorsCookie = xcb_randr_get_monitors(connection, root, 1);
  auto primaryCookie = xcb_randr_get_output_primary(connection, root);
  auto reply = take(connection, monitorsCookie, xcb_randr_get_monitors_reply);
  auto primary = take(connection, primaryCookie, xcb_randr_get_output_primary_reply);
  if (!reply) return std::nullopt;
  xcb_randr_output_t primaryOutput = primary ? primary->output : xcb_randr_output_t{XCB_NONE};

  std::vector<Asked> asked;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* info = it.data;
    Asked question{};
    question.monitor.bounds = {static_cast<double>(info->x), static_cast<double>(info->y),
                               static_cast<double>(info->width), static_cast<double>(info->height)};
    question.monitor.primary = info->primary != 0;
    const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(info);
    int outputCount = xcb_randr_monitor_info_outputs_length(info);
    for (int i = 0; i < outputCount; ++i) {
      if (outputs[i] == primaryOutput && primaryOutput != XCB_NONE) question.monitor.primary = true;
    }
    question.monitor.nameAtom = info->name;
    question.monitor.output = outputCount > 0 ? outputs[0] : xcb_randr_output_t{XCB_NONE};
    const auto same = std::find_if(known.begin(), known.end(), [&](const Monitor& monitor) {
      return monitor.nameAtom == info->name && monitor.output == question.monitor.output;
    });
    if (same != known.end()) {
      question.reused = true;
      question.monitor.name = same->name;
      question.monitor.edid = same->edid;
      asked.push_back(question);
      continue;
    }
    question.name = xcb_get_atom_name(connection, info->name);
    question.hasEdid = outputCount > 0 && edidAtom != XCB_ATOM_NONE;
    if (question.hasEdid) {
      question.edid = xcb_randr_get_output_property(connection, outputs[0], edidAtom, XCB_ATOM_ANY,
                                                    0, 256, 0, 0);
    }
    asked.push_back(question);
  }
  return asked;
}

// Takes the answers to the questions asked and makes each monitor's UUID and id, every
// id distinct, at most one monitor primary.
std::vector<Monitor> collect(xcb_connection_t* connection, std::vector<Asked>& asked) {
  std::vector<Monitor> monitors;
  std::unordered_set<std::uint32_t> ids;
  bool primaryTaken = false;
  for (Asked& question : asked) {
    Monitor& monitor = question.monitor;
    if (!question.reused) {
      auto name = take(connection, question.name, xcb_get_atom_name_reply);
      if (name) {
        monitor.name.assign(xcb_get_atom_name_name(name.get()),
                            static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
      }
      if (question.hasEdid) {
        auto edidReply = take(connection, question.edid, xcb_randr_get_output_property_reply);
        if (edidReply && edidReply->format == 8) {
          const std::uint8_t* data = xcb_randr_get_output_property_data(edidReply.get());
          monitor.edid.assign(data,
                              data + xcb_randr_get_output_property_data_length(edidReply.get()));
        }
      }
    }
    const std::span<const std::uint8_t> edid = monitor.edid;
    monitor.uuid = displayUUIDText(monitor.name, edid);
    monitor.id = displayIdFor(monitor.uuid);
    // Two monitors of one name and panel would share an id; keep every id distinct.
    for (int salt = 1; !ids.insert(monitor.id).second; ++salt) {
      monitor.uuid = displayUUIDText(monitor.name + "#" + std::to_string(salt), edid);
      monitor.id = displayIdFor(monitor.uuid);
    }
    if (monitor.primary && primaryTaken) monitor.primary = false;
    primaryTaken = primaryTaken || monitor.primary;
    monitors.push_back(monitor);
  }
  if (!monitors.empty() && !primaryTaken) monitors.front().primary = true;
  return monitors;
}

void putPrimaryFirst(std::vector<Monitor>& monitors) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary && i != 0) {
      Monitor main = monitors[i];
      monitors.erase(monitors.begin() + static_cast<std::ptrdiff_t>(i));
      monitors.insert(monitors.begin(), main);
      break;
    }
  }
}

}  // namespace

std::vector<Monitor> readMonitors(xcb_connection_t* connection, xcb_window_t root,
                                  xcb_atom_t edidAtom, bool haveMonitors,
                                  const std::vector<Monitor>& known) {
  if (!haveMonitors) return wholeScreen(connection, root);
  std::optional<std::vector<Asked>> asked = ask(connection, root, edidAtom, known);
  if (!asked) return {};
  std::vector<Monitor> monitors = collect(connection, *asked);
  putPrimaryFirst(monitors);
  return monitors;
}

}  // namespace tovrin::platform::x11
