#include "helper/process/executable_path.h"

#include "helper/text/replace_invalid_utf8.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tovrin {

std::optional<std::string> executablePath(platform::ProcessInfo& process, std::int32_t pid) {
  std::array<char, platform::processPathBufferBytes> buffer{};
  const int written = process.pathOfPid(pid, buffer);
  if (written <= 0) return std::nullopt;
  // Never trust a count beyond the buffer it was given.
  const auto length = std::min(static_cast<std::size_t>(written), buffer.size());
  return replaceInvalidUTF8(std::string_view(buffer.data(), length));
}

}  // namespace tovrin
