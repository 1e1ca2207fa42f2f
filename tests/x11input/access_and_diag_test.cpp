// "inputAccess" and "diag" through the real helper on the test desktop.

#include "tests/support/bus_daemon.h"
#include "tests/support/hung_bus.h"
#include "tests/x11input/desktop_session.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace tovrin::testing {
namespace {

using nlohmann::json;

json reply(DesktopHelper& helper, const char* type, int id) {
  auto line = helper.awaitLine([&](const json& l) { return hasType(l, type) && l["id"] == id; });
  return line.value_or(json());
}

TEST(InputAccess, ListenAndPostAreGrantedOnTheDesktop) {
  DesktopHelper helper;
  helper.send(R"({"type":"inputAccess","id":7})");
  json access = reply(helper, "inputAccess", 7);
  ASSERT_TRUE(access.is_object());
  EXPECT_EQ(access["listen"], true);
  EXPECT_EQ(access["post"], true);
  EXPECT_TRUE(access["accessibility"].is_boolean());
}

// The test desktop's environment with another session bus.
std::vector<std::string> onSessionBus(const std::string& address) {
  std::vector<std::string> environment;
  for (const std::string& entry : desktopEnvironment()) {
    if (!entry.starts_with("DBUS_SESSION_BUS_ADDRESS=")) environment.push_back(entry);
  }
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
  return environment;
}

// Each query of the bus has its own short deadline: four at once on a bus that never
// answers are all answered, as without accessibility, long before sd-bus's own limit.
TEST(InputAccess, AHungSessionBusDelaysNoAnswerForLong) {
  HungBus bus;
  ASSERT_TRUE(bus.bound());
  DesktopHelper helper(onSessionBus(bus.address()));
  const auto start = std::chrono::steady_clock::now();
  for (int id = 1; id <= 4; ++id) {
    helper.send(R"({"type":"inputAccess","id":)" + std::to_string(id) + "}");
  }
  for (int answered = 0; answered < 4; ++answered) {
    auto line = helper.awaitLine([](const json& l) { return hasType(l, "inputAccess"); }, 10.0);
    ASSERT_TRUE(line) << answered << " answered";
    EXPECT_EQ((*line)["accessibility"], false);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// "quit" right behind requests whose reading waits on a bus that never answers: each
// request sent before it is answered before the helper exits.
TEST(InputAccess, QuitWaitsForTheRepliesOfTheRequestsBeforeIt) {
  HungBus bus;
  ASSERT_TRUE(bus.bound());
  DesktopHelper helper(onSessionBus(bus.address()));
  ASSERT_TRUE(helper.roundTrip(1));
  // The second arrives while the first one's reading is under way, and shares it.
  helper.process().write(R"({"type":"inputAccess","id":5})"
                         "\n"
                         R"({"type":"inputAccess","id":6})"
                         "\n"
                         R"({"type":"quit"})"
                         "\n");
  std::set<int> answered;
  while (auto line = helper.process().readLine(10.0)) {  // up to the end of the output
    const json reply = json::parse(*line);
    if (hasType(reply, "inputAccess")) answered.insert(reply["id"].get<int>());
  }
  EXPECT_EQ(answered, (std::set<int>{5, 6}));
  EXPECT_EQ(helper.process().waitForExit(), 0);
}

// The session bus stopped while requests keep coming: each "inputAccess" is answered
// once, never before the replies of the commands sent ahead of it, while the pings
// behind it are answered in their own order; the bus going on again is seen at once.
TEST(InputAccess, OnAStoppedBusEveryRequestIsAnsweredAfterTheOnesBeforeIt) {
  char folder[] = "/tmp/tovrin-stopped-bus-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  std::optional<BusDaemon> bus(std::in_place, folder);
  DesktopHelper helper(onSessionBus(bus->address()));
  ASSERT_TRUE(helper.roundTrip(1));
  bus->stop();

  constexpr int rounds = 40;
  std::string burst;
  for (int k = 0; k < rounds; ++k) {
    burst += R"({"type":"ping","id":)" + std::to_string(1000 + k) + "}\n";
    burst += R"({"type":"inputAccess","id":)" + std::to_string(2000 + k) + "}\n";
  }
  helper.process().write(burst);
  std::map<int, int> position;  // id -> place among the lines read
  int place = 0;
  while (position.size() < 2 * rounds) {
    auto line = helper.awaitLine(
        [](const json& l) { return hasType(l, "pong") || hasType(l, "inputAccess"); }, 10.0);
    ASSERT_TRUE(line) << position.size() << " of " << 2 * rounds << " answered";
    const int id = (*line)["id"];
    EXPECT_TRUE(position.emplace(id, place++).second) << "answered twice: " << id;
    if (hasType(*line, "inputAccess")) {
      EXPECT_EQ((*line)["accessibility"], false);
    }
  }
  for (int k = 0; k < rounds; ++k) {
    ASSERT_TRUE(position.contains(1000 + k) && position.contains(2000 + k)) << k;
    EXPECT_LT(position[1000 + k], position[2000 + k]) << "overtook the ping before it";
    if (k > 0) {
      EXPECT_LT(position[1000 + k - 1], position[1000 + k]) << "pongs out of order";
    }
  }

  bus->resume();
  helper.send(R"({"type":"inputAccess","id":3})");
  EXPECT_TRUE(reply(helper, "inputAccess", 3).is_object());
  bus.reset();
  std::filesystem::remove_all(folder);
}

// A window of this process, mapped on the test desktop for as long as it lives.
class OwnWindow {
 public:
  OwnWindow() {
    connection_ = xcb_connect(desktopDisplay().c_str(), nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    window_ = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, 40, 40, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection_, window_);
    xcb_flush(connection_);
  }
  ~OwnWindow() { xcb_disconnect(connection_); }

  // The window manager maps it in its own time.
  bool awaitViewable() {
    for (int attempt = 0; attempt < 100; ++attempt) {
      auto* attributes = xcb_get_window_attributes_reply(
          connection_, xcb_get_window_attributes(connection_, window_), nullptr);
      const bool viewable =
          attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      if (viewable) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  xcb_connection_t* connection_;
  xcb_window_t window_;
};

TEST(Diag, NamesTheTestAsParentAndAWindowOwningAncestorAsResponsible) {
  DesktopHelper helper;
  helper.send(R"({"type":"diag","id":8})");
  json diag = reply(helper, "diag", 8);
  ASSERT_TRUE(diag.is_object());
  EXPECT_EQ(diag["pid"], helper.process().pid());
  EXPECT_EQ(diag["ppid"], ::getpid());
  EXPECT_EQ(diag["executablePath"], std::filesystem::canonical(TOVRIN_HELPER_PATH).string());
  // Nothing above the helper has a window on this desktop yet.
  EXPECT_TRUE(diag["responsiblePid"].is_null());
  EXPECT_TRUE(diag["responsiblePath"].is_null());

  {
    OwnWindow window;
    ASSERT_TRUE(window.awaitViewable());
    helper.send(R"({"type":"diag","id":9})");
    diag = reply(helper, "diag", 9);
    EXPECT_EQ(diag["responsiblePid"], ::getpid());
    EXPECT_EQ(diag["responsiblePath"], std::filesystem::canonical("/proc/self/exe").string());
  }

  // The window goes with its connection, once the server has noticed; each diag asks
  // afresh.
  bool released = false;
  for (int id = 10; id < 60 && !released; ++id) {
    helper.send(R"({"type":"diag","id":)" + std::to_string(id) + "}");
    released = reply(helper, "diag", id)["responsiblePid"].is_null();
    if (!released) std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  EXPECT_TRUE(released);
}

}  // namespace
}  // namespace tovrin::testing
