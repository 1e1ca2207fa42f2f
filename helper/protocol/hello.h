#pragma once

#include <string>

namespace tovrin {

// {"type":"hello","version":8,"pid":…}: the first line the helper writes.
std::string helloLine();

}  // namespace tovrin
