#pragma once
// The system journal when its socket is there, else standard error. Journal entries
// carry the subsystem and category as the fields SUBSYSTEM and CATEGORY.

#include "docktile/platform/logger.h"

#include <string>

namespace tovrin::docktile {

inline constexpr const char* journalSocketPath = "/run/systemd/journal/socket";

class JournalLogger final : public Logger {
 public:
  explicit JournalLogger(const std::string& socketPath = journalSocketPath);
  void log(std::string_view message) override;

 private:
  bool journal_;
};

}  // namespace tovrin::docktile
