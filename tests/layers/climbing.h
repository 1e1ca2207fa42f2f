#pragma once
// Climbs from low to high: what the check refuses.

#include "helper/high/top.h"
