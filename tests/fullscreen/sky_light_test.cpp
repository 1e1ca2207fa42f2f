/*
 * Tests two pieces that supply the fullscreen code with window-server readings. SkyLight is driven
 * through a fake server whose library, functions and answers can be taken away one at a time; what
 * is missing or malformed must end as no value or false, without spoiling the other queries.
 * DockFrameCache is tested apart from it, with the time and the read function passed in, so no
 * clock or server is needed.
 */
#include "helper/fullscreen/sky_light.h"
#include "helper/fullscreen/dock_frame_cache.h"
#include "tests/fakes/fake_window_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace tovrin::testing {
namespace {

using platform::SpaceRecord;

TEST(SkyLight, MissingLibraryAnswersNothingAndIsOpenedOnce) {
  FakeWindowServer server;
  server.present = false;
  SkyLight skyLight(server);
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(skyLight.currentSpaceTypes());
    EXPECT_FALSE(skyLight.screenCaptured());
    EXPECT_FALSE(skyLight.dockRect());
  }
  // Nine queries were made, yet there was one opening: a failed attempt is remembered and not
  // repeated.
  EXPECT_EQ(server.opens, 1);
}

TEST(SkyLight, ConcurrentFirstUseOpensOnce) {
  FakeWindowServer server;
  server.screenWatched = true;
  server.hasDockRect = false;  // the threads race only for the opening, not the fake's counters
  SkyLight skyLight(server);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { (void)skyLight.dockRect(); });
  // All threads are joined before opens is read, so the count is final and the read does not race
  // with them.
  for (auto& t : threads) t.join();
  EXPECT_EQ(server.opens, 1);
  EXPECT_TRUE(skyLight.screenCaptured());
}

TEST(SkyLight, MissingSymbolsDegradeEachQueryOnItsOwn) {
  FakeWindowServer noConnection;
  noConnection.hasConnection = false;
  noConnection.screenWatched = true;
  SkyLight a(noConnection);
  EXPECT_FALSE(a.currentSpaceTypes());
  EXPECT_FALSE(a.dockRect());
  EXPECT_TRUE(a.screenCaptured());  // needs no connection
  // A sum of zero shows that the space and dock functions were not even called without a
  // connection, not merely that their answers were dropped.
  EXPECT_EQ(noConnection.spaceCalls + noConnection.dockCalls, 0);

  FakeWindowServer noWatcher;
  noWatcher.hasScreenWatcher = false;
  noWatcher.hasSpaces = false;
  SkyLight b(noWatcher);
  EXPECT_FALSE(b.screenCaptured());
  EXPECT_FALSE(b.currentSpaceTypes());
  EXPECT_TRUE(b.dockRect());
}

// No list gives no value, while a list without records gives an empty SpaceTypes, so a caller can
// tell "unknown" from "nothing listed".
TEST(SkyLight, SpaceListNullAndEmptyAreDifferentAnswers) {
  FakeWindowServer server;
  SkyLight skyLight(server);
  server.spaces = std::nullopt;
  EXPECT_FALSE(skyLight.currentSpaceTypes());
  server.spaces = std::vector<SpaceRecord>{};
  ASSERT_TRUE(skyLight.currentSpaceTypes());
  EXPECT_TRUE(skyLight.currentSpaceTypes()->empty());
  EXPECT_EQ(server.lastConnectionSeen, server.connection);
}

TEST(SkyLight, MalformedSpaceRecordsAreLeftOutAndLaterOnesWin) {
  FakeWindowServer server;
  SpaceRecord notDictionary = FakeWindowServer::space("A", 4);
  notDictionary.isDictionary = false;
  SpaceRecord noIdentifier = FakeWindowServer::space("", 4);
  noIdentifier.displayIdentifier.reset();
  SpaceRecord noCurrentSpace = FakeWindowServer::space("C", 4);
  noCurrentSpace.hasCurrentSpace = false;
  SpaceRecord typeNotInteger = FakeWindowServer::space("D", 4);
  typeNotInteger.currentSpaceType.reset();
  // Each broken record lacks one thing, so each is dropped for its own reason and the records
  // after it are still read. "Main" stays with 0, and "E", listed twice, ends with the later 4.
  server.spaces = std::vector<SpaceRecord>{notDictionary,
                                           noIdentifier,
                                           FakeWindowServer::space("Main", 0),
                                           noCurrentSpace,
                                           typeNotInteger,
                                           FakeWindowServer::space("E", 0),
                                           FakeWindowServer::space("E", 4)};
  SkyLight skyLight(server);
  std::optional<SpaceTypes> types = skyLight.currentSpaceTypes();
  ASSERT_TRUE(types);
  EXPECT_EQ(*types, (SpaceTypes{{"Main", 0}, {"E", 4}}));
}

TEST(SkyLight, ReusedBufferHoldsOnlyTheLatestReading) {
  FakeWindowServer server;
  SkyLight skyLight(server);
  SpaceTypesBuffer buffer;
  server.spaces =
      std::vector<SpaceRecord>{FakeWindowServer::space("A", 4), FakeWindowServer::space("B", 0)};
  ASSERT_TRUE(skyLight.currentSpaceTypes(buffer));
  // The first reading left A at 4 and B at 0. Now A must vanish, B must become 4, and the second
  // "Main" must replace the 0 of the first.
  server.spaces =
      std::vector<SpaceRecord>{FakeWindowServer::space("B", 4), FakeWindowServer::space("Main", 0),
                               FakeWindowServer::space("Main", 4)};
  ASSERT_TRUE(skyLight.currentSpaceTypes(buffer));
  EXPECT_EQ(buffer.types, (SpaceTypes{{"B", 4}, {"Main", 4}}));
  // A failed reading has to empty the buffer too, or the types of the reading before would pass
  // for current ones.
  server.spaces.reset();
  EXPECT_FALSE(skyLight.currentSpaceTypes(buffer));
  EXPECT_TRUE(buffer.types.empty());
}

TEST(SkyLight, DockRectNeedsSuccessAndAFinitePositiveSize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::int32_t status;
    Rect rect;
    bool expected;
  };
  // Status 0 is success. Each row expected to fail breaks one condition of an otherwise usable
  // rectangle, so a failing row points to the condition concerned.
  const Case cases[] = {
      {"usual", 0, {0, 912, 1512, 70}, true},
      {"negative width counts by size", 0, {1512, 912, -1512, 70}, true},
      {"failed status", 1, {0, 912, 1512, 70}, false},
      {"zero width", 0, {0, 912, 0, 70}, false},
      {"zero height", 0, {0, 912, 1512, 0}, false},
      {"NaN origin", 0, {nan, 912, 1512, 70}, false},
      {"infinite height", 0, {0, 912, 1512, inf}, false},
  };
  for (const Case& c : cases) {
    FakeWindowServer server;
    server.dockStatus = c.status;
    server.dock = c.rect;
    SkyLight skyLight(server);
    std::optional<Rect> rect = skyLight.dockRect();
    EXPECT_EQ(rect.has_value(), c.expected) << c.name;
    // The expectation above does not stop the test when it fails, so an absent rectangle must not
    // be dereferenced here.
    if (rect && c.expected) {
      EXPECT_EQ(*rect, c.rect) << c.name;
    }
  }
}

TEST(DockFrameCache, ReadsAtMostOncePerMaxAge) {
  DockFrameCache cache;
  int reads = 0;
  std::optional<Rect> answer = Rect{0, 900, 800, 60};
  // Captures by reference, so a change to answer shows up only when the cache really calls this
  // again.
  auto read = [&] {
    ++reads;
    return answer;
  };
  EXPECT_EQ(cache.current(1000.0, read), answer);
  EXPECT_EQ(reads, 1);
  answer.reset();
  EXPECT_EQ(cache.current(1000.1, read), (Rect{0, 900, 800, 60}));  // still the first reading
  EXPECT_EQ(reads, 1);
  // An age of 1000.25 - 1000.0 is already too old, so the limit itself is excluded. Both times are
  // exact in binary, so rounding cannot tip the comparison.
  EXPECT_EQ(cache.current(1000.25, read), std::nullopt);  // exactly 0.25 s: read again
  EXPECT_EQ(reads, 2);
  answer = Rect{1, 2, 3, 4};
  // The age now counts from the second reading: 1000.3 - 1000.25 is about 0.05 s, well under the
  // limit. Without caching the absence, a missing dock would be asked for on every call.
  EXPECT_EQ(cache.current(1000.3, read), std::nullopt);  // an absent reading is cached too
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace tovrin::testing
