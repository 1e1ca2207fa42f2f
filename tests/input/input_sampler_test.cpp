#include "helper/input/input_sampler.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tovrin::testing {
namespace {

using nlohmann::ordered_json;
namespace type = platform::eventType;

constexpr double inf = std::numeric_limits<double>::infinity();

// Scripted answers for the three callables, and the order they were invoked in.
struct Callables {
  bool secure = false;
  std::optional<Point> location = Point{12.5, 34.25};
  std::map<std::uint32_t, double> since;  // missing types answer 0
  std::vector<std::string> calls;

  std::optional<std::string> line(InputSampler& sampler, const InputReading& reading, double ts) {
    return sampler.line(
        reading, ts,
        [this] {
          calls.push_back("secure");
          return secure;
        },
        [this] {
          calls.push_back("location");
          return location;
        },
        [this](std::uint32_t eventType) {
          calls.push_back("since " + std::to_string(eventType));
          auto it = since.find(eventType);
          return it == since.end() ? 0.0 : it->second;
        });
  }
};

InputReading counts(std::uint32_t keys, std::uint32_t left = 0, std::uint32_t right = 0,
                    std::uint32_t other = 0, std::uint32_t scrolls = 0) {
  return {keys, left, right, other, scrolls};
}

InputReading withAltCmd(InputReading reading) {
  reading.alt = true;
  reading.cmd = true;
  return reading;
}

// A sampler whose baseline is `previous` at `previousTs`.
InputSampler primed(const InputReading& previous, double previousTs) {
  InputSampler sampler;
  Callables none;
  EXPECT_EQ(none.line(sampler, previous, previousTs), std::nullopt);
  return sampler;
}

TEST(InputSampler, WritesTheWorkedExampleExactly) {
  InputSampler sampler = primed({100, 10, 5, 2, 7}, 1767225600.25);
  Callables callables;
  callables.since = {{type::keyDown, 0.125}, {type::leftMouseDown, 0.0625}};
  auto line = callables.line(sampler, withAltCmd({103, 11, 5, 2, 9}), 1767225600.5);
  EXPECT_EQ(line, R"({"type":"input","kind":"activity","keys":3,"left":1,"right":0,"other":0,)"
                  R"("scrolls":2,"alt":true,"cmd":true,"shift":false,"ctrl":false,"x":12.5,)"
                  R"("y":34.25,"keysAt":1767225600.375,"clicksAt":1767225600.4375,)"
                  R"("ts":1767225600.5})");
  EXPECT_EQ(callables.calls,
            (std::vector<std::string>{"secure", "location", "since 10", "since 1"}));
}

TEST(InputSampler, FirstSampleAfterCreationOrResetIsABaselineThatInvokesNothing) {
  InputSampler sampler;
  Callables callables;
  EXPECT_EQ(callables.line(sampler, withAltCmd(counts(5, 5, 5, 5, 5)), 10.0), std::nullopt);
  EXPECT_EQ(sampler.lastTs, 10.0);
  EXPECT_TRUE(callables.line(sampler, counts(6), 11.0));

  sampler.reset();
  EXPECT_EQ(sampler.lastTs, 11.0);  // reset only forgets the reading
  callables.calls.clear();
  EXPECT_EQ(callables.line(sampler, counts(99, 99), 12.0), std::nullopt);
  EXPECT_TRUE(callables.calls.empty());
  // The new baseline counts from 99, not from 6.
  auto line = callables.line(sampler, counts(100, 99), 13.0);
  EXPECT_EQ(ordered_json::parse(*line)["keys"], 1);
}

TEST(InputSampler, IdenticalReadingsGiveNothingAndAskNothing) {
  InputReading reading = withAltCmd(counts(7, 8, 9, 10, 11));
  InputSampler sampler = primed(reading, 1.0);
  Callables callables;
  EXPECT_EQ(callables.line(sampler, reading, 2.0), std::nullopt);
  EXPECT_TRUE(callables.calls.empty());
}

TEST(InputSampler, AModifierChangeAloneGivesALineWithZeroCounts) {
  struct Case {
    const char* name;
    bool InputReading::*field;
  } cases[] = {{"alt", &InputReading::alt},
               {"cmd", &InputReading::cmd},
               {"shift", &InputReading::shift},
               {"ctrl", &InputReading::ctrl}};
  for (const Case& c : cases) {
    InputSampler sampler = primed(counts(3, 3, 3, 3, 3), 100.0);
    InputReading now = counts(3, 3, 3, 3, 3);
    now.*c.field = true;
    Callables callables;
    auto line = callables.line(sampler, now, 100.5);
    ASSERT_TRUE(line) << c.name;
    ordered_json json = ordered_json::parse(*line);
    EXPECT_EQ(json[c.name], true) << c.name;
    for (const char* key : {"keys", "left", "right", "other", "scrolls"}) {
      EXPECT_EQ(json[key], 0) << c.name << " " << key;
    }
    for (const char* key : {"x", "y", "keysAt", "clicksAt"}) {
      EXPECT_TRUE(json[key].is_null()) << c.name << " " << key;
    }
    EXPECT_TRUE(callables.calls.empty()) << c.name;
  }
}

TEST(InputSampler, KeysDuringSecureEntryAreDroppedForGood) {
  InputSampler sampler = primed(counts(10), 1.0);
  Callables callables;
  callables.secure = true;
  EXPECT_EQ(callables.line(sampler, counts(13), 2.0), std::nullopt);
  EXPECT_EQ(callables.calls, std::vector<std::string>{"secure"});

  // Not carried over once secure entry ends.
  callables.secure = false;
  callables.calls.clear();
  EXPECT_EQ(callables.line(sampler, counts(13), 3.0), std::nullopt);
  EXPECT_TRUE(callables.calls.empty());  // no key delta, so secure is not asked

  // Keys and a scroll while secure: the scroll is still counted.
  callables.secure = true;
  auto line = callables.line(sampler, counts(15, 0, 0, 0, 1), 4.0);
  ASSERT_TRUE(line);
  ordered_json json = ordered_json::parse(*line);
  EXPECT_EQ(json["keys"], 0);
  EXPECT_TRUE(json["keysAt"].is_null());
  EXPECT_EQ(json["scrolls"], 1);
}

TEST(InputSampler, ImplausibleCountersCreditNothingAndTheNextSampleCountsFromThem) {
  struct Case {
    const char* name;
    std::uint32_t from, to;
  } cases[] = {{"backwards", 1000, 10}, {"leap", 10, 10 + 16777217}};
  for (const Case& c : cases) {
    InputSampler sampler = primed(counts(c.from, c.from), 1.0);
    Callables callables;
    EXPECT_EQ(callables.line(sampler, counts(c.to, c.to), 2.0), std::nullopt) << c.name;
    auto line = callables.line(sampler, counts(c.to + 2, c.to), 3.0);
    ASSERT_TRUE(line) << c.name;
    EXPECT_EQ(ordered_json::parse(*line)["keys"], 2) << c.name;
  }
}

TEST(InputSampler, ReportsThePointerOnlyForAnOptionCommandLeftClick) {
  struct Case {
    const char* name;
    bool previousAltCmd, nowAltCmd;
    InputReading click;  // counters of the new reading, from a zero baseline
    std::optional<Point> location;
    bool asks;
    std::optional<Point> reported;
  } cases[] = {
      {"held now", false, true, counts(0, 1), Point{1, 2}, true, Point{1, 2}},
      {"released since", true, false, counts(0, 1), Point{1, 2}, true, Point{1, 2}},
      {"ordinary left", false, false, counts(0, 1), Point{1, 2}, false, std::nullopt},
      {"right with gesture", true, true, counts(0, 0, 1), Point{1, 2}, false, std::nullopt},
      {"no location", true, true, counts(0, 1), std::nullopt, true, std::nullopt},
      // Half a pointer is no pointer: x and y are null together.
      {"non-finite", true, true, counts(0, 1), Point{inf, 2}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    InputReading previous;
    if (c.previousAltCmd) previous = withAltCmd(previous);
    InputSampler sampler = primed(previous, 1.0);
    InputReading now = c.nowAltCmd ? withAltCmd(c.click) : c.click;
    Callables callables;
    callables.location = c.location;
    auto line = callables.line(sampler, now, 2.0);
    ASSERT_TRUE(line) << c.name;
    ordered_json json = ordered_json::parse(*line);
    bool asked = std::find(callables.calls.begin(), callables.calls.end(), "location") !=
                 callables.calls.end();
    EXPECT_EQ(asked, c.asks) << c.name;
    if (c.reported) {
      EXPECT_EQ(json["x"], c.reported->x) << c.name;
      EXPECT_EQ(json["y"], c.reported->y) << c.name;
    } else {
      EXPECT_TRUE(json["x"].is_null() && json["y"].is_null()) << c.name;
    }
  }
}

TEST(InputSampler, InvokesTheCallablesInTheirOrderEachOnlyWhenNeeded) {
  InputSampler sampler = primed(withAltCmd({}), 50.0);
  Callables callables;
  callables.since = {{type::keyDown, 0.25},
                     {type::leftMouseDown, 0.5},
                     {type::rightMouseDown, 0.375},
                     {type::otherMouseDown, 0.125}};
  auto line = callables.line(sampler, withAltCmd(counts(1, 1, 1, 1, 1)), 51.0);
  EXPECT_EQ(callables.calls, (std::vector<std::string>{"secure", "location", "since 10", "since 1",
                                                       "since 3", "since 25"}));
  ordered_json json = ordered_json::parse(*line);
  EXPECT_EQ(json["keysAt"], 50.75);
  EXPECT_EQ(json["clicksAt"], 50.875);  // the most recent of the three buttons

  // Scrolls alone contribute no time and ask nothing.
  callables.calls.clear();
  line = callables.line(sampler, withAltCmd(counts(1, 1, 1, 1, 4)), 52.0);
  EXPECT_TRUE(callables.calls.empty());
  EXPECT_TRUE(ordered_json::parse(*line)["clicksAt"].is_null());
}

TEST(InputSampler, ClicksAtReflectsTheMoreRecentOfLeftAndOther) {
  InputSampler sampler = primed({}, 1000.0);
  Callables callables;
  callables.since = {{type::leftMouseDown, 0.75}, {type::otherMouseDown, 0.25}};
  auto line = callables.line(sampler, counts(0, 1, 0, 1), 1001.0);
  EXPECT_EQ(callables.calls, (std::vector<std::string>{"since 1", "since 25"}));
  EXPECT_EQ(ordered_json::parse(*line)["clicksAt"], 1000.75);
}

TEST(InputSampler, EventTimesAreClampedIntoTheSamplingInterval) {
  const double before = 1767225600.0;
  const double ts = 1767225600.033;
  struct Case {
    const char* name;
    double previousTs;
    double since;
    std::optional<double> expected;
  } cases[] = {
      {"before the previous sample", before, 10.0, before},
      {"just now", before, 0.0, ts},
      {"negative zero", before, -0.0, ts},
      {"in the future", before, -1.0, std::nullopt},
      {"infinite", before, inf, std::nullopt},
      {"NaN", before, std::nan(""), std::nullopt},
      // The wall clock stepped back between the samples: never later than ts.
      {"clock stepped back", ts + 5.0, 0.5, ts},
  };
  for (const Case& c : cases) {
    InputSampler sampler = primed({}, c.previousTs);
    Callables callables;
    callables.since = {{type::keyDown, c.since}, {type::rightMouseDown, c.since}};
    auto line = callables.line(sampler, counts(2, 0, 1), ts);
    ASSERT_TRUE(line) << c.name;
    ordered_json json = ordered_json::parse(*line);
    EXPECT_EQ(json["keys"], 2) << c.name;  // the counts are reported whatever the times
    EXPECT_EQ(json["right"], 1) << c.name;
    for (const char* key : {"keysAt", "clicksAt"}) {
      if (c.expected) {
        EXPECT_EQ(json[key], *c.expected) << c.name << " " << key;
      } else {
        EXPECT_TRUE(json[key].is_null()) << c.name << " " << key;
      }
    }
  }
}

TEST(InputSampler, WritesEverySixteenKeysInOrder) {
  InputSampler sampler = primed({}, 1.0);
  Callables callables;
  auto line = callables.line(sampler, counts(0, 0, 0, 0, 16777216), 2.0);
  ordered_json json = ordered_json::parse(*line);
  std::vector<std::string> keys;
  for (const auto& item : json.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"type", "kind", "keys", "left", "right", "other",
                                            "scrolls", "alt", "cmd", "shift", "ctrl", "x", "y",
                                            "keysAt", "clicksAt", "ts"}));
  EXPECT_NE(line->find("\"scrolls\":16777216,"), std::string::npos);
}

}  // namespace
}  // namespace tovrin::testing
