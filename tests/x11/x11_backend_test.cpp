// The desktop backend's interfaces in-process, against the test desktop's X server
// with real client windows.

#include "helper/platform/backends/x11/x11_applications.h"
#include "helper/platform/backends/x11/x11_display_source.h"
#include "helper/platform/backends/x11/x11_mirror.h"
#include "helper/platform/backends/x11/x11_properties.h"
#include "helper/platform/backends/x11/x11_window_server.h"
#include "helper/platform/backends/x11/x11_window_source.h"
#include "helper/platform/shared/linux/desktop_entries.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/test_client_process.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace tovrin::platform::x11 {
namespace {

using tovrin::testing::TestClient;

// One listed window with its variant fields unpacked, so that tests can compare plain values.
struct Listed {
  std::int64_t wid;
  std::int64_t pid;
  Rect frame;
  std::int64_t layer;
  double alpha;
};

// Keeps the source's order but only the windows of one process, so other windows on the desktop
// cannot disturb a test. A kept record must hold a number, bounds, layer and alpha: std::get
// throws on any other alternative and so fails the test.
std::vector<Listed> listedOf(WindowSource& source, pid_t owner) {
  std::vector<Listed> listed;
  auto records = source.copyWindowInfo();
  EXPECT_TRUE(records);
  if (!records) return listed;
  for (const WindowInfoRecord& record : *records) {
    // The owner may be missing from a record, so it is probed and the record skipped.
    auto* pid = std::get_if<std::int64_t>(&record.ownerPid);
    if (pid == nullptr || *pid != owner) continue;
    listed.push_back({std::get<std::int64_t>(record.number), *pid,
                      *std::get<InfoBounds>(record.bounds).rect,
                      std::get<std::int64_t>(record.layer), std::get<double>(record.alpha)});
  }
  return listed;
}

// Expects "ok x y width height": "ok 100 120 400 300" becomes Rect{100, 120, 400, 300}. Any other
// first word fails the test.
Rect frameFromAnswer(const std::string& answer) {
  std::istringstream words(answer);
  std::string ok;
  Rect frame;
  words >> ok >> frame.x >> frame.y >> frame.width >> frame.height;
  EXPECT_EQ(ok, "ok") << answer;
  return frame;
}

class X11Backend : public ::testing::Test {
 protected:
  X11Backend() : desktop(loop, std::getenv("DISPLAY"), 5.0) { desktop.start(); }
  // Ends one piece of main-loop work: the next query asks the server afresh.
  void nextTurn() {
    loop.restart();
    loop.poll();
  }
  asio::io_context loop;
  X11Mirror desktop;
  X11WindowSource windows{desktop};
  X11DisplaySource displays{desktop};
  X11WindowServer server{desktop};
};

TEST_F(X11Backend, ListsViewableWindowsFrontToBackWithRealOwnerFrameAndOpacity) {
  TestClient client;
  // The window claims pid 4242, but listedOf() filters by the client's real pid. Finding it there
  // shows that the claim was not believed.
  auto lying = client.map("a 100 120 400 300 pid=4242 opacity=0.5");
  auto upper = client.map("b 600 220 300 200");
  client.map("c 200 200 200 200");
  client.map("d 300 300 200 200");
  ASSERT_EQ(client.command("minimize c"), "ok");
  ASSERT_EQ(client.command("todesktop d 2"), "ok");

  nextTurn();
  std::vector<Listed> listed = listedOf(windows, client.pid());
  std::string wids;
  for (const Listed& l : listed) wids += std::to_string(l.wid) + " ";
  ASSERT_EQ(listed.size(), 2u) << "minimized and other-desktop windows are not listed: " << wids
                               << " a=" << lying;
  // b was mapped after a and so lies above it; the list runs from front to back.
  EXPECT_EQ(listed[0].wid, static_cast<std::int64_t>(upper));
  EXPECT_EQ(listed[1].wid, static_cast<std::int64_t>(lying));
  // The frame is compared with the client's own answer, not with the numbers given to map, so
  // placement by the window manager does not matter.
  EXPECT_EQ(listed[0].frame, frameFromAnswer(client.command("frame b")));
  EXPECT_EQ(listed[1].frame, frameFromAnswer(client.command("frame a")));
  EXPECT_NEAR(listed[1].alpha, 0.5, 1e-6);
  EXPECT_EQ(listed[0].alpha, 1.0);
  EXPECT_EQ(listed[0].layer, 0);
}

// The list hands one record over and over, refilled per window: nothing of the window
// before may stay in it.
TEST(X11WindowRecord, ARefilledRecordHoldsNothingOfTheWindowBefore) {
  // Pid, opacity and kind all differ from the defaults here, so each would show if it survived
  // into the second window's record.
  TopLevel owned;
  owned.client = 11;
  owned.facts.pid = 4242;
  owned.facts.alpha = 0.5;
  owned.facts.kind = WindowKind::dock;
  TopLevel ownerless;
  ownerless.client = 20;
  ownerless.x = 5;
  ownerless.y = 6;
  ownerless.width = 70;
  ownerless.height = 80;
  ownerless.border = 1;

  WindowInfoRecord record;
  fillRecord(record, owned);
  // Shows that the first filling did set the owner; without that, finding it missing below would
  // prove nothing.
  ASSERT_EQ(std::get<std::int64_t>(record.ownerPid), 4242);
  fillRecord(record, ownerless);
  EXPECT_TRUE(std::holds_alternative<InfoMissing>(record.ownerPid));
  EXPECT_EQ(std::get<std::int64_t>(record.number), 20);
  // The border counts on both sides: 70 + 2 * 1 = 72 and 80 + 2 * 1 = 82. The position stays,
  // because X places a window by its outer corner.
  EXPECT_EQ(std::get<InfoBounds>(record.bounds).rect, (Rect{5, 6, 72, 82}));
  EXPECT_EQ(std::get<std::int64_t>(record.layer), 0);
  EXPECT_EQ(std::get<double>(record.alpha), 1.0);
}

TEST_F(X11Backend, LayersSetDocksAboveWindowsAndNotificationsApartAndLeaveDesktopsOut) {
  TestClient client;
  struct Case {
    const char* arguments;
    std::optional<std::int64_t> layer;  // nothing: not listed
  } cases[] = {
      {"normal 10 400 200 100", 0},
      {"above 220 400 200 100 above", 3},
      {"panel 0 1050 1920 30 type=dock", 20},
      {"note 440 400 200 100 type=notification", 25},
      {"background 0 0 1920 1080 type=desktop", std::nullopt},
  };
  std::vector<std::pair<unsigned long, std::optional<std::int64_t>>> expected;
  // Window ids are known only once a window is mapped, so each is paired here with the layer its
  // case expects.
  for (const Case& c : cases) expected.emplace_back(client.map(c.arguments), c.layer);
  nextTurn();
  std::vector<Listed> listed = listedOf(windows, client.pid());
  for (const auto& [wid, layer] : expected) {
    const auto number = static_cast<std::int64_t>(wid);
    // Looks windows up by id, since the stacking order need not be the order in which they were
    // mapped.
    auto found = std::find_if(listed.begin(), listed.end(),
                              [&](const Listed& l) { return l.wid == number; });
    if (!layer) {
      EXPECT_EQ(found, listed.end()) << "window " << wid;
    } else {
      ASSERT_NE(found, listed.end()) << "window " << wid;
      EXPECT_EQ(found->layer, *layer) << "window " << wid;
    }
  }
}

TEST_F(X11Backend, DisplaysAreTheMonitorsWithThePrimaryFirstAndStableIds) {
  DisplayListResult count = displays.activeDisplayList({});
  ASSERT_EQ(count.error, 0);
  ASSERT_EQ(count.count, 2u);
  std::uint32_t ids[2] = {};
  ASSERT_EQ(displays.activeDisplayList(ids).count, 2u);
  EXPECT_EQ(displays.mainDisplayId(), ids[0]);
  EXPECT_EQ(displays.displayBounds(ids[0]), (Rect{0, 0, 1920, 1080}));
  EXPECT_EQ(displays.displayBounds(ids[1]), (Rect{1920, 0, 1920, 1080}));
  EXPECT_NE(displays.displayUUID(ids[0]), displays.displayUUID(ids[1]));
  for (const ScreenInfo& screen : displays.screens()) EXPECT_EQ(screen.safeAreaTop, 0.0);

  // A re-reading of the unchanged list, which takes names and EDIDs from the last one,
  // gives the same ids and texts.
  const auto uuids = std::pair(displays.displayUUID(ids[0]), displays.displayUUID(ids[1]));
  nextTurn();
  ASSERT_EQ(displays.activeDisplayList({}).count, 2u);
  std::uint32_t reread[2] = {};
  displays.activeDisplayList(reread);
  EXPECT_EQ(reread[0], ids[0]);
  EXPECT_EQ(reread[1], ids[1]);
  EXPECT_EQ(std::pair(displays.displayUUID(ids[0]), displays.displayUUID(ids[1])), uuids);

  // Another connection, as after a restart, derives the same ids and texts.
  asio::io_context otherLoop;
  X11Mirror other(otherLoop, std::getenv("DISPLAY"), 5.0);
  other.start();
  X11DisplaySource again(other);
  std::uint32_t otherIds[2] = {};
  again.activeDisplayList({});
  again.activeDisplayList(otherIds);
  EXPECT_EQ(otherIds[0], ids[0]);
  EXPECT_EQ(otherIds[1], ids[1]);
  EXPECT_EQ(again.displayUUID(ids[1]), displays.displayUUID(ids[1]));
  EXPECT_EQ(displays.displayBounds(12345), Rect{});
  EXPECT_FALSE(displays.displayUUID(12345));
}

TEST_F(X11Backend, MonitorChangesReachTheCallbackWithOrWithoutARandrEvent) {
  asio::io_context changeLoop;
  X11Mirror watched(changeLoop, std::getenv("DISPLAY"), 0.25);
  X11DisplaySource source(watched);
  int calls = 0;
  source.registerReconfigurationCallback([&calls] { ++calls; });
  watched.start();
  auto countAfter = [&](const std::string& command) {
    calls = 0;
    EXPECT_TRUE(tovrin::testing::run(command + " >/dev/null 2>&1")) << command;
    changeLoop.restart();
    changeLoop.run_for(std::chrono::milliseconds(800));
    return calls;
  };
  // Adding a virtual monitor raises no RandR event, only a ConfigureNotify of the root
  // (the re-check behind the events comes only once a minute).
  EXPECT_GE(countAfter("xrandr --setmonitor tovrin-extra 640/100x480/100+0+0 none"), 1);
  EXPECT_EQ(source.activeDisplayList({}).count, 3u);
  EXPECT_GE(countAfter("xrandr --delmonitor tovrin-extra"), 1);
  EXPECT_EQ(source.activeDisplayList({}).count, 2u);
  EXPECT_GE(countAfter("xrandr --output screen --noprimary"), 1) << "a RandR event";
  EXPECT_GE(countAfter("xrandr --output screen --primary"), 1) << "a RandR event";
  EXPECT_EQ(countAfter("true"), 0) << "nothing changed";
}

TEST_F(X11Backend, SpaceMapMarksTheMonitorAFullscreenWindowCoversAndDockIsThePanel) {
  auto functions = server.open();
  ASSERT_TRUE(functions);
  ASSERT_TRUE(functions->copyManagedDisplaySpaces && functions->getDockRectWithReason);
  EXPECT_FALSE(functions->isScreenWatcherPresent) << "no screen watcher: left unbound";
  displays.activeDisplayList({});
  std::uint32_t ids[2] = {};
  // The primary monitor comes first, and it is the left one, so ids[0] is left and ids[1] right.
  displays.activeDisplayList(ids);
  std::string left = *displays.displayUUID(ids[0]), right = *displays.displayUUID(ids[1]);

  // Starts a new turn on each call, so that polling sees fresh state. A failed query and a display
  // that is not in the list both give nothing.
  auto typeOf = [&](const std::string& uuid) -> std::optional<std::int64_t> {
    nextTurn();
    auto spaces = functions->copyManagedDisplaySpaces(functions->mainConnectionID());
    if (!spaces) return std::nullopt;
    for (const SpaceRecord& space : *spaces) {
      if (space.displayIdentifier == uuid) return space.currentSpaceType;
    }
    return std::nullopt;
  };
  Rect dock;
  std::int32_t reason = 0;
  // Any result other than zero means that there is no dock rectangle to report.
  EXPECT_NE(functions->getDockRectWithReason(1, &dock, &reason), 0) << "no panel yet";

  TestClient client;
  // x = 2000 lies on the second monitor, which spans 1920 to 3839, so going fullscreen has to mark
  // the right display.
  client.map("video 2000 100 640 480");
  // The panel spans the whole width of the left monitor, which must still not count as covered.
  client.map("panel 0 0 1920 28 type=dock strut=28");
  ASSERT_EQ(client.command("fullscreen video on"), "ok");
  // The window manager resizes the frame after setting the state; a query may come first.
  for (int i = 0; i < 100 && typeOf(right) != 4; ++i) usleep(20000);
  EXPECT_EQ(typeOf(right), 4);
  EXPECT_EQ(typeOf(left), 0);
  nextTurn();
  ASSERT_EQ(functions->getDockRectWithReason(1, &dock, &reason), 0);
  EXPECT_EQ(dock, frameFromAnswer(client.command("frame panel")));

  ASSERT_EQ(client.command("fullscreen video off"), "ok");
  EXPECT_EQ(typeOf(right), 0);
}

TEST_F(X11Backend, ApplicationsAreWindowOwnersNamedByWindowClass) {
  TestClient client;
  client.map("w 50 50 200 100 class=TovrinProbe");
  // With no folders to search, no desktop entry can name the application: the name has to come
  // from the window class, and the bundle id stays empty.
  X11Applications applications(desktop, DesktopEntries({}, ""));
  ASSERT_TRUE(windows.copyWindowInfo());
  auto app = applications.runningApplication(client.pid());
  ASSERT_TRUE(app);
  EXPECT_EQ(app->processIdentifier, client.pid());
  EXPECT_EQ(app->localizedName, "TovrinProbe");
  EXPECT_FALSE(app->bundleIdentifier);
  EXPECT_FALSE(applications.runningApplication(::getpid())) << "owns no window";
  ASSERT_EQ(client.command("activate w"), "ok");
  // The activation came from outside, so a new turn is needed before the desktop asks the server
  // again.
  nextTurn();
  auto front = applications.frontmostApplication();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->processIdentifier, client.pid());
  pid_t gone = client.pid();
  client.kill();
  // No turn has passed since the kill, so the answer must not rest on what was read earlier in
  // this turn.
  EXPECT_FALSE(applications.runningApplication(gone));
}

// The X server gives a gone client's range of ids to the next client that connects, so
// the first window of that client has the id of the gone client's first window.
TEST_F(X11Backend, AWindowIdTakenByANewClientBetweenTwoReadingsNamesTheNewOwner) {
  std::optional<DesktopState> state;
  // Keeps a copy of the latest update, from which the test reads what the desktop believes.
  desktop.onUpdate([&state](const DesktopState& update) { state = update; });
  // A second connection lets the test watch the server while the desktop under test reads nothing.
  auto x = Connection::open(std::getenv("DISPLAY"));
  ASSERT_TRUE(x);
  xcb_connection_t* c = x->get();
  const char* const names[] = {"_NET_CLIENT_LIST"};
  const xcb_atom_t clientList = internAtoms(c, names)[0];
  // Whether the window manager's client list on the root window names the window. The length is in
  // units of four bytes, so up to 4096 ids are read.
  auto listed = [&](xcb_window_t window) {
    auto ids =
        listProperty(c, xcb_get_property(c, 0, x->root(), clientList, XCB_ATOM_WINDOW, 0, 4096));
    return std::find(ids.begin(), ids.end(), window) != ids.end();
  };

  auto first = std::make_unique<TestClient>();
  const auto window = static_cast<xcb_window_t>(first->map("w 100 100 300 200 class=First"));
  ASSERT_EQ(first->command("activate w"), "ok");
  ASSERT_TRUE(windows.copyWindowInfo());
  const pid_t gone = first->pid();
  ASSERT_TRUE(state);
  ASSERT_TRUE(std::ranges::count(state->managedPids, gone)) << "the desktop knows its owner";

  // From here until the next reading the desktop reads nothing: the window goes, its id
  // comes back with another owner, and the window manager lists it again.
  first->kill();
  // A null reply means that the server no longer knows the window. Waits up to 500 times 10 ms,
  // about five seconds, since the server cleans up after the client some time after the kill.
  for (int i = 0; i < 500 && take(c, xcb_get_window_attributes(c, window),
                                  xcb_get_window_attributes_reply) != nullptr;
       ++i)
    usleep(10000);
  std::vector<std::unique_ptr<TestClient>> clients;  // those that took other free ranges
  TestClient* taker = nullptr;
  for (int i = 0; i < 32 && taker == nullptr; ++i) {
    // Clients that got another range stay alive and keep it occupied, so the next one has to take
    // a different range, until one gets the old id.
    clients.push_back(std::make_unique<TestClient>());
    if (clients.back()->map("w 150 150 300 200 class=Second") == window)
      taker = clients.back().get();
  }
  ASSERT_NE(taker, nullptr) << "no new client took the gone client's ids";
  ASSERT_EQ(taker->command("activate w"), "ok");
  // The desktop may read only after the window manager has listed the id again; an earlier reading
  // would merely see the window gone and miss the change of owner.
  for (int i = 0; i < 500 && !listed(window); ++i) usleep(10000);
  ASSERT_TRUE(listed(window));

  // Clears the old copy, so that the checks below cannot pass on an update from before the id
  // changed hands.
  state.reset();
  nextTurn();
  ASSERT_TRUE(windows.copyWindowInfo());
  ASSERT_TRUE(state);
  EXPECT_TRUE(std::ranges::count(state->managedPids, taker->pid()));
  EXPECT_FALSE(std::ranges::count(state->managedPids, gone)) << "the gone owner is still named";
  EXPECT_EQ(state->activePid, taker->pid());
  // The class has to be read anew along with the owner: "First" belonged to the client that is
  // gone.
  EXPECT_EQ(desktop.managedWindowClassesOf(taker->pid()).front(), "Second");
}

}  // namespace
}  // namespace tovrin::platform::x11
