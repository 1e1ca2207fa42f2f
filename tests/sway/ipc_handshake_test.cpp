// The start of a connection against a socket this test answers by hand, byte by byte
// as it likes: nothing waits on a compositor that does not answer, replies split
// anywhere are put together, events between them are kept, and a refused subscription
// or a peer that hangs up fails it.

#include "helper/platform/backends/sway/sway_handshake.h"
#include "tests/sway/ipc_bytes.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tovrin::platform::sway {
namespace {

std::string message(std::uint32_t type, const std::string& payload) {
  return testing::ipcBytes(type, payload);
}

const std::string accepted = message(ipc::subscribe, R"({"success": true})");
const std::string refused = message(ipc::subscribe, R"({"success": false})");
const std::string tree = message(ipc::getTree, R"({"id": 1, "type": "root"})");
const std::string event = message(ipc::windowEvent, R"({"change": "focus"})");

class Listener {
 public:
  Listener() {
    char templ[] = "/tmp/tovrin-handshake-XXXXXX";
    directory_ = ::mkdtemp(templ);
    path_ = directory_ + "/ipc.sock";
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(listener_, 4);
  }
  ~Listener() {
    if (peer_ >= 0) ::close(peer_);
    ::close(listener_);
    std::filesystem::remove_all(directory_);
  }
  const std::string& path() const { return path_; }
  void accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void hangUp() {
    ::close(peer_);
    peer_ = -1;
  }

 private:
  std::string directory_, path_;
  int listener_ = -1;
  int peer_ = -1;
};

TEST(IpcHandshake, ACompositorThatTakesTheConnectionAndAnswersNothingHoldsNobodyUp) {
  Listener listener;  // never accepts: the connection waits in its backlog
  auto handshake = IpcHandshake::begin(listener.path());
  ASSERT_NE(handshake, nullptr);
  EXPECT_EQ(handshake->advance(), IpcHandshake::State::waiting);
  EXPECT_EQ(handshake->advance(), IpcHandshake::State::waiting);
}

TEST(IpcHandshake, RepliesAsTheyCome) {
  using State = IpcHandshake::State;
  const std::string all = accepted + event + refused + tree + event;
  struct Case {
    const char* what;
    std::vector<std::string> pieces;  // written one at a time, advance() after each
    State last;
    int events;  // queued once done
  };
  const Case cases[] = {
      {"all at once, the output events refused as sway 1.7 does", {all}, State::done, 2},
      {"split inside headers and payloads",
       {all.substr(0, 3), all.substr(3, 20), all.substr(23, 31), all.substr(54)},
       State::done,
       2},
      {"the window events refused", {refused, accepted, tree}, State::failed, 0},
      {"a reply of another type", {accepted, accepted, accepted}, State::failed, 0},
      {"hung up half way", {accepted, ""}, State::failed, 0},
  };
  for (const Case& c : cases) {
    Listener listener;
    auto handshake = IpcHandshake::begin(listener.path());
    ASSERT_NE(handshake, nullptr) << c.what;
    listener.accept();
    State state = State::waiting;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      if (c.pieces[i].empty()) {
        listener.hangUp();
      } else {
        listener.write(c.pieces[i]);
      }
      state = handshake->advance();
      if (i + 1 < c.pieces.size() && state != State::failed) {
        EXPECT_EQ(state, State::waiting) << c.what << ", piece " << i;
      }
    }
    EXPECT_EQ(state, c.last) << c.what;
    if (state != State::done) continue;
    EXPECT_EQ(handshake->takeTree(), R"({"id": 1, "type": "root"})") << c.what;
    auto connection = handshake->takeConnection();
    int events = 0;
    while (connection->nextEvent()) ++events;
    EXPECT_EQ(events, c.events) << c.what;
  }
}

}  // namespace
}  // namespace tovrin::platform::sway
