// The GNOME backend's barrier against a scripted extension on a private session bus: a
// change the extension has seen but not yet sent must be in the mirror once
// synchronise() returns, whichever version of the extension answers (from version 4 over
// its private socket, before that on the session bus), and with nothing pending no call
// goes through the Shell's main loop.

#include "helper/platform/backends/gnome/gnome_mirror.h"
#include "tests/icon/support/scratch_home.h"
#include "tests/icon/support/session_bus.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <systemd/sd-id128.h>
#include <asio/io_context.hpp>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace tovrin::platform::gnome {
namespace {

// What Subscribe returns, as one struct; appendContents() must write its fields in this very order
// and with these types.
constexpr const char* stateSignature = "(a(tiddddubbbiissd)atattia(ibdddddddd))";

// The extension's bus side, served on a thread of its own. Like the real one, it keeps a
// change it has seen until its idle flush, which here comes only with a Ping; version 2
// says "Pending" the moment it sees the change; version 4 says on the session bus where
// its socket is and serves the rest to the one connection it takes there.
class ScriptedExtension {
 public:
  explicit ScriptedExtension(unsigned version) : version_(version) {
    EXPECT_GE(sd_bus_open_user(&session_), 0);
    if (version >= 4) {
      listen();
    } else {
      bus_ = session_;
      serveInterface();
    }
    EXPECT_GE(sd_bus_request_name(session_, extensionBusName, 0), 0);
    thread_ = std::thread([this] { serve(); });
  }

  ~ScriptedExtension() {
    stopping_ = true;
    wake();
    thread_.join();
    ::close(wakeUp_);
    if (listener_ >= 0) ::close(listener_);
    if (bus_ != nullptr && bus_ != session_) sd_bus_flush_close_unref(bus_);
    sd_bus_flush_close_unref(session_);
  }

  // A new window seen and not yet sent; back once what the extension says at once is
  // on the bus.
  void seeWindow(std::uint64_t id) {
    // held_ and the bus belong to the bus thread, so the work is handed over to it.
    onBusThread([this, id] {
      held_.push_back(id);
      if (version_ >= 2) emit("Pending", nullptr);
      // Without the flush, "Pending" could still sit in the send queue when the test goes on to
      // synchronise().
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
  void serveInterface() {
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
                                       version_ >= 2 ? withVersion : withoutVersion, this),
              0);
  }

  // A socket in the folder the helper looks in, named on the session bus.
  void listen() {
    const std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/tovrin-shell";
    ::mkdir(folder.c_str(), 0700);
    const std::string path = folder + "/shell-test";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    static const sd_bus_vtable finder[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("GetPrivateSocket", "", "s", &ScriptedExtension::onGetPrivateSocket, 0),
        SD_BUS_VTABLE_END};
    EXPECT_GE(sd_bus_add_object_vtable(session_, nullptr, extensionObjectPath, extensionInterface,
                                       finder, this),
              0);
  }

  // The helper's connection: a D-Bus server of one peer.
  void accept() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    if (bus_ != nullptr) {
      ::close(fd);
      return;
    }
    sd_id128_t id;
    EXPECT_GE(sd_id128_randomize(&id), 0);
    EXPECT_GE(sd_bus_new(&bus_), 0);
    EXPECT_GE(sd_bus_set_fd(bus_, fd, fd), 0);
    EXPECT_GE(sd_bus_set_server(bus_, 1, id), 0);
    EXPECT_GE(sd_bus_start(bus_), 0);
    serveInterface();
  }

  void serve() {
    while (!stopping_) {
      while (sd_bus_process(session_, nullptr) > 0) {
      }
      const bool peer = bus_ != nullptr && bus_ != session_;
      while (peer && sd_bus_process(bus_, nullptr) > 0) {
      }
      runQueued();
      pollfd entries[4] = {
          {sd_bus_get_fd(session_), static_cast<short>(sd_bus_get_events(session_)), 0},
          {wakeUp_, POLLIN, 0},
          {listener_, POLLIN, 0},
          {-1, 0, 0}};
      if (peer) entries[3] = {sd_bus_get_fd(bus_), static_cast<short>(sd_bus_get_events(bus_)), 0};
      ::poll(entries, 4, 100);
      if (entries[1].revents & POLLIN) {
        eventfd_t value;
        ::eventfd_read(wakeUp_, &value);
      }
      if (entries[2].revents & POLLIN) accept();
    }
  }

  static int onGetPrivateSocket(sd_bus_message* call, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "s", "shell-test");
  }

  void onBusThread(std::function<void()> work) {
    std::unique_lock lock(mutex_);
    queued_.push_back(std::move(work));
    // The ticket is the number of jobs asked for so far: the third caller gets 3 and waits until
    // ran_ has reached 3. Waiting releases the mutex, which runQueued() needs.
    const std::size_t ticket = ++asked_;
    wake();
    done_.wait(lock, [&] { return ran_ >= ticket; });
  }

  void runQueued() {
    std::unique_lock lock(mutex_);
    while (!queued_.empty()) {
      std::function<void()> work = std::move(queued_.front());
      queued_.erase(queued_.begin());
      // The job runs without the mutex, so others can queue more work meanwhile; ran_ goes up only
      // once the job is done.
      lock.unlock();
      work();
      lock.lock();
      ++ran_;
    }
    done_.notify_all();
  }

  void wake() { ::eventfd_write(wakeUp_, 1); }

  // With `windows` null the signal goes out without a body, as "Pending" does.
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
    // For an array the number after the signature is its element count, so 0 writes an empty one.
    sd_bus_message_append(m, "at", 0);
    sd_bus_message_open_container(m, 'a', "t");
    for (std::uint64_t id : windows) sd_bus_message_append(m, "t", id);
    sd_bus_message_close_container(m);
    // The cast matters: a "t" is read as 64 bits from the variable arguments, and a plain 0 would
    // pass only an int.
    sd_bus_message_append(m, "ti", std::uint64_t{0}, 0);
    sd_bus_message_append(m, "a(ibdddddddd)", 0);
  }

  static int onSubscribe(sd_bus_message* call, void* data, sd_bus_error*) {
    auto* self = static_cast<ScriptedExtension*>(data);
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(call, &reply);
    // Opened with the signature's inner part, without the outer parentheses, because 'r' already
    // stands for the struct.
    sd_bus_message_open_container(reply, 'r', "a(tiddddubbbiissd)atattia(ibdddddddd)");
    appendContents(reply, self->sent_);
    sd_bus_message_close_container(reply);
    // With a null bus, sd-bus sends the reply on the connection the message belongs to.
    int r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
  }

  // Sends what it holds, then answers.
  static int onPing(sd_bus_message* call, void* data, sd_bus_error*) {
    auto* self = static_cast<ScriptedExtension*>(data);
    ++self->pings_;
    if (!self->held_.empty()) {
      // sent_ keeps growing, so "Changed" and later Subscribe replies carry all windows sent so
      // far and not only the new ones.
      self->sent_.insert(self->sent_.end(), self->held_.begin(), self->held_.end());
      self->held_.clear();
      // Goes out before the reply on the same connection. D-Bus keeps that order, so the client
      // has the change by the time its Ping returns.
      self->emit("Changed", &self->sent_);
    }
    return sd_bus_reply_method_return(call, "");
  }

  static int onGetVersion(sd_bus_message* call, void* data, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "u", static_cast<ScriptedExtension*>(data)->version_);
  }

  unsigned version_;
  sd_bus* session_ = nullptr;
  sd_bus* bus_ = nullptr;  // where the interface is served: session_ or the helper's connection
  int listener_ = -1;
  std::thread thread_;
  // Member initialisers run before the constructor's body, so the descriptor exists when the
  // thread starts.
  int wakeUp_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> stopping_{false};
  std::atomic<int> pings_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::function<void()>> queued_;
  // Both are guarded by mutex_, as is queued_.
  std::size_t asked_ = 0, ran_ = 0;
  std::vector<std::uint64_t> sent_, held_;  // bus thread only
};

// One run of the test: the extension's version, whether a change is waiting, and how many Pings
// synchronise() may cost.
struct BarrierCase {
  const char* name;
  unsigned version;
  bool changeSeen;
  int mainLoopPings;
};

// gtest finds this by the argument's type and prints the case's name instead of its raw bytes.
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
  GnomeMirror client(mainLoop, 5.0);
  ASSERT_TRUE(client.start());
  const int pingsAtStart = extension.pings();

  if (c.changeSeen) extension.seeWindow(7);
  ASSERT_TRUE(client.synchronise());

  EXPECT_EQ(client.state().find(7) != nullptr, c.changeSeen);
  EXPECT_EQ(extension.pings() - pingsAtStart, c.mainLoopPings);
}

INSTANTIATE_TEST_SUITE_P(Versions, ShellBarrier,
                         ::testing::Values(BarrierCase{"PrivateNothingPending", 4, false, 0},
                                           BarrierCase{"PrivateAChange", 4, true, 1},
                                           BarrierCase{"AnnouncingNothingPending", 2, false, 0},
                                           BarrierCase{"AnnouncingAChange", 2, true, 1},
                                           BarrierCase{"FirstVersionNothingPending", 1, false, 1},
                                           BarrierCase{"FirstVersionAChange", 1, true, 1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The bus bounds how deep a message nests; the client reads a change of one fixed
// shape, so any other is passed over whole and the next change still counts.
TEST(ShellClientChanges, AChangeOfAnotherShapeIsPassedOverAndTheNextOneCounts) {
  testing::ScratchHome home;
  testing::SessionBus bus(home);
  ScriptedExtension extension(4);
  asio::io_context mainLoop;
  GnomeMirror client(mainLoop, 5.0);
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
  ScriptedExtension extension(4);
  asio::io_context mainLoop;
  GnomeMirror client(mainLoop, 5.0);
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

namespace tovrin::platform::gnome {
namespace {

// The name comes from whoever owns the extension's bus name: it picks a file in the
// helper's own folder and nothing else.
TEST(ShellClientSocket, TheAddressIsAFileOfTheRuntimeFolderWhateverTheNameSays) {
  testing::ScratchHome home;
  home.setEnvironment("XDG_RUNTIME_DIR", "/run/user/1000 x");
  EXPECT_EQ(privateSocketAddress("shell-4f2a"),
            "unix:path=/run/user/1000%20x/tovrin-shell/shell-4f2a");
  for (const char* name :
       {"", "../shell", "a/b", ".hidden", "shell,unixexec:path=/bin/sh", "shell;x", "shell%2f"}) {
    EXPECT_EQ(privateSocketAddress(name), std::nullopt) << name;
  }
  EXPECT_EQ(privateSocketAddress(nullptr), std::nullopt);
  home.setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(privateSocketAddress("shell-4f2a"), std::nullopt);
}

}  // namespace
}  // namespace tovrin::platform::gnome
