#include "tests/sway/sway_session.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {
SwaySession* session = nullptr;
}  // namespace

SwaySession& sharedSway() {
  if (session == nullptr) session = new SwaySession();
  return *session;
}
}  // namespace tovrin::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Started on first use by the cases that need it, stopped when they are all done.
  int status = RUN_ALL_TESTS();
  delete &tovrin::testing::sharedSway();
  return status;
}
