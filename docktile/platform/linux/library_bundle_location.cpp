/*
 * Asks the dynamic loader which file contains a function of this library, makes that path absolute
 * and returns its folder, or "." when the loader cannot tell.
 */
#include "docktile/platform/linux/library_bundle_location.h"

#include <dlfcn.h>
#include <cstdlib>

namespace tovrin::docktile {
namespace {
// Never called; only its address is used.
void marker() {}
}  // namespace

std::string LibraryBundleLocation::bundlePath() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&marker), &info) == 0 || info.dli_fname == nullptr) {
    return ".";
  }
  // The host may have loaded us through a relative path.
  std::string library = info.dli_fname;
  if (char* resolved = ::realpath(info.dli_fname, nullptr)) {
    library = resolved;
    std::free(resolved);
  }
  std::size_t slash = library.rfind('/');
  if (slash == std::string::npos) return ".";
  // For a library directly under the root, cutting at slash 0 would leave an empty path.
  return slash == 0 ? "/" : library.substr(0, slash);
}

}  // namespace tovrin::docktile
