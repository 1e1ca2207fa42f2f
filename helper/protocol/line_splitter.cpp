/*
 * Turns reads of arbitrary size into whole lines. A line inside one block is delivered as a view
 * of that block; one split across reads gathers in pending_ until its newline comes. Either view
 * holds only during the callback. There is no lock, so blocks must be fed in stream order, one
 * call at a time.
 */
#include "helper/protocol/line_splitter.h"

#include "helper/protocol/constants.h"

#include <cstring>

namespace tovrin {

LineSplitter::LineSplitter(std::function<void(std::string_view)> deliver,
                           std::function<void()> overflow)
    : deliver_(std::move(deliver)), overflow_(std::move(overflow)) {}

void LineSplitter::feed(std::string_view bytes) {
  constexpr auto limit = static_cast<std::size_t>(maxCommandBytes);
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) break;
    std::size_t length = static_cast<const char*>(found) - bytes.data();
    std::string_view line = bytes.substr(0, length);
    bytes.remove_prefix(length + 1);

    if (discarding_) {
      // This newline ends a line whose overflow was already reported; the next line is read
      // normally.
      discarding_ = false;
    } else if (!pending_.empty()) {
      pending_.append(line);
      if (pending_.size() > limit) {
        overflow_();
      } else {
        deliverLine(pending_);
      }
      pending_.clear();
    } else if (line.size() > limit) {
      overflow_();
    } else {
      deliverLine(line);  // the whole line lies in this block: no copy into pending
    }
  }

  // The start or continuation of an unfinished line.
  if (discarding_ || bytes.empty()) return;
  // With 65000 bytes pending, 536 more still fit and 537 overflow.
  if (pending_.size() + bytes.size() > limit) {
    pending_.clear();
    pending_.shrink_to_fit();  // memory held for one line stays bounded
    discarding_ = true;
    overflow_();
    return;
  }
  pending_.append(bytes);
}

void LineSplitter::deliverLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.find_first_not_of(" \t") == std::string_view::npos) return;
  deliver_(line);
}

}  // namespace tovrin
