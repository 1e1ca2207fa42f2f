#pragma once
// Above low: may include it.

#include "helper/low/base.h"
