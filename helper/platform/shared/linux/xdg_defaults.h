#pragma once
// Defaults suites as the user's configuration files: one key file per suite in
// $XDG_CONFIG_HOME (else ~/.config), "<suite>.conf", keys in the group "[<suite>]".

#include "helper/platform/defaults_suite.h"

#include <optional>
#include <string>

namespace tovrin::platform {

// The user's configuration folder, or nothing when neither the environment nor the
// password database names a home.
std::optional<std::string> userConfigFolder();

class XdgDefaults final : public Defaults {
 public:
  // Nothing for a name that could leave the folder ("", ".", "..", a "/") or with no
  // configuration folder.
  std::unique_ptr<DefaultsSuite> openSuite(std::string_view name) override;
};

}  // namespace tovrin::platform
