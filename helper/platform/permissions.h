#pragma once
// The three input-related privacy permissions. Each query only reports; none asks the
// user anything. Called from a concurrent queue: implementations must be thread-safe.

namespace tovrin::platform {

class Permissions {
 public:
  virtual ~Permissions() = default;
  // May the helper listen to input events?
  virtual bool preflightListenEventAccess() = 0;
  // May the helper post input events?
  virtual bool preflightPostEventAccess() = 0;
  // Is the helper a trusted accessibility client?
  virtual bool isProcessTrusted() = 0;
};

}  // namespace tovrin::platform
