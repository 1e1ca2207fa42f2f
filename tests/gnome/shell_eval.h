#pragma once
// JavaScript run inside the test Shell (org.gnome.Shell.Eval, which the Shell serves
// because the fixture starts it in unsafe mode): how the tests see and do what the Shell
// sees and does to windows that a Wayland client cannot learn or ask for itself, such as
// where its window is.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tovrin::testing {

// The value of the last statement of `code`; nothing when it threw or the Shell did not
// answer.
std::optional<nlohmann::json> evalInShell(const std::string& code);

}  // namespace tovrin::testing
