/*
 * Starts the client with its standard error discarded and holds the constructor until the ready
 * line came, within 15 seconds; "ready 4242" gives pid 4242.
 */
#include "tests/sway/client_process.h"

#include <stdexcept>

namespace tovrin::testing {

ClientProcess::ClientProcess(const std::vector<std::string>& argv,
                             const std::vector<std::string>& environment)
    : client_(argv, environment, true) {
  std::string ready = client_.readLine(15.0);
  if (ready.rfind("ready ", 0) != 0) {
    client_.kill();
    throw std::runtime_error("test client did not start: " + ready);
  }
  pid_ = static_cast<pid_t>(std::stol(ready.substr(6)));
}

}  // namespace tovrin::testing
