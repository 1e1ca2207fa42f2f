#include "helper/platform/backends/sway/compositor_json.h"

#include "helper/text/replace_invalid_utf8.h"

namespace tovrin::platform::sway {

nlohmann::json parseCompositorJson(std::string_view text) {
  // Well-formed text, nearly always, is parsed as it is: the repair copies.
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_discarded()) return value;
  return nlohmann::json::parse(replaceInvalidUTF8(text), nullptr, false);
}

}  // namespace tovrin::platform::sway
