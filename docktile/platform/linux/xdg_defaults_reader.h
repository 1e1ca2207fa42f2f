#pragma once
// The helper's suites: "<suite>.conf" in the user's configuration folder, its keys in
// the group "[<suite>]".

#include "docktile/platform/defaults_reader.h"

namespace tovrin::docktile {

class XdgDefaultsReader final : public DefaultsReader {
 public:
  std::unique_ptr<DefaultsSuiteReader> openSuite(std::string_view name) override;
};

}  // namespace tovrin::docktile
