#pragma once
// Scripted permission answers, with the order in which they were asked.

#include "helper/platform/permissions.h"

#include <string>
#include <vector>

namespace tovrin::testing {

class FakePermissions final : public platform::Permissions {
 public:
  bool listen = false;
  bool post = false;
  bool accessibility = false;
  std::vector<std::string> asked;

  bool preflightListenEventAccess() override {
    asked.push_back("listen");
    return listen;
  }
  bool preflightPostEventAccess() override {
    asked.push_back("post");
    return post;
  }
  bool isProcessTrusted() override {
    asked.push_back("accessibility");
    return accessibility;
  }
};

}  // namespace tovrin::testing
