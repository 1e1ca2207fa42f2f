#pragma once
// The compositor's tree from sway's get_tree reply, read into the tree every Wayland
// backend keeps (see compositor_tree.h for what it holds and in which order).

#include "helper/platform/shared/wayland/compositor_tree.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace tovrin::platform::sway {

// The tree from a get_tree reply; nothing when the text is not a tree. The json form is
// written out and read as text.
std::optional<wayland::CompositorTree> parseTree(const std::string& text);
std::optional<wayland::CompositorTree> parseTree(const nlohmann::json& root);

}  // namespace tovrin::platform::sway
