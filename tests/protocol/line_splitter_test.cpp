/*
 * Feeds a LineSplitter with reads cut at awkward places and checks which lines it hands on. Bytes
 * without a newline wait for later reads, and a line over 65536 bytes is replaced by a single
 * report. A Recorder gathers both callbacks in one list, so their relative order is checked too.
 */
#include "helper/protocol/line_splitter.h"

#include <gtest/gtest.h>

namespace tovrin {
namespace {

// What the splitter handed on, in order; "!" stands for an over-long-line report.
struct Recorder {
  std::vector<std::string> events;
  // The line is copied into a string, so the record does not depend on how long the view stays
  // valid. Both callbacks capture this, so a Recorder must stay where it was built.
  LineSplitter splitter{[this](std::string_view line) { events.emplace_back(line); },
                        [this] { events.emplace_back("!"); }};

  void feed(std::initializer_list<std::string_view> reads) {
    for (std::string_view bytes : reads) splitter.feed(bytes);
  }
};

using Events = std::vector<std::string>;

TEST(LineSplitter, LinesWholeSplitOrSeveralInOneRead) {
  Recorder r;
  // The c stays pending through an empty read and joins the next one to form cd.
  r.feed({"a\nb\n", "{\"type\":", "\"ping\",", "\"id\":1}\nc", "", "d\n"});
  EXPECT_EQ(r.events, (Events{"a", "b", "{\"type\":\"ping\",\"id\":1}", "cd"}));
}

TEST(LineSplitter, CarriageReturnsAndBlankLines) {
  Recorder r;
  // Just one carriage return before the newline is removed, even when the newline arrives in a
  // later read, so y keeps its second one. Lines of only spaces and tabs are dropped, but the
  // spaces around z stay.
  r.feed(
      {"x\r\n", "y\r\r\n", "\n", "   \t\n", "\r\n", " \t\r\n", "\r", "\n", " z \n", "w\r", "\n"});
  EXPECT_EQ(r.events, (Events{"x", "y\r", " z ", "w"}));
}

TEST(LineSplitter, TheLimitCountsBytesBeforeTheNewline) {
  const std::string longest(65536, 'a');
  const std::string tooLong(65537, 'a');
  struct Case {
    std::vector<std::string> reads;
    Events expected;
  };
  std::vector<Case> cases = {
      {{longest + "\n"}, {longest}},
      {{tooLong + "\n", "next\n"}, {"!", "next"}},
      // A trailing carriage return counts: 65536 bytes with it are still accepted.
      {{std::string(65535, 'a') + "\r\n"}, {std::string(65535, 'a')}},
      {{longest + "\r\n", "next\n"}, {"!", "next"}},
      // Built from pending bytes, in 16384-byte reads.
      {{longest.substr(0, 16384), longest.substr(16384), "\n"}, {longest}},
      {{tooLong.substr(0, 65536), "a", "\nnext\n"}, {"!", "next"}},
      {{tooLong.substr(0, 16384), tooLong.substr(16384) + "\n"}, {"!"}},
  };
  for (const auto& c : cases) {
    Recorder r;
    for (const auto& read : c.reads) r.splitter.feed(read);
    EXPECT_EQ(r.events.size(), c.expected.size());
    EXPECT_EQ(r.events, c.expected);
  }
}

TEST(LineSplitter, AnOverLongLineInManyReadsIsReportedOnceAtOnce) {
  Recorder r;
  r.feed({"{\"type\":\"ping\",\"id\":1}\n"});
  const std::string block(16384, 'x');
  // 4 * 16384 = 65536 bytes, exactly the limit, so nothing is reported yet.
  for (int i = 0; i < 4; ++i) r.splitter.feed(block);
  EXPECT_EQ(r.events, (Events{"{\"type\":\"ping\",\"id\":1}"}));
  r.splitter.feed("x");  // 65537 bytes now: reported before the newline arrives
  EXPECT_EQ(r.events, (Events{"{\"type\":\"ping\",\"id\":1}", "!"}));
  // These blocks and the tail belong to the line already reported. They are discarded without a
  // second report, and normal reading resumes after the newline.
  for (int i = 0; i < 10; ++i) r.splitter.feed(block);
  r.feed({"tail\nok\n"});
  EXPECT_EQ(r.events, (Events{"{\"type\":\"ping\",\"id\":1}", "!", "ok"}));
}

TEST(LineSplitter, AnUnfinishedLineIsNeverHandedOn) {
  Recorder r;
  // The second command is complete JSON, but without its newline it stays pending.
  r.feed({"done\n", "{\"type\":\"ping\",\"id\":2}"});
  EXPECT_EQ(r.events, (Events{"done"}));
}

}  // namespace
}  // namespace tovrin
