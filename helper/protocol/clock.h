#pragma once
// Wall-clock and monotonic seconds.

namespace tovrin {

// Seconds since 1970-01-01 00:00:00 UTC, with fraction; every "ts" of a line.
double unixNow();

// Seconds on a clock that never goes backwards and does not advance while the machine
// sleeps; for ages and timing, never written as a timestamp.
double monotonicNow();

}  // namespace tovrin
