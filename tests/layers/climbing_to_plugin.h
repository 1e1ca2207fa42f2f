#pragma once
// Climbs from the plug-in's Linux layer back to the plug-in, which includes that layer:
// the circle the check refuses.

#include "docktile/tovrin_dock_tile_plugin.h"
