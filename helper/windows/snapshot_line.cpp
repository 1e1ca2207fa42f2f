#include "helper/windows/snapshot_line.h"

#include "helper/protocol/json_text.h"

#include <cmath>
#include <cstring>
#include <iterator>

namespace tovrin {
namespace {

// Room for a typical window object, so a whole line fits the first reservation.
constexpr std::size_t bytesPerWindow = 128;
constexpr std::size_t bytesOutsideWindows = 64;

// The most one window writes between two calls of Pieces::room, not counting its bundle
// id: the keys and punctuation (about 110 bytes) and seven values of up to
// maxJSONNumberBytes.
constexpr std::size_t windowPartBytes = 112 + 7 * maxJSONNumberBytes;

// Collects the windows in a stack buffer and hands them to the line a few kilobytes at a
// time, instead of one bounds-checked append per key and value.
class Pieces {
 public:
  explicit Pieces(std::string& out) : out_(out) {}
  ~Pieces() { flush(); }

  // Makes sure `bytes` fit before the next flush.
  void room(std::size_t bytes) {
    if (static_cast<std::size_t>(std::end(buffer_) - end_) < bytes) flush();
  }
  template <std::size_t N>
  void literal(const char (&text)[N]) {
    std::memcpy(end_, text, N - 1);
    end_ += N - 1;
  }
  void integer(std::int64_t value) {
    // Window numbers, pids, layers and coordinates mostly have one to five digits; those
    // are written inline, the rest by std::to_chars.
    if (value >= 0 && value < 100000) {
      writeSmall(static_cast<std::uint32_t>(value));
    } else if (value < 0 && value > -100000) {
      *end_++ = '-';
      writeSmall(static_cast<std::uint32_t>(-value));
    } else {
      end_ = writeJSONInteger(value, end_);
    }
  }
  // Whole values below 9e15 in magnitude, which are nearly all frames and opacities, are
  // written here as integers, the same text appendJSONNumber gives them; everything else
  // (fractions, non-finite values) as writeJSONNumber writes it.
  void number(double value) {
    if (std::fabs(value) < 9e15) {
      const auto whole = static_cast<std::int64_t>(value);
      if (static_cast<double>(whole) == value) {
        integer(whole);
        return;
      }
    }
    end_ = writeJSONNumber(value, end_);
  }
  void text(const std::string& json) {
    room(json.size());
    if (json.size() > sizeof buffer_) {
      out_ += json;
      return;
    }
    std::memcpy(end_, json.data(), json.size());
    end_ += json.size();
  }
  void flush() {
    out_.append(buffer_, end_);
    end_ = buffer_;
  }

 private:
  // 0 to 99999, two digits at a time so the divisions do not wait on one another.
  void writeSmall(std::uint32_t value) {
    if (value < 100) {
      if (value < 10) {
        *end_++ = static_cast<char>('0' + value);
      } else {
        pair(value);
      }
      return;
    }
    if (value >= 10000) {
      *end_++ = static_cast<char>('0' + value / 10000);
      value %= 10000;
      pair(value / 100);
    } else if (value >= 1000) {
      pair(value / 100);
    } else {
      *end_++ = static_cast<char>('0' + value / 100);
    }
    pair(value % 100);
  }
  void pair(std::uint32_t twoDigits) {
    static constexpr char digits[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(end_, digits + 2 * twoDigits, 2);
    end_ += 2;
  }

  std::string& out_;
  char buffer_[4096];
  char* end_ = buffer_;
};

void appendWindow(const WindowEntry& w, const std::string& bundleIdJSON, Pieces& out) {
  out.room(windowPartBytes);
  out.literal("{\"wid\":");
  out.integer(w.wid);
  out.literal(",\"pid\":");
  out.integer(w.pid);
  out.literal(",\"bundleId\":");
  out.text(bundleIdJSON);
  out.room(windowPartBytes);
  out.literal(",\"layer\":");
  out.integer(w.layer);
  out.literal(",\"x\":");
  out.number(w.frame.x);
  out.literal(",\"y\":");
  out.number(w.frame.y);
  out.literal(",\"w\":");
  out.number(w.frame.width);
  out.literal(",\"h\":");
  out.number(w.frame.height);
  if (w.onScreen) {
    out.literal(",\"onScreen\":true,\"alpha\":");
  } else {
    out.literal(",\"onScreen\":false,\"alpha\":");
  }
  out.number(w.alpha);
  out.literal("}");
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
      if (!first) {
        pieces.room(1);
        pieces.literal(",");
      }
      first = false;
      appendWindow(window, apps.identity(window.pid).bundleIdJSON, pieces);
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
