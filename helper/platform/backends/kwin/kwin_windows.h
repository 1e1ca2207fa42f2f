#pragma once
// The window list of the KWin backend, read from the session's mirror: the windows on
// the current desktop that are not minimized, front to back in KWin's stacking order,
// XWayland windows included. Window number: a small number the helper gives each of
// KWin's window ids; owner: the window's pid; frame: KWin's frame geometry (decoration
// included); layer as layerOf says; opacity 1. The displays, spaces and Dock come from
// the mirror's tree (see tree_services.h); applications are named from the desktop-file
// name and resource class of the window with the lowest number.

#include "helper/platform/backends/kwin/kwin_state.h"
#include "helper/platform/window_source.h"

namespace tovrin::platform::kwin {

// Hands `sink` the window list of a mirror.
void readWindowRecords(const KwinState& state, WindowInfoSink& sink);

}  // namespace tovrin::platform::kwin
