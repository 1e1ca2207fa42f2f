#include "helper/windows/snapshot_line.h"

#include "tests/fakes/fake_applications.h"

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

constexpr double ts = 1767225600.25;

TEST(SnapshotLine, EmptyListWithoutIdOrDock) {
  FakeApplications platform;
  AppDirectory apps(platform);
  EXPECT_EQ(snapshotLine(std::nullopt, {}, std::nullopt, apps, ts),
            R"({"type":"snapshot","id":null,"ts":1767225600.25,"windows":[],"dock":null})");
}

TEST(SnapshotLine, WritesEveryWindowInListOrder) {
  FakeApplications platform;
  platform.add(100, "com.example.editor", "Editor");
  platform.add(200, std::nullopt, "Unbundled");
  platform.add(300, "odd\"id", "Odd");
  AppDirectory apps(platform);

  const std::vector<WindowEntry> windows{
      {.wid = 41, .pid = 100, .layer = 0, .frame = {-1440, 25, 1440, 875}},
      {.wid = 7, .pid = 200, .layer = 25, .frame = {100.5, -0.25, 30, 24}, .alpha = 0},
      {.wid = -2, .pid = 999, .layer = -1, .frame = {0, 0, 1, 1}, .onScreen = false, .alpha = 0.5},
      {.wid = 42, .pid = 300, .layer = 3, .frame = {1, 2, 3, 4}},
  };
  const Rect dock{0, 1007.5, 1512, 70};

  EXPECT_EQ(snapshotLine(7, windows, dock, apps, ts),
            R"({"type":"snapshot","id":7,"ts":1767225600.25,"windows":[)"
            R"({"wid":41,"pid":100,"bundleId":"com.example.editor","layer":0,)"
            R"("x":-1440,"y":25,"w":1440,"h":875,"onScreen":true,"alpha":1},)"
            R"({"wid":7,"pid":200,"bundleId":null,"layer":25,)"
            R"("x":100.5,"y":-0.25,"w":30,"h":24,"onScreen":true,"alpha":0},)"
            R"({"wid":-2,"pid":999,"bundleId":null,"layer":-1,)"
            R"("x":0,"y":0,"w":1,"h":1,"onScreen":false,"alpha":0.5},)"
            R"({"wid":42,"pid":300,"bundleId":"odd\"id","layer":3,)"
            R"("x":1,"y":2,"w":3,"h":4,"onScreen":true,"alpha":1}],)"
            R"("dock":{"x":0,"y":1007.5,"w":1512,"h":70}})");
}

TEST(SnapshotLine, AsksThePlatformOncePerOwner) {
  FakeApplications platform;
  platform.add(100, "com.example.editor", "Editor");
  AppDirectory apps(platform);
  std::vector<WindowEntry> windows;
  for (auto [wid, pid] : {std::pair{1, 100}, {2, 100}, {3, 5}, {4, 5}})
    windows.push_back({.wid = wid, .pid = pid, .frame = {}});

  const std::string line = snapshotLine(1, windows, std::nullopt, apps, ts);
  EXPECT_EQ(platform.lookups, 2);
  // Both windows of one process carry the same value.
  EXPECT_NE(line.find(R"("wid":1,"pid":100,"bundleId":"com.example.editor")"), std::string::npos);
  EXPECT_NE(line.find(R"("wid":2,"pid":100,"bundleId":"com.example.editor")"), std::string::npos);
  EXPECT_NE(line.find(R"("wid":4,"pid":5,"bundleId":null)"), std::string::npos);

  EXPECT_EQ(snapshotLine(1, windows, std::nullopt, apps, ts), line);
  EXPECT_EQ(platform.lookups, 2);
}

}  // namespace
}  // namespace tovrin::testing
