/*
 * Turns the client's text answers into C++ results: construction throws unless the first line
 * begins with `ready`, while a failed `map` records a non-fatal test failure and returns 0.
 */
#include "tests/desktop/test_client_process.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tovrin::testing {

TestClient::TestClient(const std::string& program) : client_({program}, std::nullopt, false) {
  std::string ready = client_.readLine(10.0);
  if (ready.rfind("ready", 0) != 0) throw std::runtime_error("test client did not start: " + ready);
}

unsigned long TestClient::map(const std::string& arguments) {
  std::string answer = command("map " + arguments);
  EXPECT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  if (answer.rfind("ok ", 0) != 0) return 0;
  return std::stoul(answer.substr(3));
}

}  // namespace tovrin::testing
