#pragma once
// Reading the small text files the helper writes.

#include <optional>
#include <string>

namespace tovrin::docktile {

// A regular file of at most 1 MiB, not reached through a link in its last component;
// nothing otherwise.
std::optional<std::string> readSmallFile(const std::string& path);

// $XDG_CONFIG_HOME when absolute, else $HOME/.config, else the password database's.
std::optional<std::string> userConfigFolder();

}  // namespace tovrin::docktile
