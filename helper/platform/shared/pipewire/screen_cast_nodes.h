#pragma once
// Which PipeWire nodes are a screen being cast: the rule, apart from the connection
// that hears of the nodes.

#include <string_view>

namespace tovrin::platform::pipewire {

// The properties of a node the rule looks at; empty when the node has none.
struct NodeFacts {
  std::string_view mediaClass{};     // "media.class"
  std::string_view mediaRole{};      // "media.role"
  std::string_view nodeName{};       // "node.name"
  std::string_view mediaName{};      // "media.name"
  std::string_view deviceApi{};      // "device.api"
  std::string_view appName{};        // "application.name"
  std::string_view processBinary{};  // "application.process.binary"
};

// Whether the node may carry a picture to someone: a video source or a stream that
// sends video. Only these are followed further.
bool isVideoSourceClass(std::string_view mediaClass);

// Whether a node with these facts is a screen cast made by a compositor or a portal
// back end, as opposed to a camera or any other video source.
bool isScreenCastNode(const NodeFacts& facts);

}  // namespace tovrin::platform::pipewire
