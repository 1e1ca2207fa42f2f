#pragma once
// Each piece of work (a command line, a timer firing, a notification, a queue item)
// runs inside one of these so platform objects are released after it. A backend with
// reference-counted platform objects fills it in; on Linux there is nothing to release.

namespace tovrin::platform {

class AutoreleaseScope {
 public:
  AutoreleaseScope() {}  // user-provided: a scope is never an "unused variable"
  ~AutoreleaseScope() {}
  AutoreleaseScope(const AutoreleaseScope&) = delete;
  AutoreleaseScope& operator=(const AutoreleaseScope&) = delete;
};

}  // namespace tovrin::platform
