#include "helper/platform/backends/gnome/display_config.h"

#include "helper/platform/shared/linux/display_identity.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace tovrin::platform::gnome {
namespace {

struct MonitorSpec {
  std::string connector, vendor, product, serial;
  auto key() const { return std::tie(connector, vendor, product, serial); }
  bool operator<(const MonitorSpec& other) const { return key() < other.key(); }
};

// A negative sd-bus result anywhere makes the whole reply unusable.
struct Reader {
  sd_bus_message* m;
  bool ok = true;
  bool check(int r) {
    if (r < 0) ok = false;
    return ok;
  }
  bool enter(char type, const char* contents) {
    if (!ok) return false;
    int r = sd_bus_message_enter_container(m, type, contents);
    if (r < 0) ok = false;
    return r > 0;
  }
  void exit() {
    if (ok) check(sd_bus_message_exit_container(m));
  }
  void skip(const char* types) {
    if (ok) check(sd_bus_message_skip(m, types));
  }
};

bool readSpec(Reader& in, MonitorSpec& spec) {
  const char *connector = nullptr, *vendor = nullptr, *product = nullptr, *serial = nullptr;
  if (!in.enter('r', "ssss")) return false;
  if (!in.check(sd_bus_message_read(in.m, "ssss", &connector, &vendor, &product, &serial))) {
    return false;
  }
  spec = {connector, vendor, product, serial};
  in.exit();
  return in.ok;
}

// The "is-current" member of a mode's properties.
bool readIsCurrent(Reader& in) {
  bool current = false;
  if (!in.enter('a', "{sv}")) return false;
  while (in.enter('e', "sv")) {
    const char* key = nullptr;
    if (!in.check(sd_bus_message_read(in.m, "s", &key))) break;
    if (std::string_view(key) == "is-current" && in.enter('v', "b")) {
      int value = 0;
      in.check(sd_bus_message_read(in.m, "b", &value));
      current = value != 0;
      in.exit();
    } else {
      in.skip("v");
    }
    in.exit();
  }
  in.exit();
  return current;
}

}  // namespace

std::string displayUUIDOf(std::string_view connector, std::string_view vendor,
                          std::string_view product, std::string_view serial) {
  std::string name;
  for (std::string_view part : {connector, vendor, product, serial}) {
    name.append(part);
    name.push_back('\n');
  }
  return displayUUIDText(name, {});
}

std::uint32_t displayIdOf(std::string_view uuid) {
  return displayIdFor(uuid);
}

namespace {

using ModeSizes = std::map<MonitorSpec, std::pair<double, double>>;

struct Logical {
  std::int32_t x = 0, y = 0;
  double scale = 1;
  std::uint32_t transform = 0;
  bool primary = false;
  std::vector<MonitorSpec> monitors;
};

// Each monitor's current mode size.
ModeSizes readModes(Reader& in) {
  ModeSizes modes;
  if (in.enter('a', "((ssss)a(siiddada{sv})a{sv})")) {
    while (in.enter('r', "(ssss)a(siiddada{sv})a{sv}")) {
      MonitorSpec spec;
      readSpec(in, spec);
      if (in.enter('a', "(siiddada{sv})")) {
        while (in.enter('r', "siiddada{sv}")) {
          const char* id = nullptr;
          std::int32_t width = 0, height = 0;
          double refresh = 0, preferredScale = 0;
          in.check(
              sd_bus_message_read(in.m, "siidd", &id, &width, &height, &refresh, &preferredScale));
          in.skip("ad");
          if (readIsCurrent(in)) modes[spec] = {double(width), double(height)};
          in.exit();
        }
        in.exit();
      }
      in.skip("a{sv}");
      in.exit();
    }
    in.exit();
  }
  return modes;
}

std::vector<Logical> readLogicalMonitors(Reader& in) {
  std::vector<Logical> logicals;
  if (in.enter('a', "(iiduba(ssss)a{sv})")) {
    while (in.enter('r', "iiduba(ssss)a{sv}")) {
      Logical logical;
      int primary = 0;
      in.check(sd_bus_message_read(in.m, "iidub", &logical.x, &logical.y, &logical.scale,
                                   &logical.transform, &primary));
      logical.primary = primary != 0;
      if (in.enter('a', "(ssss)")) {
        MonitorSpec spec;
        while (in.ok && readSpec(in, spec)) logical.monitors.push_back(spec);
        in.exit();
      }
      in.skip("a{sv}");
      in.exit();
      logicals.push_back(std::move(logical));
    }
    in.exit();
  }
  return logicals;
}

// Layout mode 1 sizes logical monitors in logical pixels (mode size over scale),
// 2 in physical pixels.
std::uint32_t readLayoutMode(Reader& in) {
  std::uint32_t layoutMode = 1;
  if (in.enter('a', "{sv}")) {
    while (in.enter('e', "sv")) {
      const char* key = nullptr;
      in.check(sd_bus_message_read(in.m, "s", &key));
      if (in.ok && std::string_view(key) == "layout-mode" && in.enter('v', "u")) {
        in.check(sd_bus_message_read(in.m, "u", &layoutMode));
        in.exit();
      } else {
        in.skip("v");
      }
      in.exit();
    }
    in.exit();
  }
  return layoutMode;
}

// One display per logical monitor, sized by its first monitor's mode; the primary first.
std::vector<GnomeDisplay> displaysOf(const ModeSizes& modes, const std::vector<Logical>& logicals,
                                     std::uint32_t layoutMode) {
  std::vector<GnomeDisplay> displays;
  for (const Logical& logical : logicals) {
    if (logical.monitors.empty()) continue;
    const MonitorSpec& first = logical.monitors.front();
    auto mode = modes.find(first);
    if (mode == modes.end()) continue;
    double width = mode->second.first, height = mode->second.second;
    if (logical.transform % 2 == 1) std::swap(width, height);  // rotated a quarter turn
    if (layoutMode == 1 && logical.scale > 0) {
      width = std::round(width / logical.scale);
      height = std::round(height / logical.scale);
    }
    GnomeDisplay display;
    display.uuid = displayUUIDOf(first.connector, first.vendor, first.product, first.serial);
    display.id = displayIdOf(display.uuid);
    display.bounds = {double(logical.x), double(logical.y), width, height};
    display.primary = logical.primary;
    displays.push_back(std::move(display));
  }
  std::stable_partition(displays.begin(), displays.end(),
                        [](const GnomeDisplay& display) { return display.primary; });
  return displays;
}

}  // namespace

std::optional<std::vector<GnomeDisplay>> parseCurrentState(sd_bus_message* reply) {
  Reader in{reply};
  std::uint32_t serial = 0;
  in.check(sd_bus_message_read(reply, "u", &serial));
  const ModeSizes modes = readModes(in);
  const std::vector<Logical> logicals = readLogicalMonitors(in);
  const std::uint32_t layoutMode = readLayoutMode(in);
  if (!in.ok) return std::nullopt;
  return displaysOf(modes, logicals, layoutMode);
}

std::optional<std::vector<GnomeDisplay>> readDisplayConfig(sd_bus* bus,
                                                           std::uint64_t timeoutMicroseconds) {
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  std::optional<std::vector<GnomeDisplay>> displays;
  if (sd_bus_message_new_method_call(bus, &call, "org.gnome.Mutter.DisplayConfig",
                                     "/org/gnome/Mutter/DisplayConfig",
                                     "org.gnome.Mutter.DisplayConfig", "GetCurrentState") >= 0 &&
      sd_bus_message_set_auto_start(call, 0) >= 0 &&
      sd_bus_call(bus, call, timeoutMicroseconds, &error, &reply) >= 0) {
    displays = parseCurrentState(reply);
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  return displays;
}

}  // namespace tovrin::platform::gnome
