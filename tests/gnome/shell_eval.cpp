#include "tests/gnome/shell_eval.h"

#include <systemd/sd-bus.h>

namespace tovrin::testing {

std::optional<nlohmann::json> evalInShell(const std::string& code) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return std::nullopt;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int succeeded = 0;
  const char* result = nullptr;
  std::optional<nlohmann::json> value;
  if (sd_bus_call_method(bus, "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                         &error, &reply, "s", code.c_str()) >= 0 &&
      sd_bus_message_read(reply, "bs", &succeeded, &result) >= 0 && succeeded != 0) {
    // The Shell answers the value as JSON; undefined comes as an empty text.
    value = *result == '\0' ? nlohmann::json() : nlohmann::json::parse(result, nullptr, false);
    if (value->is_discarded()) value.reset();
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_flush_close_unref(bus);
  return value;
}

}  // namespace tovrin::testing
