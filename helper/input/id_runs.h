#pragma once
// Command ids waiting for one answer, kept as runs of consecutive ids: a host that
// numbers its commands one by one costs a few bytes however many it sends.

#include <cstdint>
#include <vector>

namespace tovrin {

class IdRuns {
 public:
  void add(std::int64_t id) {
    if (!runs_.empty()) {
      Run& last = runs_.back();
      // The id right after the run's end; the difference is taken unsigned, where it
      // cannot overflow.
      if (id > last.first &&
          static_cast<std::uint64_t>(id) - static_cast<std::uint64_t>(last.first) == last.count) {
        ++last.count;
        return;
      }
    }
    runs_.push_back({id, 1});
  }

  bool empty() const { return runs_.empty(); }
  void swap(IdRuns& other) noexcept { runs_.swap(other.runs_); }

  // Calls `each` with every id in the order added.
  template <typename Each>
  void forEach(Each&& each) const {
    for (const Run& run : runs_) {
      for (std::uint64_t step = 0; step < run.count; ++step) {
        each(static_cast<std::int64_t>(static_cast<std::uint64_t>(run.first) + step));
      }
    }
  }

 private:
  struct Run {
    std::int64_t first;
    std::uint64_t count;
  };
  std::vector<Run> runs_;
};

}  // namespace tovrin
