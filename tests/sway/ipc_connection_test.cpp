// The IPC connection against a fake compositor on a socket of its own: events that
// come around a reply, messages split across writes, and a compositor that does not
// answer, writes garbage or answers another request.

#include "helper/platform/backends/sway/sway_connection.h"
#include "tests/sway/ipc_bytes.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

namespace tovrin::platform::sway {
namespace {

std::string message(std::uint32_t type, const std::string& payload) {
  return testing::ipcBytes(type, payload);
}

// Listens on a fresh socket; `serve` gets the accepted connection on a thread.
class FakeCompositor {
 public:
  template <typename Serve>
  explicit FakeCompositor(Serve serve) {
    char templ[] = "/tmp/tovrin-ipc-XXXXXX";
    directory_ = mkdtemp(templ);
    path_ = directory_ + "/ipc.sock";
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // Listening before the thread starts, so a client can connect as soon as the constructor
    // returns.
    listen(listener_, 1);
    thread_ = std::thread([this, serve] {
      int peer = accept(listener_, nullptr, nullptr);
      if (peer < 0) return;
      serve(peer);
      close(peer);
    });
  }
  ~FakeCompositor() {
    // Wakes an accept that is still waiting because no client connected; join would hang without
    // it.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    std::filesystem::remove_all(directory_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string directory_, path_;
  int listener_ = -1;
  std::thread thread_;
};

// Takes one whole request off the socket, so the bytes a test sends next answer it. The length
// sits behind the six magic bytes. The function is void because ASSERT_EQ returns from it without
// a value.
void readRequest(int peer) {
  char header[14];
  ASSERT_EQ(recv(peer, header, sizeof(header), MSG_WAITALL), 14);
  std::uint32_t length = 0;
  std::memcpy(&length, header + 6, 4);
  std::string payload(length, '\0');
  if (length > 0) recv(peer, payload.data(), length, MSG_WAITALL);
}

void sendAll(int peer, const std::string& bytes) {
  // Without MSG_NOSIGNAL a client that has already hung up would end the test process with
  // SIGPIPE.
  ASSERT_EQ(send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(bytes.size()));
}

TEST(IpcConnection, QueuesEventsAroundTheReplyAcrossSplitWrites) {
  FakeCompositor compositor([](int peer) {
    readRequest(peer);
    std::string bytes = message(ipc::windowEvent, R"({"change":"new"})") +
                        message(ipc::getTree, R"({"type":"root"})") +
                        message(ipc::workspaceEvent, R"({"change":"focus"})");
    // In pieces, the first ending inside a header.
    sendAll(peer, bytes.substr(0, 9));
    // The pause lets the client read the first nine bytes alone: the magic and three of the four
    // length bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    sendAll(peer, bytes.substr(9));
    // The second request is sent after the test has drained the events, so its reply arrives with
    // nothing queued.
    readRequest(peer);
    sendAll(peer, message(ipc::getVersion, "{}"));
  });
  auto connection = IpcConnection::open(compositor.path());
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->request(ipc::getTree, {}, std::chrono::seconds(5)), R"({"type":"root"})");
  auto first = connection->nextEvent();
  auto second = connection->nextEvent();
  ASSERT_TRUE(first && second) << "the event after the reply is queued too";
  EXPECT_EQ(first->type, ipc::windowEvent);
  EXPECT_EQ(second->type, ipc::workspaceEvent);
  EXPECT_FALSE(connection->nextEvent());
  EXPECT_EQ(connection->request(ipc::getVersion, {}, std::chrono::seconds(5)), "{}");
  EXPECT_FALSE(connection->broken());
}

TEST(IpcConnection, SilenceAndGarbageBreakTheConnectionWithinTheBound) {
  {
    FakeCompositor silent([](int peer) {
      readRequest(peer);
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
    });
    auto connection = IpcConnection::open(silent.path());
    ASSERT_TRUE(connection);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(connection->request(ipc::getVersion, {}, std::chrono::milliseconds(200)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
    EXPECT_TRUE(connection->broken());
    EXPECT_FALSE(connection->request(ipc::getVersion, {}, std::chrono::seconds(1)));
  }
  // The last: a well-formed reply, but to another request than the one asked.
  for (std::string garbage :
       {std::string("not-an-ipc-header"), std::string("i3-ipc\xff\xff\xff\x7f\x07\x00\x00\x00", 14),
        message(ipc::getTree, R"({"type":"root"})")}) {
    FakeCompositor liar([garbage](int peer) {
      readRequest(peer);
      sendAll(peer, garbage);
    });
    auto connection = IpcConnection::open(liar.path());
    ASSERT_TRUE(connection);
    EXPECT_FALSE(connection->request(ipc::getVersion, {}, std::chrono::seconds(2)));
    EXPECT_TRUE(connection->broken());
  }
  EXPECT_FALSE(IpcConnection::open("/nonexistent/tovrin.sock"));
  EXPECT_FALSE(ipcAnswers("/nonexistent/tovrin.sock", std::chrono::milliseconds(100)));
}

}  // namespace
}  // namespace tovrin::platform::sway
