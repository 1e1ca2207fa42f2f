#include "helper/windows/snapshot_line.h"

#include "helper/protocol/decimal_digits.h"
#include "helper/protocol/json_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tovrin {
namespace {

// Room for a typical window object, so a whole line fits the first reservation.
constexpr std::size_t bytesPerWindow = 128;
constexpr std::size_t bytesOutsideWindows = 64;
// The most the line writes before its windows, or after them: keys, punctuation and up
// to five numbers.
constexpr std::size_t endsBytes = 64 + 5 * maxJSONNumberBytes;

// The writers below take and return a plain local cursor rather than a member: stores
// through a char pointer may alias any member, which would make the compiler reload and
// store a member cursor around every byte.
template <std::size_t N>
inline char* putLiteral(char* p, const char (&text)[N]) {
  std::memcpy(p, text, N - 1);
  return p + N - 1;
}

// Copies 64 bytes, then 16 at a time for what is longer: `text` must be readable, and `p`
// writable, up to copyOvershoot bytes past `length`.
constexpr std::size_t copyOvershoot = 64;

// The most one window writes besides its bundle id: the keys and punctuation (about
// 110 bytes, a leading comma included), seven values of up to maxJSONNumberBytes, and
// what putBlocks may write past the end of the owner part.
constexpr std::size_t windowPartBytes = 112 + 7 * maxJSONNumberBytes + copyOvershoot;

inline char* putBlocks(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, 64);
  for (std::size_t i = 64; i < length; i += 16) std::memcpy(p + i, text + i, 16);
  return p + length;
}

// Window numbers, pids and layers below 2^32 in magnitude are written here, the rest by
// writeJSONInteger.
inline char* putInteger(char* p, std::int64_t value) {
  constexpr std::int64_t limit = 0xffffffff;
  if (value >= 0) {
    if (value <= limit) return writeDecimal(static_cast<std::uint32_t>(value), p);
  } else if (value >= -limit) {
    *p = '-';
    return writeDecimal(static_cast<std::uint32_t>(-value), p + 1);
  }
  return writeJSONInteger(value, p);
}

// True when the value is a whole number below 2^31 in magnitude, which it gives.
inline bool wholeNumber(double value, std::int32_t& whole) {
#if defined(__SSE2__)
  // The instruction gives INT32_MIN for whatever is out of range or not a number, which
  // converts back to a different value unless the value was INT32_MIN itself.
  whole = _mm_cvttsd_si32(_mm_set_sd(value));
#else
  if (!(std::fabs(value) < 2147483648.0)) return false;
  whole = static_cast<std::int32_t>(value);
#endif
  return static_cast<double>(whole) == value;
}

// Whole values below 2^31 in magnitude, which are nearly all frames and opacities, are
// written here as integers, the same text appendJSONNumber gives them (negative zero as
// 0); everything else (fractions, larger or non-finite values) as writeJSONNumber
// writes it.
inline char* putNumber(char* p, double value) {
  std::int32_t whole;
  if (wholeNumber(value, whole)) {
    if (whole >= 0) return writeDecimal(static_cast<std::uint32_t>(whole), p);
    *p = '-';
    return writeDecimal(0u - static_cast<std::uint32_t>(whole), p + 1);
  }
  return writeJSONNumber(value, p);
}

// Collects the line in a stack buffer and hands it to the string a few kilobytes at a
// time, instead of one bounds-checked append per key and value.
class Pieces {
 public:
  explicit Pieces(std::string& out) : out_(out) {}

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
  // Hands what is collected to the line.
  void flush() {
    out_.append(buffer_, end_);
    end_ = buffer_;
  }
  static constexpr std::size_t capacity = 4096;

 private:
  std::string& out_;
  char buffer_[capacity];
  char* end_ = buffer_;
};

// What a window object holds of its owner, `,"pid":…,"bundleId":…,"layer":`, written
// once per owner and line and copied into each of its windows. The owner's identity is
// looked up once per line; owners past what the table and arena hold are left to the
// caller, which writes them window by window.
class OwnerParts {
 public:
  explicit OwnerParts(AppDirectory& apps) : apps_(apps) {}

  // The part for `pid`, readable copyOvershoot bytes past its end; empty when it is not
  // kept.
  std::string_view of(std::int32_t pid) {
    std::uint32_t at = (static_cast<std::uint32_t>(pid) * 0x9e3779b1u) >> (32 - slotBits);
    for (;; at = (at + 1) & (slotCount - 1)) {
      if (slots_[at] == 0) return add(at, pid);
      const Owner& owner = owners_[slots_[at] - 1];
      if (owner.pid == pid) return {arena_ + owner.offset, owner.length};
    }
  }

  // Longest part kept: the pid, the keys and a bundle id of up to 200 bytes.
  static constexpr std::size_t maxPartBytes = 256;

 private:
  static constexpr int slotBits = 7;
  static constexpr std::size_t slotCount = std::size_t{1} << slotBits;
  static constexpr std::size_t maxOwners = slotCount * 3 / 4;  // keeps a free slot to end a probe
  static constexpr std::size_t arenaBytes = 8192;

  struct Owner {
    std::int32_t pid;
    std::uint16_t offset;
    std::uint16_t length;
  };

  std::string_view add(std::uint32_t at, std::int32_t pid) {
    if (count_ == maxOwners || arenaBytes - used_ < maxPartBytes) return {};
    const std::string& bundleIdJSON = apps_.identity(pid).bundleIdJSON;
    if (bundleIdJSON.size() > maxPartBytes - 56) return {};
    char* const begin = arena_ + used_;
    char* p = putLiteral(begin, ",\"pid\":");
    p = putInteger(p, pid);
    p = putLiteral(p, ",\"bundleId\":");
    p = std::copy_n(bundleIdJSON.data(), bundleIdJSON.size(), p);
    p = putLiteral(p, ",\"layer\":");
    const auto length = static_cast<std::uint16_t>(p - begin);
    owners_[count_] = {pid, static_cast<std::uint16_t>(used_), length};
    slots_[at] = static_cast<std::uint8_t>(++count_);
    used_ += length;
    return {begin, length};
  }

  AppDirectory& apps_;
  std::uint8_t slots_[slotCount]{};  // 0: free, else 1 + the owner's index in owners_
  Owner owners_[maxOwners];          // the first count_ are set
  std::size_t count_ = 0;
  std::size_t used_ = 0;
  char arena_[arenaBytes + copyOvershoot];  // putBlocks reads past the last part
};

// From "x" to the end of the object.
inline char* putPlacement(char* p, const WindowEntry& w) {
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
  if (w.alpha == 1.0) return putLiteral(p, "1}");
  p = putNumber(p, w.alpha);
  *p++ = '}';
  return p;
}

// A window whose owner part OwnerParts keeps.
void appendWindow(const WindowEntry& w, std::string_view owner, bool first, Pieces& out) {
  char* p = out.room(windowPartBytes + owner.size());
  if (!first) *p++ = ',';
  p = putLiteral(p, "{\"wid\":");
  p = putInteger(p, w.wid);
  p = putBlocks(p, owner.data(), owner.size());
  p = putInteger(p, w.layer);
  p = putPlacement(p, w);
  out.advance(p);
}

// Any other window: its pid and bundle id written here.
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
    p = std::copy_n(bundleIdJSON.data(), bundleBytes, p);
  } else {
    out.advance(p);
    out.appendLong(bundleIdJSON);
    p = out.room(windowPartBytes);
  }
  p = putLiteral(p, ",\"layer\":");
  p = putInteger(p, w.layer);
  p = putPlacement(p, w);
  out.advance(p);
}

// `{"type":"snapshot","id":…,"ts":…,"windows":`
void putHead(Pieces& pieces, std::optional<std::int64_t> id, double ts) {
  char* p = pieces.room(endsBytes);
  p = putLiteral(p, "{\"type\":\"snapshot\",\"id\":");
  p = id ? putInteger(p, *id) : putLiteral(p, "null");
  p = putLiteral(p, ",\"ts\":");
  p = putNumber(p, ts);
  p = putLiteral(p, ",\"windows\":");
  pieces.advance(p);
}

// The array of window objects, "[" to "]".
void putWindows(Pieces& pieces, const std::vector<WindowEntry>& windows, AppDirectory& apps) {
  char* p = pieces.room(1);
  *p++ = '[';
  pieces.advance(p);
  OwnerParts owners(apps);
  bool first = true;
  for (const auto& window : windows) {
    if (const std::string_view owner = owners.of(window.pid); !owner.empty()) {
      appendWindow(window, owner, first, pieces);
    } else {
      appendWindow(window, apps.identity(window.pid).bundleIdJSON, first, pieces);
    }
    first = false;
  }
  p = pieces.room(1);
  *p++ = ']';
  pieces.advance(p);
}

// `,"dock":…}` to the end of the line.
void putTail(Pieces& pieces, const std::optional<Rect>& dock) {
  char* p = pieces.room(endsBytes);
  p = putLiteral(p, ",\"dock\":");
  if (dock) {
    p = putLiteral(p, "{\"x\":");
    p = putNumber(p, dock->x);
    p = putLiteral(p, ",\"y\":");
    p = putNumber(p, dock->y);
    p = putLiteral(p, ",\"w\":");
    p = putNumber(p, dock->width);
    p = putLiteral(p, ",\"h\":");
    p = putNumber(p, dock->height);
    *p++ = '}';
  } else {
    p = putLiteral(p, "null");
  }
  *p++ = '}';
  pieces.advance(p);
}

}  // namespace

std::string snapshotLine(std::optional<std::int64_t> id, const std::vector<WindowEntry>& windows,
                         const std::optional<Rect>& dock, AppDirectory& apps, double ts) {
  std::string out;
  out.reserve(bytesPerWindow * windows.size() + bytesOutsideWindows);
  Pieces pieces(out);
  putHead(pieces, id, ts);
  putWindows(pieces, windows, apps);
  putTail(pieces, dock);
  pieces.flush();
  return out;
}

std::string snapshotWindowsJSON(const std::vector<WindowEntry>& windows, AppDirectory& apps) {
  std::string out;
  out.reserve(bytesPerWindow * windows.size() + 2);
  Pieces pieces(out);
  putWindows(pieces, windows, apps);
  pieces.flush();
  return out;
}

void writeSnapshotLine(std::string& out, std::optional<std::int64_t> id,
                       std::string_view windowsJSON, const std::optional<Rect>& dock, double ts) {
  out.clear();
  out.reserve(windowsJSON.size() + bytesOutsideWindows);
  Pieces pieces(out);
  putHead(pieces, id, ts);
  pieces.appendLong(windowsJSON);
  putTail(pieces, dock);
  pieces.flush();
}

void writeSnapshotHead(std::string& out, std::optional<std::int64_t> id, double ts) {
  out.clear();
  Pieces pieces(out);
  putHead(pieces, id, ts);
  pieces.flush();
}

void writeSnapshotTail(std::string& out, const std::optional<Rect>& dock) {
  out.clear();
  Pieces pieces(out);
  putTail(pieces, dock);
  pieces.flush();
}

}  // namespace tovrin
