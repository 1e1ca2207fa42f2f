/*
 * Hands out a new token for each activity begun and keeps the full history of begins and ends
 * beside the set still running, so tests can check both.
 */
#pragma once
// Records process activities begun and ended.

#include "helper/platform/process_activity.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tovrin::testing {

class FakeProcessActivity final : public platform::ProcessActivity {
 public:
  struct Begun {
    std::uint64_t options;
    std::string reason;
  };
  std::vector<Begun> begun;
  std::vector<platform::ActivityToken> ended;
  std::set<platform::ActivityToken> live;

  platform::ActivityToken begin(std::uint64_t options, std::string_view reason) override {
    begun.push_back({options, std::string(reason)});
    live.insert(++next_);
    return next_;
  }
  void end(platform::ActivityToken token) override {
    ended.push_back(token);
    live.erase(token);
  }

 private:
  // Raised before use, so the first token is 101.
  platform::ActivityToken next_ = 100;
};

}  // namespace tovrin::testing
