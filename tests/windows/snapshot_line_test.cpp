#include "helper/windows/snapshot_line.h"

#include "helper/protocol/json_text.h"
#include "tests/fakes/fake_applications.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

namespace tovrin::testing {
namespace {

// A quarter is exact in binary, so the time prints without rounding digits.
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

  // In pieces, as pushed snapshots go out, the same line.
  std::string head, tail;
  writeSnapshotHead(head, 7, ts);
  writeSnapshotTail(tail, dock);
  EXPECT_EQ(head + snapshotWindowsJSON(windows, apps) + tail,
            snapshotLine(7, windows, dock, apps, ts));
}

TEST(SnapshotLine, AsksThePlatformOncePerOwner) {
  FakeApplications platform;
  platform.add(100, "com.example.editor", "Editor");
  // An owner without a bundle id must be remembered too, or its second window would cause another
  // lookup.
  platform.add(5, std::nullopt, "Tool");
  AppDirectory apps(platform);
  std::vector<WindowEntry> windows;
  // Only the first element names its type; the others take it from there.
  for (auto [wid, pid] : {std::pair{1, 100}, {2, 100}, {3, 5}, {4, 5}})
    windows.push_back({.wid = wid, .pid = pid, .frame = {}});

  const std::string line = snapshotLine(1, windows, std::nullopt, apps, ts);
  EXPECT_EQ(platform.lookups, 2);
  // Both windows of one process carry the same value.
  EXPECT_NE(line.find(R"("wid":1,"pid":100,"bundleId":"com.example.editor")"), std::string::npos);
  EXPECT_NE(line.find(R"("wid":2,"pid":100,"bundleId":"com.example.editor")"), std::string::npos);
  EXPECT_NE(line.find(R"("wid":4,"pid":5,"bundleId":null)"), std::string::npos);

  // The same directory serves the second line, so the text is equal and the count stays at 2 for
  // the two owners.
  EXPECT_EQ(snapshotLine(1, windows, std::nullopt, apps, ts), line);
  EXPECT_EQ(platform.lookups, 2);
}

// Every value must come out as appendJSONNumber writes it, whatever path writes it.
TEST(SnapshotLine, WritesNumbersAsAppendJSONNumberDoes) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // The values sit on both sides of each change in digit count, such as 9 and 10 or 99999 and
  // 100000, and around 9e15. Negative zero, infinities and NaN are here as well. The expected text
  // comes from appendJSONNumber, so the test demands equal output without fixing how those are
  // spelled.
  const double values[] = {0,    -0.0,   0.5,     -0.25,  9,     10,    99,
                           100,  999,    1000,    9999,   10000, 99999, 100000,
                           -9,   -99999, -100000, -1440,  100.5, 1e-7,  8999999999999999,
                           9e15, -9e15,  1e300,   -1e300, inf,   -inf,  std::nan("")};
  const std::int64_t integers[] = {0,
                                   1,
                                   -1,
                                   99999,
                                   100000,
                                   -99999,
                                   -100000,
                                   12345,
                                   678901,
                                   -4242,
                                   std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min()};
  FakeApplications platform;
  AppDirectory apps(platform);

  for (double v : values) {
    // Negating y puts both signs of each value through the writer in one line.
    const WindowEntry w{.wid = 1, .pid = 2, .layer = 3, .frame = {v, -v, v, v}, .alpha = v};
    std::string expected = R"({"wid":1,"pid":2,"bundleId":null,"layer":3,"x":)";
    appendJSONNumber(v, expected);
    expected += ",\"y\":";
    appendJSONNumber(-v, expected);
    expected += ",\"w\":";
    appendJSONNumber(v, expected);
    expected += ",\"h\":";
    appendJSONNumber(v, expected);
    expected += ",\"onScreen\":true,\"alpha\":";
    appendJSONNumber(v, expected);
    expected += '}';
    const std::string line = snapshotLine(1, {w}, std::nullopt, apps, 0);
    // With one window in the array, the brackets pin both ends of the object, so a stray digit or
    // field cannot slip past the search.
    EXPECT_NE(line.find("[" + expected + "]"), std::string::npos) << v << ": " << line;
  }
  for (std::int64_t i : integers) {
    // The pid keeps only the low 32 bits: the largest 64-bit value becomes -1 and the smallest
    // becomes 0. The expected text uses the same cast.
    const WindowEntry w{.wid = i, .pid = static_cast<std::int32_t>(i), .layer = i, .frame = {}};
    std::string expected = "{\"wid\":";
    appendJSONInteger(i, expected);
    expected += ",\"pid\":";
    appendJSONInteger(static_cast<std::int32_t>(i), expected);
    expected += ",\"bundleId\":null,\"layer\":";
    appendJSONInteger(i, expected);
    expected += ",";
    const std::string line = snapshotLine(1, {w}, std::nullopt, apps, 0);
    // The expected text stops after the layer, and its closing comma keeps a longer number from
    // matching.
    EXPECT_NE(line.find("[" + expected), std::string::npos) << i << ": " << line;
  }
}

// Past five digits: whole frames up to 2^31 and integers up to 2^32 in magnitude are
// written inline too, window numbers of X11 size among them.
TEST(SnapshotLine, WritesLargeNumbersAsAppendJSONNumberDoes) {
  // The list steps over 2^31 and 2^32, with 2147483647 beside 2147483648 and 4294967295 beside
  // 4294967296, and puts fractions near the same sizes.
  const double values[] = {
      123456,      999999,     1000000,    1000001,    9999999,     10000000,      12345678,
      -999999,     -1000000,   2147483646, 2147483647, -2147483647, -2147483648,   2147483648,
      -2147483649, 4294967295, 4294967296, 1e10,       123456.5,    -2147483647.5, 2147483647.5};
  FakeApplications platform;
  AppDirectory apps(platform);
  for (double v : values) {
    // The cast cuts toward zero, 123456.5 to 123456. It is defined only for values that fit in 64
    // bits, so infinities, NaN or 1e300 must not be added to this list.
    const auto i = static_cast<std::int64_t>(v);
    const WindowEntry w{.wid = i, .pid = 2, .layer = -i, .frame = {v, -v, v, v}, .alpha = v};
    std::string expected = "{\"wid\":";
    appendJSONInteger(i, expected);
    expected += R"(,"pid":2,"bundleId":null,"layer":)";
    appendJSONInteger(-i, expected);
    for (const auto& [key, value] :
         {std::pair{",\"x\":", v}, {",\"y\":", -v}, {",\"w\":", v}, {",\"h\":", v}}) {
      expected += key;
      appendJSONNumber(value, expected);
    }
    expected += ",\"onScreen\":true,\"alpha\":";
    appendJSONNumber(v, expected);
    expected += '}';
    const std::string line = snapshotLine(1, {w}, std::nullopt, apps, 0);
    EXPECT_NE(line.find("[" + expected + "]"), std::string::npos) << v << ": " << line;
  }
}

// The owners' pid and bundle id are written once per line and copied into their windows;
// a line with more owners, or longer ids, than that keeps stays the same text.
TEST(SnapshotLine, ManyOwnersAndLongBundleIdsComeOutWhole) {
  FakeApplications platform;
  std::map<std::int32_t, std::optional<std::string>> ids;
  for (std::int32_t owner = 0; owner < 200; ++owner) {
    // Owners divisible by 3 get negative pids: owner 3 becomes -23757 and owner 4 becomes 418916.
    // The largest, 199 * 104729 = 20841071, still fits in 32 bits.
    const std::int32_t pid = owner % 3 == 0 ? -owner * 7919 : owner * 104729;
    // Lengths from 0 to 290: past the 64 bytes copied at once and past what is kept.
    if (owner % 5 != 0) ids[pid] = "id." + std::string(owner * 29 % 291, 'a' + owner % 26) + "\"";
    // For each fifth owner this lookup inserts an empty optional, which is how its pid gets into
    // the map and so into the windows below.
    platform.add(pid, ids[pid], "App");
  }
  platform.add(123456789, std::nullopt, "No id");
  ids[123456789] = std::nullopt;
  ids[55] = std::nullopt;  // no application at all
  AppDirectory apps(platform);

  std::vector<WindowEntry> windows;
  int wid = 0;
  // The map holds 202 pids, so the three rounds give 606 windows. Two windows of one owner are 202
  // places apart, so remembering only the previous owner would not be enough.
  for (int round = 0; round < 3; ++round) {
    for (const auto& [pid, id] : ids) windows.push_back({.wid = wid++, .pid = pid, .frame = {}});
  }
  std::string expected = R"({"type":"snapshot","id":null,"ts":0,"windows":[)";
  for (const WindowEntry& w : windows) {
    // Window numbers count up from 0 in list order, so 0 marks the first object, the one without a
    // comma.
    if (w.wid != 0) expected += ',';
    expected += "{\"wid\":" + std::to_string(w.wid) + ",\"pid\":" + std::to_string(w.pid) +
                ",\"bundleId\":";
    appendJSONString(ids[w.pid], expected);
    expected += R"(,"layer":0,"x":0,"y":0,"w":0,"h":0,"onScreen":true,"alpha":1})";
  }
  expected += R"(],"dock":null})";
  EXPECT_EQ(snapshotLine(std::nullopt, windows, std::nullopt, apps, 0), expected);
}

TEST(SnapshotLine, LongLinesAndLongBundleIdsStayWhole) {
  FakeApplications platform;
  const std::string longId(5000, 'b');  // larger than any staging buffer
  platform.add(1, longId, "Long");
  platform.add(2, "com.example.short", "Short");
  AppDirectory apps(platform);

  std::vector<WindowEntry> windows;
  for (int i = 0; i < 300; ++i) {
    // Even windows belong to pid 1 with the long id and odd ones to pid 2, so long and short ids
    // alternate. The 150 long ids alone come to 750000 bytes.
    windows.push_back({.wid = i, .pid = 1 + i % 2, .frame = {i + 0.5, 1, 2, 3}});
  }
  const std::string line = snapshotLine(std::nullopt, windows, std::nullopt, apps, 0);

  std::string expected = R"({"type":"snapshot","id":null,"ts":0,"windows":[)";
  for (int i = 0; i < 300; ++i) {
    if (i != 0) expected += ',';
    // x is i + 0.5, so the whole part is printed as an integer and ".5" added: window 7 gets 7.5.
    expected += "{\"wid\":" + std::to_string(i) + ",\"pid\":" + std::to_string(1 + i % 2) +
                ",\"bundleId\":\"" + (i % 2 == 0 ? longId : "com.example.short") +
                "\",\"layer\":0,\"x\":" + std::to_string(i) +
                ".5,\"y\":1,\"w\":2,\"h\":3,\"onScreen\":true,\"alpha\":1}";
  }
  expected += R"(],"dock":null})";
  EXPECT_EQ(line, expected);
}

}  // namespace
}  // namespace tovrin::testing
