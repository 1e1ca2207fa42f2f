// KWin reports the pointer's moves only while an input activity is held (counting on):
// with none held, moving the mouse must not wake the helper. A barrier (asking KWin
// whether our script is loaded) brings in every report KWin sent before it answered,
// so a move that was reported is in the mirror after it.

#include "helper/platform/backends/kwin/kwin_mirror.h"
#include "helper/platform/shared/linux/held_activity.h"
#include "tests/kwin/kwin_desktop.h"

#include <gtest/gtest.h>
#include <asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <optional>

namespace tovrin::testing {
namespace {

using platform::kwin::KwinMirror;

TEST(KwinPointerReports, MovesAreReportedOnlyWhileAnActivityIsHeld) {
  KwinDesktop& kwin = sharedKwin();
  ScopedEnvironment environment(kwin.helperEnvironment());
  asio::io_context loop;
  KwinMirror session(loop);
  session.start();
  ASSERT_TRUE(runUntil(loop, [&] { return session.synchronise(); }));
  platform::HeldActivity activity(loop, [&](bool held) { session.setPointerWanted(held); });
  auto pointer = session.pointer();

  std::optional<platform::ActivityToken> first, second;
  struct Step {
    const char* what;
    std::function<void()> change;
    Point moveTo;
    bool reported;
  };
  const Step steps[] = {
      {"no activity yet", [] {}, {310, 210}, false},
      {"one activity", [&] { first = activity.begin(0, "counting"); }, {320, 220}, true},
      {"a second one", [&] { second = activity.begin(0, "counting"); }, {330, 230}, true},
      {"one of two ended", [&] { activity.end(*first); }, {340, 240}, true},
      {"the same ended again", [&] { activity.end(*first); }, {350, 250}, true},
      {"all ended", [&] { activity.end(*second); }, {360, 260}, false},
      {"held once more", [&] { first = activity.begin(0, "counting"); }, {370, 270}, true},
      {"ended once more", [&] { activity.end(*first); }, {380, 280}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    loop.restart();
    loop.poll();  // the change reaches the session
    ASSERT_TRUE(kwin.movePointer(step.moveTo.x, step.moveTo.y));
    if (step.reported) {
      EXPECT_TRUE(runUntil(loop, [&] { return pointer->get() == step.moveTo; }));
    } else {
      ASSERT_TRUE(session.synchronise());
      loop.restart();
      loop.poll();
      EXPECT_NE(pointer->get(), step.moveTo) << "a move reported with no activity held";
    }
  }
}

}  // namespace
}  // namespace tovrin::testing
