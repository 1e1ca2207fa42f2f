#pragma once
// JSON from the compositor. Sway copies what clients give it (app ids, titles, marks)
// into its replies and events byte for byte, so their text need not be UTF-8; a strict
// parse would throw the whole reply away for one client's bytes.

#include <nlohmann/json.hpp>

#include <string_view>

namespace tovrin::platform::sway {

// The parsed text, its ill-formed UTF-8 repaired first when there is any; a discarded
// value when it is not JSON even then.
nlohmann::json parseCompositorJson(std::string_view text);

}  // namespace tovrin::platform::sway
