#pragma once
// One i3 IPC message as it goes over the socket: the magic, the payload's length and the
// type in host order, then the payload. Written apart from the helper's own framing, so
// a fault there is not shared by the tests that check it.

#include <cstdint>
#include <string>
#include <string_view>

namespace tovrin::testing {

inline std::string ipcBytes(std::uint32_t type, std::string_view payload) {
  std::string bytes = "i3-ipc";
  auto length = static_cast<std::uint32_t>(payload.size());
  bytes.append(reinterpret_cast<const char*>(&length), 4);
  bytes.append(reinterpret_cast<const char*>(&type), 4);
  bytes += payload;
  return bytes;
}

}  // namespace tovrin::testing
