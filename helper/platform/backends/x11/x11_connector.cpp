#include "helper/platform/backends/x11/x11_connector.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tovrin::platform::x11 {

// Shared by the connector and its connecting thread; whichever lets go last ends it.
struct X11Connector::Attempt {
  Attempt() : ready(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Attempt() {
    if (ready >= 0) ::close(ready);
  }
  Attempt(const Attempt&) = delete;
  Attempt& operator=(const Attempt&) = delete;

  const int ready;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool running = false;
  bool finished = false;
  std::unique_ptr<Connection> connection;
  std::function<void()> whenFinished;
};

namespace {

// Without XAUTHORITY, libXau builds the authority file's name in a static buffer of its
// own, rewritten by every connect and freed at exit: an attempt still waiting for its
// server then would have written it unordered with that free. Named here, once, the way
// libXau would name it, the buffer is never used. The first connector is made while the
// backend is put together, before any thread reads the environment.
void nameAuthorityFile() {
  static std::once_flag named;
  std::call_once(named, [] {
    const char* home = std::getenv("HOME");
    if (std::getenv("XAUTHORITY") != nullptr || home == nullptr) return;
    const std::string file = std::string(home) + "/.Xauthority";
    ::setenv("XAUTHORITY", file.c_str(), 0);
  });
}

}  // namespace

X11Connector::X11Connector(std::string displayName)
    : displayName_(std::move(displayName)), attempt_(std::make_shared<Attempt>()) {
  nameAuthorityFile();
}

X11Connector::~X11Connector() = default;

void X11Connector::begin() {
  {
    std::lock_guard lock(attempt_->mutex);
    if (attempt_->running || attempt_->finished) return;
    attempt_->running = true;
  }
  std::thread([attempt = attempt_, displayName = displayName_] {
    std::unique_ptr<Connection> connection = Connection::open(displayName);
    std::function<void()> done;
    {
      std::lock_guard lock(attempt->mutex);
      attempt->connection = std::move(connection);
      attempt->running = false;
      attempt->finished = true;
      done = std::move(attempt->whenFinished);
      const std::uint64_t one = 1;
      (void)!::write(attempt->ready, &one, sizeof one);
    }
    attempt->finishedChanged.notify_all();
    if (done) done();
  }).detach();
}

bool X11Connector::busy() const {
  std::lock_guard lock(attempt_->mutex);
  return attempt_->running || attempt_->finished;
}

bool X11Connector::waitFinished(int timeoutMs) {
  std::unique_lock lock(attempt_->mutex);
  return attempt_->finishedChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                            [this] { return attempt_->finished; });
}

std::optional<std::unique_ptr<Connection>> X11Connector::collect() {
  std::lock_guard lock(attempt_->mutex);
  if (!attempt_->finished) return std::nullopt;
  attempt_->finished = false;
  std::uint64_t ignored = 0;
  (void)!::read(attempt_->ready, &ignored, sizeof ignored);
  return std::move(attempt_->connection);
}

int X11Connector::readyDescriptor() const {
  return attempt_->ready;
}

void X11Connector::whenFinished(std::function<void()> done) {
  {
    std::lock_guard lock(attempt_->mutex);
    if (attempt_->running) {
      attempt_->whenFinished = std::move(done);
      return;
    }
  }
  done();
}

}  // namespace tovrin::platform::x11
