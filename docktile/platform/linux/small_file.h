#pragma once
// Reading the small text files the helper writes.

#include <cstddef>
#include <optional>
#include <string>

namespace tovrin::docktile {

// Every file the plug-in reads is opened here: without waiting (a FIFO or a device never
// holds the Dock up), and kept only when the descriptor is a regular file of at most
// `maxBytes` by fstat; the reading goes on from that descriptor. A link in the last
// component is followed only with `followLinks`. -1 otherwise.
int openRegularFile(const std::string& path, std::size_t maxBytes, bool followLinks);

// A regular file of at most 1 MiB, not reached through a link in its last component;
// nothing otherwise.
std::optional<std::string> readSmallFile(const std::string& path);

// $XDG_CONFIG_HOME when absolute, else $HOME/.config, else the password database's.
std::optional<std::string> userConfigFolder();

}  // namespace tovrin::docktile
