#pragma once
// Names for the cases of a parameterised test, so ctest lists "Cases/Suite.Test/NoLayer"
// instead of the bytes of the case record, and the names stay the same between builds.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tovrin::testing {

// "layer of another kind" -> "LayerOfAnotherKind": what gtest accepts in a test name.
inline std::string caseName(std::string_view words) {
  std::string name;
  bool upper = true;
  for (const char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      upper = true;
      continue;
    }
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name;
}

// For cases that carry their description in a `what` member.
struct NamedByWhat {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.what);
  }
};

}  // namespace tovrin::testing
