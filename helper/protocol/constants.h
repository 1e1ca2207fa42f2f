/*
 * Gathers fixed limits, rates and waits as inline constexpr values, so many source files can
 * include them and share one definition.
 */
#pragma once
// Process-wide constants, with their units in their names.

#include <cstdint>
#include <string_view>

namespace tovrin {

inline constexpr std::int64_t protocolVersion = 8;
// Counts a carriage return but not the newline: 65536 bytes pass, 65537 overflow.
inline constexpr std::int64_t maxCommandBytes = 65536;
inline constexpr double minPollHz = 0.01;
inline constexpr double maxPollHz = 60.0;
inline constexpr double minInputHz = 1.0;
inline constexpr double maxInputHz = 120.0;
inline constexpr std::uint32_t maxPlausibleCountDelta = 16777216;  // 2^24
inline constexpr std::uint32_t parentGoneExitGraceSeconds = 2;
// No deadline: LineWriter polls again after it.
inline constexpr std::int32_t stdoutFullPollMs = 1000;
inline constexpr std::int64_t appCacheMinimumEntries = 64;
inline constexpr double iconQuitGraceSeconds = 2.0;
inline constexpr std::string_view dockTileDefaults = "com.tovrin.desktop.docktile";

}  // namespace tovrin
