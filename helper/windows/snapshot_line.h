#pragma once
// The "snapshot" line: every on-screen window with its owner's bundle id, and the Dock.

#include "helper/apps/app_directory.h"
#include "helper/platform/geometry.h"
#include "helper/windows/window_entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// One line of text written in one pass into one buffer reserved up front. `id` is absent
// for pushed snapshots ("id":null); `ts` is the wall-clock time of building it (unixNow);
// looking up the owners fills `apps` for processes not seen before.
std::string snapshotLine(std::optional<std::int64_t> id, const std::vector<WindowEntry>& windows,
                         const std::optional<Rect>& dock, AppDirectory& apps, double ts);

// The same line in two steps, for a caller that keeps the windows' part while the list
// and their owners' identities stay the same: the "windows" array alone, "[" to "]", and
// the line around such an array, written into `out` (whose storage is reused).
std::string snapshotWindowsJSON(const std::vector<WindowEntry>& windows, AppDirectory& apps);
void writeSnapshotLine(std::string& out, std::optional<std::int64_t> id,
                       std::string_view windowsJSON, const std::optional<Rect>& dock, double ts);
// Or the line as three pieces, head + windows' array + tail, for a writer that sends
// them as one line without copying the array: the parts before and after the array.
void writeSnapshotHead(std::string& out, std::optional<std::int64_t> id, double ts);
void writeSnapshotTail(std::string& out, const std::optional<Rect>& dock);

}  // namespace tovrin
