#include "helper/protocol/stdin_reader.h"

#include "helper/protocol/constants.h"
#include "helper/protocol/line_splitter.h"

#include <cerrno>
#include <memory>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tovrin {
namespace {

void readUntilEnd(int fd, platform::Queue& main, const StdinHandlers& handlers) {
  LineSplitter splitter(
      [&](std::string_view line) {
        // `handlers` outlives every posted block: this thread only ends the process.
        main.async([h = &handlers, copy = std::string(line)]() mutable { h->line(std::move(copy)); });
      },
      [&] { main.async([h = &handlers] { h->overlong(); }); });

  std::vector<char> buffer(16384);
  while (true) {
    ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
  }
  // Lines already posted are handled first: the main queue runs in order.
  main.async(handlers.endOfInput);
  ::sleep(parentGoneExitGraceSeconds);
  ::_exit(0);
}

}  // namespace

void startStdinReader(int fd, platform::Queue& main, StdinHandlers handlers) {
  std::thread reader([fd, &main, handlers = std::move(handlers)] {
    // Thread names are limited to 15 bytes on Linux; the label is "tovrin-helper.stdin".
    pthread_setname_np(pthread_self(), "tovrin-stdin");
    readUntilEnd(fd, main, handlers);
  });
  reader.detach();
}

}  // namespace tovrin
