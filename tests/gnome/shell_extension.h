#pragma once
// What the test Shell itself says of the Tovrin extension (org.gnome.Shell.Extensions),
// and which entry file of gnome-extension/ a Shell of a given version must run.

#include <optional>
#include <string>

namespace tovrin::testing {

struct LoadedExtension {
  std::string shellVersion;  // "48.7"
  int shellMajor = 0;
  double state = 0;  // 1: running (ENABLED in Shell 43, ACTIVE in 45 and later)
  std::string error;
  std::string path;  // the folder it was loaded from
};

// Nothing when the Shell did not answer or does not know the extension.
std::optional<LoadedExtension> loadedExtension();

// "entry-45.js" from Shell 45 on (ES modules), else "entry-43.js".
std::string entryFileFor(int shellMajor);

// The entry file of gnome-extension/ that was installed as the extension's extension.js;
// empty when it is none of them.
std::string installedEntryFile(const LoadedExtension& loaded);

}  // namespace tovrin::testing
