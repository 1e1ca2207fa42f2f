#pragma once
// Counts every allocation the benchmark program makes: linking allocation_counter.cpp
// replaces the global operator new.

namespace tovrin::bench {

// Allocations since the program started.
long allocationCount();

}  // namespace tovrin::bench
