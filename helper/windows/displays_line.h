#pragma once
// The reply to "displays".

#include "helper/windows/display_entry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovrin {

// {"type":"displays","id":…,"displays":[{"id":…,"x":…,"y":…,"w":…,"h":…,"main":…},…]}
std::string displaysLine(std::int64_t id, const std::vector<DisplayEntry>& displays,
                         std::uint32_t mainDisplayId);

}  // namespace tovrin
