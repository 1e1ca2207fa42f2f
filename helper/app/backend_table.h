#pragma once
// The backends this build has, and the choice of one at start.

#include "helper/platform/backend.h"

#include <span>
#include <string>
#include <string_view>

namespace tovrin {

// The backends built in, in the order they are tried; the no-desktop one is last.
std::span<const platform::BackendEntry> backendTable();

// The entry named `requested` when there is one; otherwise the first whose probe
// succeeds, or the last. A `requested` name the table lacks sets `diagnostic`, and so
// does a named entry whose probe fails (it is chosen all the same).
const platform::BackendEntry& chooseBackend(std::span<const platform::BackendEntry> table,
                                            std::string_view requested, std::string& diagnostic);

// The dispatch, the no-desktop answers, then the chosen backend's services. `requested`
// is TOVRIN_BACKEND from the environment, or empty for the automatic choice.
platform::Backend makeBackend(double resyncIntervalSeconds, std::string_view requested,
                              std::string& diagnostic);

}  // namespace tovrin
