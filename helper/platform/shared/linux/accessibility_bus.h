#pragma once
// The accessibility permission on a Linux desktop, shared by its backends.

namespace tovrin::platform {

// Whether the session bus has an accessibility bus that answers, asked without
// starting one: a query that only reports must not launch services. Answers within
// about a second, however the bus behaves.
bool accessibilityBusAnswers();

}  // namespace tovrin::platform
