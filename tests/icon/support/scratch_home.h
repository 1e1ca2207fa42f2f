#pragma once
// A throw-away home for one test: HOME, the XDG folders and the session bus address
// point into a fresh temporary folder while it lives, so no test touches the user's
// real files or session. Programs the test starts inherit the same environment.

#include <map>
#include <optional>
#include <string>

namespace tovrin::testing {

class ScratchHome {
 public:
  ScratchHome();
  ~ScratchHome();  // restores the environment and removes the folder
  ScratchHome(const ScratchHome&) = delete;
  ScratchHome& operator=(const ScratchHome&) = delete;

  const std::string& root() const { return root_; }
  std::string configFolder() const { return root_ + "/home/.config"; }
  std::string runtimeFolder() const { return root_ + "/run"; }

  // Sets (or with nothing unsets) a variable until the end of the test.
  void setEnvironment(const std::string& name, const std::optional<std::string>& value);

 private:
  std::string root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace tovrin::testing
