#pragma once
// Input made up through a Mutter RemoteDesktop session held by this process, the way a
// remote-desktop server feeds the Shell: it reaches the Shell like a real device's.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <string>

namespace tovrin::testing {

class RemoteInput {
 public:
  RemoteInput();  // creates and starts the session
  ~RemoteInput();
  RemoteInput(const RemoteInput&) = delete;
  RemoteInput& operator=(const RemoteInput&) = delete;

  bool ready() const { return !session_.empty(); }
  // Evdev key codes and buttons; each press is followed by its release.
  void key(std::uint32_t keycode, bool pressed);
  void tap(std::uint32_t keycode);
  void click(std::int32_t button);
  void scroll(std::int32_t steps);         // vertical, in discrete steps
  void movePointer(double dx, double dy);  // by that much, held at the screens' edges
  // Waits until Mutter has handled everything sent so far.
  void settle();

 private:
  bool call(const char* method, const char* types, ...);
  sd_bus* bus_ = nullptr;
  std::string session_;
};

// evdev codes
inline constexpr std::uint32_t keyEscape = 1, keyA = 30, keyS = 31, keyLeftShift = 42,
                               keyLeftMeta = 125, keyPageDown = 109;
inline constexpr std::int32_t buttonLeft = 0x110, buttonRight = 0x111, buttonMiddle = 0x112;

// Calls `method` of the Tovrin extension from this process; the D-Bus error name, or
// empty when it answered.
std::string callExtensionFromTest(const char* method);

// Whether the Shell shows its overview, where no window has the focus (a click in the
// top-left corner, where the pointer starts, opens it).
bool overviewShown();

}  // namespace tovrin::testing
