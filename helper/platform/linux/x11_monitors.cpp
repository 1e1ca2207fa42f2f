/*
 * Turns the X server's monitor list into Monitor records whose identifiers are hashed from name
 * and EDID, so equal inputs give equal identifiers in each run. readMonitors() sends its requests
 * in batches, collects the replies, derives each UUID text and then the numeric id from that text,
 * and settles which monitor is primary. A non-empty result has distinct ids and exactly one
 * primary monitor, at the front. An empty result means that no monitor was reported or the main
 * reply failed.
 */
#include "helper/platform/linux/x11_monitors.h"

#include <xcb/randr.h>

#include <cstdio>
#include <unordered_set>

namespace tovrin::platform::x11 {
namespace {

std::uint64_t fnv1a64(std::string_view text, std::span<const std::uint8_t> bytes,
                      std::uint64_t seed) {
  std::uint64_t hash = seed;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  for (char c : text) mix(static_cast<std::uint8_t>(c));
  // The zero byte separates the two inputs, so text "ab" with byte 'c' does not hash like text "a"
  // with bytes 'b', 'c'.
  mix(0);
  for (std::uint8_t byte : bytes) mix(byte);
  return hash;
}

}  // namespace

std::string displayUUIDText(std::string_view name, std::span<const std::uint8_t> edid) {
  std::uint64_t high = fnv1a64(name, edid, 0xcbf29ce484222325ull);
  // The first hash feeds the second one's seed, so both halves depend on the whole name and EDID.
  std::uint64_t low = fnv1a64(name, edid, 0x84222325cbf29ce4ull ^ high);
  // These bits open the third group of the text: low bits 0x3ABC become 0x8ABC. The next line
  // forces the top two bits of the fourth group to 10, so 0xF123 becomes 0xB123.
  high = (high & ~0xf000ull) | 0x8000ull;            // version 8
  low = (low & ~(0xc0ull << 56)) | (0x80ull << 56);  // RFC variant
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xffffffffffffull));
  return text;
}

std::uint32_t displayIdFor(std::string_view uuid) {
  std::uint32_t hash = 2166136261u;
  for (char c : uuid) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  // Zero is never returned. Different texts can still collide in 32 bits, which readMonitors()
  // resolves.
  return hash == 0 ? 1 : hash;
}

std::vector<Monitor> readMonitors(xcb_connection_t* connection, xcb_window_t root,
                                  xcb_atom_t edidAtom, bool haveMonitors) {
  std::vector<Monitor> monitors;
  if (!haveMonitors) {
    auto geometry = take(connection, xcb_get_geometry(connection, root), xcb_get_geometry_reply);
    if (!geometry) return monitors;
    Monitor screen;
    screen.name = "screen";
    // With no EDID and a fixed name, this identifier stays the same whatever the screen's size.
    screen.uuid = displayUUIDText(screen.name, {});
    screen.id = displayIdFor(screen.uuid);
    screen.bounds = {0, 0, static_cast<double>(geometry->width),
                     static_cast<double>(geometry->height)};
    screen.primary = true;
    monitors.push_back(screen);
    return monitors;
  }

  // Both requests go out before the first wait, so they share one round trip. Losing the primary
  // reply is tolerated; losing the monitor list is not.
  auto monitorsCookie = xcb_randr_get_monitors(connection, root, 1);
  auto primaryCookie = xcb_randr_get_output_primary(connection, root);
  auto reply = take(connection, monitorsCookie, xcb_randr_get_monitors_reply);
  auto primary = take(connection, primaryCookie, xcb_randr_get_output_primary_reply);
  if (!reply) return monitors;
  xcb_randr_output_t primaryOutput = primary ? primary->output : xcb_randr_output_t{XCB_NONE};

  // A monitor whose replies are still due; the edid cookie is valid only when hasEdid is set.
  struct Asked {
    Monitor monitor;
    xcb_get_atom_name_cookie_t name;
    bool hasEdid;
    xcb_randr_get_output_property_cookie_t edid;
  };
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
    question.name = xcb_get_atom_name(connection, info->name);
    question.hasEdid = outputCount > 0 && edidAtom != XCB_ATOM_NONE;
    if (question.hasEdid) {
      // The length counts 4-byte units, so at most 1024 bytes of the property arrive.
      question.edid = xcb_randr_get_output_property(connection, outputs[0], edidAtom, XCB_ATOM_ANY,
                                                    0, 256, 0, 0);
    }
    asked.push_back(question);
  }

  std::unordered_set<std::uint32_t> ids;
  bool primaryTaken = false;
  for (Asked& question : asked) {
    Monitor& monitor = question.monitor;
    auto name = take(connection, question.name, xcb_get_atom_name_reply);
    if (name) {
      monitor.name.assign(xcb_get_atom_name_name(name.get()),
                          static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
    }
    std::span<const std::uint8_t> edid;
    // Declared outside the branch because the edid span points into this reply and is used after
    // it.
    Reply<xcb_randr_get_output_property_reply_t> edidReply;
    if (question.hasEdid) {
      edidReply = take(connection, question.edid, xcb_randr_get_output_property_reply);
      if (edidReply && edidReply->format == 8) {
        edid = {
            xcb_randr_get_output_property_data(edidReply.get()),
            static_cast<std::size_t>(xcb_randr_get_output_property_data_length(edidReply.get()))};
      }
    }
    monitor.uuid = displayUUIDText(monitor.name, edid);
    monitor.id = displayIdFor(monitor.uuid);
    // Two monitors of one name and panel would share an id; keep every id distinct.
    for (int salt = 1; !ids.insert(monitor.id).second; ++salt) {
      monitor.uuid = displayUUIDText(monitor.name + "#" + std::to_string(salt), edid);
      monitor.id = displayIdFor(monitor.uuid);
    }
    // Several monitors may have been marked above; the first one keeps the mark.
    if (monitor.primary && primaryTaken) monitor.primary = false;
    primaryTaken = primaryTaken || monitor.primary;
    monitors.push_back(monitor);
  }
  if (monitors.empty()) return monitors;
  if (!primaryTaken) monitors.front().primary = true;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    if (monitors[i].primary && i != 0) {
      // Copied before the erase destroys it. The others keep their order: A, B, C with C primary
      // becomes C, A, B.
      Monitor main = monitors[i];
      monitors.erase(monitors.begin() + static_cast<std::ptrdiff_t>(i));
      monitors.insert(monitors.begin(), main);
      break;
    }
  }
  return monitors;
}

}  // namespace tovrin::platform::x11
