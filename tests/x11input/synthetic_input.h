#pragma once
// Input made up through XTEST, as if a user typed, clicked and scrolled: the server
// treats it like a device's, raw events included.

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>

namespace tovrin::testing {

// Key symbols the tests press.
namespace keysym {
inline constexpr std::uint32_t letterA = 0x0061;
inline constexpr std::uint32_t altLeft = 0xffe9;
inline constexpr std::uint32_t superLeft = 0xffeb;
inline constexpr std::uint32_t shiftLeft = 0xffe1;
inline constexpr std::uint32_t controlLeft = 0xffe3;
inline constexpr std::uint32_t capsLock = 0xffe5;
}  // namespace keysym

class SyntheticInput {
 public:
  // Nothing when the display does not answer or lacks XTEST.
  static std::unique_ptr<SyntheticInput> open(const std::string& displayName);
  ~SyntheticInput();
  SyntheticInput(const SyntheticInput&) = delete;
  SyntheticInput& operator=(const SyntheticInput&) = delete;

  // False when no key carries the symbol.
  bool pressKey(std::uint32_t symbol);
  bool releaseKey(std::uint32_t symbol);
  bool tapKey(std::uint32_t symbol, int times = 1);
  void pressButton(std::uint8_t button);
  void releaseButton(std::uint8_t button);
  void clickButton(std::uint8_t button, int times = 1);
  void movePointer(int x, int y);
  // Returns once the server has handled everything sent so far.
  void sync();

 private:
  SyntheticInput(xcb_connection_t* connection, xcb_window_t root)
      : connection_(connection), root_(root) {}
  std::uint8_t keycodeOf(std::uint32_t symbol);
  void fake(std::uint8_t type, std::uint8_t detail);

  xcb_connection_t* connection_;
  xcb_window_t root_;
};

}  // namespace tovrin::testing
