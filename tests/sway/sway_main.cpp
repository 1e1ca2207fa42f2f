#include "tests/support/desktop_root.h"
#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tovrin::testing {
namespace {
std::unique_ptr<SwaySession> session;
std::string failure;  // why the first start failed; not tried again
}  // namespace

SwaySession& sharedSway() {
  if (!failure.empty()) throw std::runtime_error(failure);
  try {
    if (!session) session = std::make_unique<SwaySession>();
  } catch (const std::exception& error) {
    failure = error.what();
    throw;
  }
  return *session;
}
}  // namespace tovrin::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // A newer sway asked for but not at hand: the whole program is skipped, saying why.
  if (int skipped = tovrin::testing::skipWithoutDesktopRoot("TOVRIN_SWAY_ROOT")) return skipped;
  // Started on first use by the cases that need it, stopped when they are all done.
  int status = RUN_ALL_TESTS();
  tovrin::testing::session.reset();
  return status;
}
