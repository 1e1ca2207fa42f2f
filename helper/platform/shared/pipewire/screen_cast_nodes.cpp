#include "helper/platform/shared/pipewire/screen_cast_nodes.h"

#include <array>

namespace tovrin::platform::pipewire {
namespace {

// What the screen-cast producers set on the nodes they make:
//   xdg-desktop-portal-wlr (sway and other wlroots compositors): a stream named
//     "xdpw-stream-XXXXXX", so node.name and media.name, media.class "Video/Source",
//     made by the process "xdg-desktop-portal-wlr";
//   KWin (what xdg-desktop-portal-kde hands out): streams named "kwin-screencast-…"
//     (media.name), media.class "Stream/Output/Video", made by "kwin_wayland";
//   Mutter (GNOME's portal back end and its recorder): a stream named
//     "meta-screen-cast-src", media.class "Stream/Output/Video", made by "gnome-shell";
//   any producer that says what it is: media.role "Screen".
// A camera is a device node (device.api "v4l2" or "libcamera", media.role "Camera")
// made by the session manager; none of the names above, and it is never counted.
constexpr std::array castNamePrefixes = {
    std::string_view("xdpw-stream"),
    std::string_view("kwin-screencast"),
    std::string_view("meta-screen-cast"),
};
constexpr std::array castProducers = {
    std::string_view("xdg-desktop-portal-wlr"),
    std::string_view("xdg-desktop-portal-kde"),
    std::string_view("kwin_wayland"),
    std::string_view("gnome-shell"),
};

bool namedAsCast(std::string_view name) {
  for (std::string_view prefix : castNamePrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

bool madeByCastProducer(std::string_view program) {
  for (std::string_view producer : castProducers) {
    if (program == producer) return true;
  }
  return false;
}

}  // namespace

bool isVideoSourceClass(std::string_view mediaClass) {
  return mediaClass == "Video/Source" || mediaClass == "Stream/Output/Video";
}

bool isScreenCastNode(const NodeFacts& facts) {
  if (!isVideoSourceClass(facts.mediaClass)) return false;
  if (!facts.deviceApi.empty() || facts.mediaRole == "Camera") return false;
  return facts.mediaRole == "Screen" || namedAsCast(facts.nodeName) ||
         namedAsCast(facts.mediaName) || madeByCastProducer(facts.processBinary) ||
         madeByCastProducer(facts.appName);
}

}  // namespace tovrin::platform::pipewire
