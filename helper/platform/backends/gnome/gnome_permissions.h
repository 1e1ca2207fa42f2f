#pragma once
// Permissions on a GNOME Shell desktop.

#include "helper/platform/backends/gnome/gnome_mirror.h"
#include "helper/platform/permissions.h"

namespace tovrin::platform::gnome {

// Listening while the extension answers the helper (it counts whenever asked), posting
// while Mutter offers RemoteDesktop, accessibility while the accessibility bus answers.
// Each query asks on a connection of its own, so any thread may ask.
class GnomePermissions final : public Permissions {
 public:
  explicit GnomePermissions(GnomeMirror& client) : client_(client) {}
  bool preflightListenEventAccess() override { return client_.available(); }
  bool preflightPostEventAccess() override;
  bool isProcessTrusted() override;

 private:
  GnomeMirror& client_;
};

}  // namespace tovrin::platform::gnome
