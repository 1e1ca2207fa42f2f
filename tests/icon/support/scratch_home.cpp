/*
 * Builds a temporary folder tree and points the environment at it; the destructor undoes both.
 * Changes to variables go through setEnvironment, which notes the value it first finds, and the
 * destructor plays those notes back. The environment belongs to the whole process, so construct
 * this before starting any program that should see it.
 */
#include "tests/icon/support/scratch_home.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tovrin::testing {

ScratchHome::ScratchHome() {
  const char* tmp = std::getenv("TMPDIR");
  // A relative TMPDIR is passed over, since the paths built from it must be absolute.
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/tovrin-icon-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  std::filesystem::create_directories(root_ + "/home");
  std::filesystem::create_directories(runtimeFolder());
  std::filesystem::permissions(runtimeFolder(), std::filesystem::perms::owner_all);
  setEnvironment("HOME", root_ + "/home");
  setEnvironment("XDG_CONFIG_HOME", configFolder());
  setEnvironment("XDG_DATA_HOME", root_ + "/home/.local/share");
  setEnvironment("XDG_CACHE_HOME", root_ + "/home/.cache");
  setEnvironment("XDG_RUNTIME_DIR", runtimeFolder());
  // No bus until the test starts one: a path where none listens.
  setEnvironment("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtimeFolder() + "/no-bus");
}

ScratchHome::~ScratchHome() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // With an error code, a failed removal can't throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

void ScratchHome::setEnvironment(const std::string& name, const std::optional<std::string>& value) {
  // Only the first value is kept, so setting a variable twice still restores what was there before
  // the test.
  if (!saved_.contains(name)) {
    const char* previous = std::getenv(name.c_str());
    saved_[name] = previous ? std::optional<std::string>(previous) : std::nullopt;
  }
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

}  // namespace tovrin::testing
