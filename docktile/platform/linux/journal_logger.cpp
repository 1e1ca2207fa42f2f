#include "docktile/platform/linux/journal_logger.h"

#include <sys/stat.h>
#include <syslog.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

namespace tovrin::docktile {

JournalLogger::JournalLogger(const std::string& socketPath) {
  struct stat info {};
  journal_ = ::stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

void JournalLogger::log(std::string_view message) {
  const std::string text(message);
  // The message is an argument to "%s", so percent signs in it are not read as formats.
  if (journal_ &&
      sd_journal_send("MESSAGE=%s", text.c_str(), "PRIORITY=%i", LOG_NOTICE, "SUBSYSTEM=%.*s",
                      static_cast<int>(logSubsystem.size()), logSubsystem.data(), "CATEGORY=%.*s",
                      static_cast<int>(logCategory.size()), logCategory.data(),
                      "SYSLOG_IDENTIFIER=TovrinDockTile", nullptr) >= 0) {
    return;
  }
  std::string line;
  line.append(logSubsystem).append(" [").append(logCategory).append("] ").append(text) += '\n';
  (void)!::write(2, line.data(), line.size());
}

}  // namespace tovrin::docktile
