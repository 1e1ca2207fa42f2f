#pragma once
// The helper's options for a test on the private sway: its environment, plus `extra`;
// and the helper run as the compositor's user.

#include "tests/support/helper_process.h"
#include "tests/sway/sway_session.h"

#include <string>
#include <utility>
#include <vector>

namespace tovrin::testing {

inline HelperOptions onSway(SwaySession& sway, std::vector<std::string> extra = {}) {
  HelperOptions options;
  options.environment = sway.helperEnvironment();
  options.environment.insert(options.environment.end(), extra.begin(), extra.end());
  return options;
}

// Runs the helper as the user sway runs as (sway in namespaces runs as nobody), the way
// a session starts it: a helper of another user can read nothing of sway's process.
inline void asCompositorUser(HelperOptions& options, const SwaySession& sway) {
  if (sway.compositorUser().empty()) return;
  options.arguments.insert(options.arguments.begin(),
                           {"--reuid=" + sway.compositorUser(), "--regid=nogroup", "--clear-groups",
                            "--", options.program});
  options.program = "/usr/bin/setpriv";
}

}  // namespace tovrin::testing
