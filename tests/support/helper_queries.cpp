#include "tests/support/helper_queries.h"

#include "tests/support/eventually.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

namespace tovrin::testing {

using nlohmann::json;

std::vector<json> windowsOf(const json& snapshot, pid_t pid) {
  std::vector<json> windows;
  if (field(snapshot, "type") != "snapshot" || !snapshot.contains("windows")) return windows;
  for (const json& window : snapshot["windows"]) {
    if (window["pid"] == pid) windows.push_back(window);
  }
  return windows;
}

json snapshotUntil(HelperLines& helper, const std::function<bool(const json&)>& done,
                   double limitSeconds) {
  // Far from the small ids the tests give their own requests.
  static std::atomic<std::int64_t> nextId{1'000'000};
  json answer;
  eventually(
      [&] {
        const std::int64_t id = ++nextId;
        helper.process().write(R"({"type":"snapshot","id":)" + std::to_string(id) + "}\n");
        answer = helper.waitFor([id](const json& line) { return field(line, "id") == id; }, 10.0);
        // Compared as a string: GCC 12's -Warray-bounds misreads json == "text" here.
        const json& type = field(answer, "type");
        return type.is_string() && type.get_ref<const std::string&>() == "snapshot" && done(answer);
      },
      limitSeconds, 0.05);
  return answer;
}

HelperLines::Match event(std::string type, std::optional<pid_t> pid) {
  return [type = std::move(type), pid](const json& line) {
    return field(line, "type") == type && (!pid || field(line, "pid") == *pid);
  };
}

}  // namespace tovrin::testing
