// The GNOME backend's barrier against a scripted extension on a private session bus: a
// change the extension has seen but not yet sent must be in the mirror once
// synchronise() returns, whichever version of the extension answers, and with nothing
// pending no call goes through the Shell's main loop.

#include "helper/platform/gnome/shell_client.h"
#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <asio/io_context.hpp>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tovrin::platform::gnome {
namespace {

constexpr const char* stateSignature = "(a(tiddddubbbiissd)atattia(ibdddddddd))";

// The extension's bus side, served on a thread of its own. Like the real one, it keeps a
// change it has seen until its idle flush, which here comes only with a Ping; version 2
// says "Pending" the moment it sees the change.
class ScriptedExtension {
 public:
  explicit ScriptedExtension(unsigned version) : version_(version) {
    EXPECT_GE(sd_bus_open_user(&bus_), 0);
    static const sd_bus_vtable withVersion[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Subscribe", "", stateSignature, &ScriptedExtension::onSubscribe, 0),
        SD_BUS_METHOD("Ping", "", "", &ScriptedExtension::onPing, 0),
        SD_BUS_METHOD("GetVersion", "", "u", &ScriptedExtension::onGetVersion, 0),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable withoutVersion[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Subscribe", "", stateSignature, &ScriptedExtension::onSubscribe, 0),
        SD_BUS_METHOD("Ping", "", "", &ScriptedExtension::onPing, 0), SD_BUS_VTABLE_END};
    EXPECT_GE(sd_bus_add_object_vtable(bus_, nullptr, extensionObjectPath, extensionInterface,
                                       version >= 2 ? withVersion : withoutVersion, this),
              0);
    EXPECT_GE(sd_bus_request_name(bus_, extensionBusName, 0), 0);
    thread_ = std::thread([this] { serve(); });
  }

  ~ScriptedExtension() {
    stopping_ = true;
    wake();
    thread_.join();
    ::close(wakeUp_);
    sd_bus_flush_close_unref(bus_);
  }

  // A new window seen and not yet sent; back once what the extension says at once is
  // on the bus.
  void seeWindow(std::uint64_t id) {
    onBusThread([this, id] {
      held_.push_back(id);
      if (version_ >= 2) emit("Pending", nullptr);
      sd_bus_flush(bus_);
    });
  }

  int pings() const { return pings_.load(); }

  // The password state flips, as the extension says it.
  void sendFlags(bool secureInput) {
    onBusThread([this, secureInput] {
      sd_bus_emit_signal(bus_, extensionObjectPath, extensionInterface, "Flags", "bb",
                         static_cast<int>(secureInput), 0);
      sd_bus_flush(bus_);
    });
  }

  // A reading with `keys` key presses counted so far.
  void sendInput(std::uint32_t keys) {
    onBusThread([this, keys] {
      sd_bus_emit_signal(bus_, extensionObjectPath, extensionInterface, "Input", "uuuuuuddxxxxx",
                         keys, 0u, 0u, 0u, 0u, 0u, 0.0, 0.0, std::int64_t{0}, std::int64_t{0},
                         std::int64_t{0}, std::int64_t{0}, std::int64_t{0});
      sd_bus_flush(bus_);
    });
  }

  // A "Changed" whose body is not a change: variants nested `depth` deep.
  void sendNested(int depth) {
    onBusThread([this, depth] {
      sd_bus_message* signal = nullptr;
      sd_bus_message_new_signal(bus_, &signal, extensionObjectPath, extensionInterface, "Changed");
      // The innermost variant holds the number, each one around it a variant.
      for (int i = depth - 1; i >= 0; --i) {
        EXPECT_GE(sd_bus_message_open_container(signal, 'v', i == 0 ? "t" : "v"), 0);
      }
      sd_bus_message_append(signal, "t", std::uint64_t{9});
      for (int i = 0; i < depth; ++i) sd_bus_message_close_container(signal);
      EXPECT_GE(sd_bus_send(bus_, signal, nullptr), 0);
      sd_bus_message_unref(signal);
      sd_bus_flush(bus_);
    });
  }

 private:
  void serve() {
    while (!stopping_) {
      while (sd_bus_process(bus_, nullptr) > 0) {
      }
      runQueued();
      pollfd entries[2] = {{sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0},
                           {wakeUp_, POLLIN, 0}};
      ::poll(entries, 2, 100);
      if (entries[1].revents & POLLIN) {
        eventfd_t value;
        ::eventfd_read(wakeUp_, &value);
      }
    }
  }

  void onBusThread(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    queued_.push_back(std::move(work));
    const std::size_t ticket = ++asked_;
    wake();
    done_.wait(lock, [&] { return ran_ >= ticket; });
  }

  void runQueued() {
    std::unique_lock lock(mutex_);
    while (!queued_.empty()) {
      std::function<void()> work = std::move(queued_.front());
      queued_.erase(queued_.begin());
      lock.unlock();
      work();
      lock.lock();
      ++ran_;
    }
    done_.notify_all();
  }

  void wake() { ::eventfd_write(wakeUp_, 1); }

  void emit(const char* member, const std::vector<std::uint64_t>* windows) {
    sd_bus_message* signal = nullptr;
    sd_bus_message_new_signal(bus_, &signal, extensionObjectPath, extensionInterface, member);
    if (windows != nullptr) appendContents(signal, *windows);
    sd_bus_send(bus_, signal, nullptr);
    sd_bus_message_unref(signal);
  }

  // Window records, nothing closed, the stack, no focus, workspace 0, no monitors.
  static void appendContents(sd_bus_message* m, const std::vector<std::uint64_t>& windows) {
    sd_bus_message_open_container(m, 'a', "(tiddddubbbiissd)");
    for (std::uint64_t id : windows) {
      sd_bus_message_append(m, "(tiddddubbbiissd)", id, 4000, 0.0, 0.0, 300.0, 200.0, 0u, 0, 0, 0,
                            0, 0, "", "test", 1.0);
    }
    sd_bus_message_close_container(m);
    sd_bus_message_append(m, "at", 0);
    sd_bus_message_open_container(m, 'a', "t");
    for (std::uint64_t id : windows) sd_bus_message_append(m, "t", id);
    sd_bus_message_close_container(m);
    sd_bus_message_append(m, "ti", std::uint64_t{0}, 0);
    sd_bus_message_append(m, "a(ibdddddddd)", 0);
  }

  static int onSubscribe(sd_bus_message* call, void* data, sd_bus_error*) {
    auto* self = static_cast<ScriptedExtension*>(data);
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(call, &reply);
    sd_bus_message_open_container(reply, 'r', "a(tiddddubbbiissd)atattia(ibdddddddd)");
    appendContents(reply, self->sent_);
    sd_bus_message_close_container(reply);
    int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }

  // Sends what it holds, then answers.
  static int onPing(sd_bus_message* call, void* data, sd_bus_error*) {
    auto* self = static_cast<ScriptedExtension*>(data);
    ++self->pings_;
    if (!self->held_.empty()) {
      self->sent_.insert(self->sent_.end(), self->held_.begin(), self->held_.end());
      self->held_.clear();
      self->emit("Changed", &self->sent_);
    }
    return sd_bus_reply_method_return(call, "");
  }

  static int onGetVersion(sd_bus_message* call, void* data, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "u", static_cast<ScriptedExtension*>(data)->version_);
  }

  unsigned version_;
  sd_bus* bus_ = nullptr;
  std::thread thread_;
  int wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> stopping_{false};
  std::atomic<int> pings_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::function<void()>> queued_;
  std::size_t asked_ = 0, ran_ = 0;
  std::vector<std::uint64_t> sent_, held_;  // bus thread only
};

struct BarrierCase {
  const char* name;
  unsigned version;
  bool changeSeen;
  int mainLoopPings;
};

void PrintTo(const BarrierCase& c, std::ostream* out) {
  *out << c.name;
}

class ShellBarrier : public ::testing::TestWithParam<BarrierCase> {};

TEST_P(ShellBarrier, AChangeSeenBeforeTheBarrierIsInTheMirrorAfterIt) {
  const BarrierCase& c = GetParam();
  testing::ScratchHome home;
  testing::SessionBus bus(home);
  ScriptedExtension extension(c.version);
  asio::io_context mainLoop;
  ShellClient client(mainLoop, 5.0);
  ASSERT_TRUE(client.start());
  const int pingsAtStart = extension.pings();

  if (c.changeSeen) extension.seeWindow(7);
  ASSERT_TRUE(client.synchronise());

  EXPECT_EQ(client.state().find(7) != nullptr, c.changeSeen);
  EXPECT_EQ(extension.pings() - pingsAtStart, c.mainLoopPings);
}

INSTANTIATE_TEST_SUITE_P(Versions, ShellBarrier,
                         ::testing::Values(BarrierCase{"AnnouncingNothingPending", 2, false, 0},
                                           BarrierCase{"AnnouncingAChange", 2, true, 1},
                                           BarrierCase{"FirstVersionNothingPending", 1, false, 1},
                                           BarrierCase{"FirstVersionAChange", 1, true, 1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The bus bounds how deep a message nests; the client reads a change of one fixed
// shape, so any other is passed over whole and the next change still counts.
TEST(ShellClientChanges, AChangeOfAnotherShapeIsPassedOverAndTheNextOneCounts) {
  testing::ScratchHome home;
  testing::SessionBus bus(home);
  ScriptedExtension extension(2);
  asio::io_context mainLoop;
  ShellClient client(mainLoop, 5.0);
  ASSERT_TRUE(client.start());
  extension.seeWindow(5);
  ASSERT_TRUE(client.synchronise());
  mainLoop.poll();

  extension.sendNested(60);
  extension.seeWindow(7);
  ASSERT_TRUE(client.synchronise());
  EXPECT_NE(client.state().find(5), nullptr);
  EXPECT_NE(client.state().find(7), nullptr);
}

// Presses typed into a password field reach the helper in a reading that may come after
// the field lost the focus: the reading after a password spell still says it was one.
TEST(ShellClientInput, AReadingSaysAPasswordWasTypedSinceTheOneBefore) {
  testing::ScratchHome home;
  testing::SessionBus bus(home);
  ScriptedExtension extension(2);
  asio::io_context mainLoop;
  ShellClient client(mainLoop, 5.0);
  ASSERT_TRUE(client.start());
  EXPECT_FALSE(client.input().secureInput);

  extension.sendFlags(true);
  extension.sendInput(3);
  extension.sendFlags(false);
  ASSERT_TRUE(client.synchronise());
  const InputTotals during = client.input();
  EXPECT_EQ(during.keys, 3u);
  EXPECT_TRUE(during.secureInput);
  EXPECT_FALSE(client.input().secureInput);
}

}  // namespace
}  // namespace tovrin::platform::gnome
