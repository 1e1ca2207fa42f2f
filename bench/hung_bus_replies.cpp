// Replies and memory while the session bus hangs. On a private X11 desktop, with the
// helper inside an app bundle and a session bus of the bench's own, it times
// "inputAccess" (whose accessibility answer asks the bus) and "setAppIcon" (whose Dock
// tile post goes over it), first with the bus answering, then with its daemon stopped
// (SIGSTOP), one request every 100 ms and in a burst; then the helper's memory while
// 500,000 "inputAccess" wait behind the stopped bus. Each reply is waited for by type
// and id.
//
//   hung_bus_replies [helper]   (another build's TovrinHelper, to compare)

#include "bench/x11_bench_desktop.h"
#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"
#include "tests/icon/support/test_bundle.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovrin::bench {
namespace {

// Reads the helper's lines on a thread of its own and notes when each reply came.
class ReplyClock {
 public:
  explicit ReplyClock(LineChild& helper) : helper_(helper), reader_([this] { read(); }) {}
  ~ReplyClock() {
    stop_ = true;
    reader_.join();
  }

  // Seconds from `sent` to the reply of that type and id; negative when none came.
  double await(const std::string& type, long long id, double sent, double timeoutSeconds = 30) {
    std::unique_lock guard(lock_);
    const auto key = std::make_pair(type, id);
    changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                      [&] { return arrived_.contains(key); });
    auto found = arrived_.find(key);
    if (found == arrived_.end()) return -1;
    double at = found->second;
    arrived_.erase(found);
    return at - sent;
  }
  // Waits until `count` "inputAccess" replies have come in all.
  bool awaitAccessCount(long long count, double timeoutSeconds) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, std::chrono::duration<double>(timeoutSeconds),
                             [&] { return accessCount_ >= count; });
  }
  // Keep only the count of "inputAccess" replies, not each one.
  void countAccessOnly(bool on) {
    std::lock_guard guard(lock_);
    countOnly_ = on;
  }

 private:
  void read() {
    while (!stop_) {
      std::string line = helper_.readLine(0.2);
      if (line.empty()) continue;
      const double now = nowSeconds();
      auto typeAt = line.find("\"type\":\"");
      auto idAt = line.find("\"id\":");
      if (typeAt == std::string::npos || idAt == std::string::npos) continue;
      typeAt += 8;
      std::string type = line.substr(typeAt, line.find('"', typeAt) - typeAt);
      long long id = std::atoll(line.c_str() + idAt + 5);
      {
        std::lock_guard guard(lock_);
        if (type == "inputAccess") ++accessCount_;
        if (!(countOnly_ && type == "inputAccess")) arrived_[{type, id}] = now;
      }
      changed_.notify_all();
    }
  }

  LineChild& helper_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::pair<std::string, long long>, double> arrived_;
  long long accessCount_ = 0;
  bool countOnly_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

std::string accessRequest(long long id) {
  return R"({"type":"inputAccess","id":)" + std::to_string(id) + "}";
}
std::string iconRequest(long long id, const std::string& icons, const std::string& colour) {
  return R"({"type":"setAppIcon","id":)" + std::to_string(id) + R"(,"colour":")" + colour +
         R"(","icon":")" + icons + "/" + colour + R"(.png"})";
}

struct Spread {
  double median = 0, max = 0;
  int missing = 0;
};

Spread spreadOf(std::vector<double> latencies) {
  Spread spread;
  std::vector<double> seen;
  for (double value : latencies) {
    if (value < 0) {
      ++spread.missing;
    } else {
      seen.push_back(value);
    }
  }
  if (seen.empty()) return spread;
  std::sort(seen.begin(), seen.end());
  spread.median = seen[seen.size() / 2];
  spread.max = seen.back();
  return spread;
}

void printRow(const char* what, const Spread& spread) {
  std::printf("  %-44s median %8.1f ms   max %8.1f ms%s\n", what, spread.median * 1000,
              spread.max * 1000, spread.missing ? "   (some unanswered)" : "");
}

const char* colours[] = {"blue", "green", "orange", "purple", "red", "yellow"};

// `count` requests of one kind, `gapSeconds` apart (0: all at once), each timed.
template <typename Request>
Spread timeRequests(LineChild& helper, ReplyClock& replies, const std::string& type,
                    long long firstId, int count, double gapSeconds, Request request) {
  std::vector<double> sent(count);
  for (int k = 0; k < count; ++k) {
    sent[k] = nowSeconds();
    helper.send(request(firstId + k, k));
    if (gapSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(gapSeconds));
  }
  std::vector<double> latencies;
  for (int k = 0; k < count; ++k) latencies.push_back(replies.await(type, firstId + k, sent[k]));
  return spreadOf(latencies);
}

}  // namespace
}  // namespace tovrin::bench

int main(int argc, char** argv) {
  using namespace tovrin::bench;
  namespace fs = std::filesystem;
  const std::string helperPath = argc > 1 ? argv[1] : TOVRIN_HELPER_PATH;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  BenchDesktop desktop;
  if (!desktop.ok()) {
    std::printf("hung_bus_replies: skipped (no test desktop could start)\n");
    return 0;
  }
  tovrin::testing::ScratchHome home;
  tovrin::testing::SessionBus bus(home);
  const std::string app = tovrin::testing::makeBundle(home.root());
  const std::string inBundle = app + "/Contents/Resources/TovrinHelper";
  if (argc > 1) {
    fs::remove(inBundle);
    fs::copy_file(helperPath, inBundle);
  }
  const std::string icons = app + "/Contents/Resources/app-icons";

  LineChild helper({inBundle},
                   {"DISPLAY=" + desktop.display(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  if (helper.readUntil("{\"type\":\"hello\"").empty()) {
    std::printf("hung_bus_replies: no hello from %s\n", helperPath.c_str());
    return 1;
  }
  ReplyClock replies(helper);
  auto access = [](long long id, int) { return accessRequest(id); };
  auto icon = [&](long long id, int k) { return iconRequest(id, icons, colours[k % 6]); };

  std::printf("hung_bus_replies: %s\n", helperPath.c_str());
  std::printf("bus answering (one request at a time, 20 each)\n");
  Spread accessOne{}, iconOne{};
  {
    std::vector<double> a, i;
    for (int k = 0; k < 20; ++k) {
      a.push_back(timeRequests(helper, replies, "inputAccess", 100 + k, 1, 0, access).max);
      i.push_back(timeRequests(helper, replies, "appIcon", 200 + k, 1, 0, icon).max);
    }
    accessOne = spreadOf(a);
    iconOne = spreadOf(i);
  }
  printRow("inputAccess", accessOne);
  printRow("setAppIcon", iconOne);

  bus.daemon().stop();
  std::printf("bus daemon stopped\n");
  printRow("inputAccess, one every 100 ms (30)",
           timeRequests(helper, replies, "inputAccess", 1000, 30, 0.1, access));
  printRow("setAppIcon, one every 100 ms (30)",
           timeRequests(helper, replies, "appIcon", 2000, 30, 0.1, icon));
  printRow("inputAccess, 30 at once",
           timeRequests(helper, replies, "inputAccess", 3000, 30, 0, access));
  printRow("setAppIcon, 30 at once", timeRequests(helper, replies, "appIcon", 4000, 30, 0, icon));

  // Memory: half a million requests behind the stopped bus.
  constexpr long long flood = 500000;
  const long before = statusKiB(helper.pid(), "VmRSS");
  replies.countAccessOnly(true);
  std::atomic<long> peak{before};
  std::atomic<bool> sampling{true};
  std::thread sampler([&] {
    while (sampling) {
      peak = std::max(peak.load(), statusKiB(helper.pid(), "VmRSS"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const double start = nowSeconds();
  std::string chunk;
  for (long long k = 0; k < flood; ++k) {
    chunk += accessRequest(10000000 + k) + "\n";
    if (chunk.size() > 60000) {
      chunk.pop_back();
      helper.send(chunk);
      chunk.clear();
    }
  }
  if (!chunk.empty()) {
    chunk.pop_back();
    helper.send(chunk);
  }
  const double written = nowSeconds() - start;
  const bool all = replies.awaitAccessCount(20 + 30 + 30 + flood, 120);
  const double answered = nowSeconds() - start;
  sampling = false;
  sampler.join();
  std::printf(
      "  %lld inputAccess at once: written in %.2f s, all answered %s %.2f s;\n"
      "  helper VmRSS %.1f MB before, %.1f MB at most, %.1f MB after\n",
      flood, written, all ? "after" : "NOT within", answered, before / 1024.0, peak.load() / 1024.0,
      statusKiB(helper.pid(), "VmRSS") / 1024.0);
  bus.daemon().resume();
  return 0;
}
