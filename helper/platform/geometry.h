#pragma once
// Plain geometry in the one global coordinate space shared by window frames,
// display bounds and the Dock rectangle.

namespace tovrin {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// Origin and size exactly as the platform reports them (not standardised).
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace tovrin
