#pragma once
// The input permissions on an X11 desktop, where the server grants them to every
// client it lets in: listening is whether raw input events can be selected, posting
// whether the XTEST extension is there, accessibility whether the accessibility bus
// answers on the session bus. Each query uses a connection of its own, so any thread
// may ask at any time.

#include "helper/platform/permissions.h"

#include <string>

namespace tovrin::platform::x11 {

class X11Permissions final : public Permissions {
 public:
  explicit X11Permissions(std::string displayName) : displayName_(std::move(displayName)) {}

  bool preflightListenEventAccess() override;
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  const std::string displayName_;
};

}  // namespace tovrin::platform::x11
