#include "helper/input/diag_line.h"

#include "helper/process/executable_path.h"
#include "helper/protocol/constants.h"
#include "helper/protocol/json_text.h"

#include <optional>

namespace tovrin {

std::string diagLine(std::int64_t id, platform::ProcessInfo& process,
                     ResponsiblePidLookup& responsible) {
  const std::int32_t pid = process.pid();
  const std::optional<std::int32_t> responsiblePid = responsible.responsibleFor(pid);

  JSONObject object(256);
  object.string("type", "diag").integer("id", id).integer("pid", pid);
  object.integer("ppid", process.parentPid());
  object.integer("responsiblePid", responsiblePid);
  // Only asked for when there is a responsible process; it may have exited by now.
  std::optional<std::string> responsiblePath;
  if (responsiblePid) responsiblePath = executablePath(process, *responsiblePid);
  object.string("responsiblePath", responsiblePath);
  object.string("executablePath", executablePath(process, pid));
  object.integer("version", protocolVersion);
  return object.finish();
}

}  // namespace tovrin
