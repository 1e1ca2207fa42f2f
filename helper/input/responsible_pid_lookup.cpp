/*
 * Looks the function up through call_once, whose synchronisation lets later callers read function_
 * without a lock of their own.
 */
#include "helper/input/responsible_pid_lookup.h"

namespace tovrin {

std::optional<std::int32_t> ResponsiblePidLookup::responsibleFor(std::int32_t pid) {
  std::call_once(once_, [this] { function_ = process_.lookUpResponsiblePidFunction(); });
  if (function_ == nullptr) return std::nullopt;
  const std::int32_t responsible = function_(pid);
  if (responsible <= 0) return std::nullopt;
  return responsible;
}

}  // namespace tovrin
