#include "helper/windows/snapshot_line.h"

#include "helper/protocol/json_text.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

namespace tovrin {
namespace {

// Room for a typical window object, so a whole line fits the first reservation.
constexpr std::size_t bytesPerWindow = 128;
constexpr std::size_t bytesOutsideWindows = 64;

// The most one window writes besides its bundle id: the keys and punctuation (about
// 110 bytes, a leading comma included) and seven values of up to maxJSONNumberBytes.
constexpr std::size_t windowPartBytes = 112 + 7 * maxJSONNumberBytes;

// The writers below take and return a plain local cursor rather than a member: stores
// through a char pointer may alias any member, which would make the compiler reload and
// store a member cursor around every byte.
template <std::size_t N>
inline char* putLiteral(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

inline char* putPair(char* p, std::uint32_t twoDigits) {
  static constexpr char digits[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::memcpy(p, digits + 2 * twoDigits, 2);
  return p + 2;
}

// 0 to 99999, two digits at a time so the divisions do not wait on one another.
inline char* putSmall(char* p, std::uint32_t value) {
  if (value < 100) {
    if (value < 10) {
      *p = static_cast<char>('0' + value);
      return p + 1;
    }
    return putPair(p, value);
  }
  if (value >= 10000) {
    *p++ = static_cast<char>('0' + value / 10000);
    value %= 10000;
    p = putPair(p, value / 100);
  } else if (value >= 1000) {
    p = putPair(p, value / 100);
  } else {
    *p++ = static_cast<char>('0' + value / 100);
  }
  return putPair(p, value % 100);
}

// Window numbers, pids, layers and coordinates mostly have one to five digits; those are
// written inline, the rest by writeJSONInteger.
inline char* putInteger(char* p, std::int64_t value) {
  if (value >= 0 && value < 100000) return putSmall(p, static_cast<std::uint32_t>(value));
  if (value < 0 && value > -100000) {
    *p = '-';
    return putSmall(p + 1, static_cast<std::uint32_t>(-value));
  }
  return writeJSONInteger(value, p);
}

// Whole values below 9e15 in magnitude, which are nearly all frames and opacities, are
// written here as integers, the same text appendJSONNumber gives them; everything else
// (fractions, non-finite values) as writeJSONNumber writes it.
inline char* putNumber(char* p, double value) {
  if (std::fabs(value) < 9e15) {
    const auto whole = static_cast<std::int64_t>(value);
    if (static_cast<double>(whole) == value) return putInteger(p, whole);
  }
  return writeJSONNumber(value, p);
}

// Collects the windows in a stack buffer and hands them to the line a few kilobytes at a
// time, instead of one bounds-checked append per key and value.
class Pieces {
 public:
  explicit Pieces(std::string& out) : out_(out) {}
  ~Pieces() { flush(); }

  // The cursor, with room for `bytes` before the next flush.
  char* room(std::size_t bytes) {
    if (static_cast<std::size_t>(std::end(buffer_) - end_) < bytes) flush();
    return end_;
  }
  void advance(char* end) { end_ = end; }
  // Text too long for the buffer goes straight to the line.
  void appendLong(std::string_view text) {
    flush();
    out_ += text;
  }
  static constexpr std::size_t capacity = 4096;

 private:
  void flush() {
    out_.append(buffer_, end_);
    end_ = buffer_;
  }

  std::string& out_;
  char buffer_[capacity];
  char* end_ = buffer_;
};

void appendWindow(const WindowEntry& w, const std::string& bundleIdJSON, bool first, Pieces& out) {
  const std::size_t bundleBytes = bundleIdJSON.size();
  const bool bundleFits = bundleBytes <= Pieces::capacity - windowPartBytes;
  char* p = out.room(windowPartBytes + (bundleFits ? bundleBytes : 0));
  if (!first) *p++ = ',';
  p = putLiteral(p, "{\"wid\":");
  p = putInteger(p, w.wid);
  p = putLiteral(p, ",\"pid\":");
  p = putInteger(p, w.pid);
  p = putLiteral(p, ",\"bundleId\":");
  if (bundleFits) {
    std::memcpy(p, bundleIdJSON.data(), bundleBytes);
    p += bundleBytes;
  } else {
    out.advance(p);
    out.appendLong(bundleIdJSON);
    p = out.room(windowPartBytes);
  }
  p = putLiteral(p, ",\"layer\":");
  p = putInteger(p, w.layer);
  p = putLiteral(p, ",\"x\":");
  p = putNumber(p, w.frame.x);
  p = putLiteral(p, ",\"y\":");
  p = putNumber(p, w.frame.y);
  p = putLiteral(p, ",\"w\":");
  p = putNumber(p, w.frame.width);
  p = putLiteral(p, ",\"h\":");
  p = putNumber(p, w.frame.height);
  if (w.onScreen) {
    p = putLiteral(p, ",\"onScreen\":true,\"alpha\":");
  } else {
    p = putLiteral(p, ",\"onScreen\":false,\"alpha\":");
  }
  p = putNumber(p, w.alpha);
  *p++ = '}';
  out.advance(p);
}

}  // namespace

std::string snapshotLine(std::optional<std::int64_t> id, const std::vector<WindowEntry>& windows,
                         const std::optional<Rect>& dock, AppDirectory& apps, double ts) {
  std::string out;
  out.reserve(bytesPerWindow * windows.size() + bytesOutsideWindows);

  out += "{\"type\":\"snapshot\",\"id\":";
  if (id) {
    appendJSONInteger(*id, out);
  } else {
    out += "null";
  }
  out += ",\"ts\":";
  appendJSONNumber(ts, out);

  out += ",\"windows\":[";
  {
    Pieces pieces(out);
    bool first = true;
    for (const auto& window : windows) {
      appendWindow(window, apps.identity(window.pid).bundleIdJSON, first, pieces);
      first = false;
    }
  }
  out += ']';

  out += ",\"dock\":";
  if (dock) {
    out += "{\"x\":";
    appendJSONNumber(dock->x, out);
    out += ",\"y\":";
    appendJSONNumber(dock->y, out);
    out += ",\"w\":";
    appendJSONNumber(dock->width, out);
    out += ",\"h\":";
    appendJSONNumber(dock->height, out);
    out += '}';
  } else {
    out += "null";
  }
  out += '}';
  return out;
}

}  // namespace tovrin
