#pragma once
// The helper's options for a test on the private sway: its environment, plus `extra`.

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

}  // namespace tovrin::testing
