#pragma once
// Waiting on a condition instead of sleeping: polls until it holds or the limit passes.

#include <functional>

namespace tovrin::testing {

// True as soon as `condition` holds, false when it still does not after `limitSeconds`.
// It is asked at once, then every `stepSeconds`.
bool eventually(const std::function<bool()>& condition, double limitSeconds = 5.0,
                double stepSeconds = 0.02);

}  // namespace tovrin::testing
