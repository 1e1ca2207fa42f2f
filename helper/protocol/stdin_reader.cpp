#include "helper/protocol/stdin_reader.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/line_splitter.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

namespace tovrin {
namespace {

// What one read produced, in order: lines, and marks for over-long lines.
struct LineBlock {
  static constexpr std::uint32_t overlongMark = UINT32_MAX;
  struct Item {
    std::uint32_t offset;
    std::uint32_t length;  // overlongMark for an over-long-line report
  };
  std::string bytes;  // the lines back to back
  std::vector<Item> items;
};

class Reader {
 public:
  Reader(int fd, platform::Queue& main, StdinHandlers handlers)
      : fd_(fd),
        main_(main),
        handlers_(std::move(handlers)),
        room_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

  [[noreturn]] void run() {
    LineSplitter splitter(
        [this](std::string_view line) {
          block_->items.push_back({static_cast<std::uint32_t>(block_->bytes.size()),
                                   static_cast<std::uint32_t>(line.size())});
          block_->bytes.append(line);
        },
        [this] {
          block_->items.push_back({0, LineBlock::overlongMark});
        });

    std::vector<char> buffer(16384);
    block_ = std::make_shared<LineBlock>();
    while (true) {
      ssize_t count = ::read(fd_, buffer.data(), buffer.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) {
        // A host that made our end non-blocking has not ended its input: wait for more.
        pollfd entry{fd_, POLLIN, 0};
        (void)::poll(&entry, 1, -1);
        continue;
      }
      if (count <= 0) break;
      splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
      if (!block_->items.empty()) post();
    }
    // Lines already posted are handled first: the main queue runs in order.
    main_.async([this] { handlers_.endOfInput(); });
    ::sleep(parentGoneExitGraceSeconds);
    ::_exit(0);
  }

 private:
  void post() {
    waitForRoom();
    main_.async([this, block = std::move(block_)] {
      auto handleLines = [&] {
        for (const LineBlock::Item& item : block->items) {
          if (item.length == LineBlock::overlongMark) {
            handlers_.overlong();
          } else {
            handlers_.line(std::string_view(block->bytes).substr(item.offset, item.length));
          }
        }
      };
      if (handlers_.aroundLines) {
        handlers_.aroundLines(handleLines);
      } else {
        handleLines();
      }
      slots_.release();
      // Only a reader that waits for room is told; otherwise a line costs no write.
      std::atomic_thread_fence(std::memory_order_seq_cst);
      if (room_ >= 0 && readerWaits_.load(std::memory_order_relaxed)) {
        const std::uint64_t one = 1;
        (void)!::write(room_, &one, sizeof one);
      }
    });
    block_ = std::make_shared<LineBlock>();
  }

  // Waits for a free slot. A host that stopped reading the output stalls the main
  // queue, and the reader with it; should the host then close the input, the reader
  // still sees it, and the end-of-input grace period runs from then. What is left in the
  // input is still read as room comes, until the grace period ends the process.
  void waitForRoom() {
    if (graceStarted_ || room_ < 0) {
      slots_.acquire();
      return;
    }
    if (slots_.try_acquire()) return;
    // Said before the slot is tried again, so a slot freed from now on wakes the poll.
    readerWaits_.store(true, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    struct Done {
      std::atomic<bool>& waits;
      ~Done() { waits.store(false, std::memory_order_relaxed); }
    } done{readerWaits_};
    while (!slots_.try_acquire()) {
      pollfd entries[2] = {{fd_, POLLRDHUP, 0}, {room_, POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) continue;  // interrupted
      if ((entries[1].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        (void)!::read(room_, &count, sizeof count);
      }
      if ((entries[0].revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0) {
        startGracePeriod();
        slots_.acquire();
        return;
      }
    }
  }

  void startGracePeriod() {
    graceStarted_ = true;
    std::thread([] {
      ::sleep(parentGoneExitGraceSeconds);
      ::_exit(0);
    }).detach();
  }

  int fd_;
  platform::Queue& main_;
  StdinHandlers handlers_;
  std::shared_ptr<LineBlock> block_;  // being filled from the current read
  std::counting_semaphore<maxBlocksInFlight> slots_{maxBlocksInFlight};
  int room_;  // counts the slots freed, for a reader that waits on its input as well
  std::atomic<bool> readerWaits_{false};  // the reader polls room_
  bool graceStarted_ = false;
};

}  // namespace

void startStdinReader(int fd, platform::Queue& main, StdinHandlers handlers) {
  // Lives until the process ends: the thread never returns, it ends the process.
  auto* reader = new Reader(fd, main, std::move(handlers));
  std::thread([reader] {
    // Thread names are limited to 15 bytes on Linux; the label is "tovrin-helper.stdin".
    pthread_setname_np(pthread_self(), "tovrin-stdin");
    reader->run();
  }).detach();
}

}  // namespace tovrin
