#pragma once
// The system log, with the plug-in's subsystem and category.

#include <string_view>

namespace tovrin::docktile {

inline constexpr std::string_view logSubsystem = "com.tovrin.desktop.docktile";
inline constexpr std::string_view logCategory = "dock-tile";

class Logger {
 public:
  virtual ~Logger() = default;
  // One message at the default level; the text is public.
  virtual void log(std::string_view message) = 0;
};

}  // namespace tovrin::docktile
