#include "tests/gnome/shell_extension.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tovrin::testing {
namespace {

constexpr const char* uuid = "tovrin-helper@tovrin.com";

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads the entries of an a{sv} that are texts or numbers into `loaded`.
bool readInfo(sd_bus_message* reply, LoadedExtension& loaded) {
  if (sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0) return false;
  while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
    const char* key = nullptr;
    char type = 0;
    const char* contents = nullptr;
    if (sd_bus_message_read(reply, "s", &key) < 0 ||
        sd_bus_message_peek_type(reply, &type, &contents) < 0) {
      return false;
    }
    const std::string name = key;
    if (contents != nullptr && std::string(contents) == "s" &&
        (name == "error" || name == "path")) {
      const char* text = nullptr;
      if (sd_bus_message_read(reply, "v", "s", &text) < 0) return false;
      (name == "error" ? loaded.error : loaded.path) = text;
    } else if (contents != nullptr && std::string(contents) == "d" && name == "state") {
      if (sd_bus_message_read(reply, "v", "d", &loaded.state) < 0) return false;
    } else if (sd_bus_message_skip(reply, "v") < 0) {
      return false;
    }
    if (sd_bus_message_exit_container(reply) < 0) return false;
  }
  return sd_bus_message_exit_container(reply) >= 0;
}

}  // namespace

std::optional<LoadedExtension> loadedExtension() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return std::nullopt;
  LoadedExtension loaded;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  char* version = nullptr;
  sd_bus_message* reply = nullptr;
  bool read = sd_bus_get_property_string(bus, "org.gnome.Shell", "/org/gnome/Shell",
                                         "org.gnome.Shell", "ShellVersion", &error, &version) >= 0;
  if (read) {
    loaded.shellVersion = version;
    loaded.shellMajor = std::atoi(version);
  }
  sd_bus_error_free(&error);
  std::free(version);
  read = read &&
         sd_bus_call_method(bus, "org.gnome.Shell.Extensions", "/org/gnome/Shell/Extensions",
                            "org.gnome.Shell.Extensions", "GetExtensionInfo", &error, &reply, "s",
                            uuid) >= 0 &&
         readInfo(reply, loaded) && !loaded.path.empty();
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  if (!read) return std::nullopt;
  return loaded;
}

std::string entryFileFor(int shellMajor) {
  return shellMajor >= 45 ? "entry-45.js" : "entry-43.js";
}

std::string installedEntryFile(const LoadedExtension& loaded) {
  const std::string installed = readAll(loaded.path + "/extension.js");
  for (const char* entry : {"entry-43.js", "entry-45.js"}) {
    if (!installed.empty() &&
        installed == readAll(std::string(TOVRIN_SOURCE_DIR) + "/gnome-extension/" + entry)) {
      return entry;
    }
  }
  return {};
}

}  // namespace tovrin::testing
