#include "helper/platform/shared/pipewire/capture_window_server.h"

#include "helper/platform/shared/pipewire/screen_cast_watch.h"

namespace tovrin::platform::pipewire {
namespace {

class CaptureWindowServer final : public WindowServerLoader {
 public:
  CaptureWindowServer(std::unique_ptr<WindowServerLoader> desktop, asio::io_context& mainLoop)
      : desktop_(std::move(desktop)), watch_(std::make_unique<ScreenCastWatch>(mainLoop)) {}

  std::optional<WindowServerFunctions> open() override {
    std::optional<WindowServerFunctions> functions = desktop_->open();
    if (!functions) return functions;
    ScreenCastWatch* watch = watch_.get();
    functions->isScreenWatcherPresent = [watch] { return watch->capturing(); };
    return functions;
  }

 private:
  std::unique_ptr<WindowServerLoader> desktop_;
  std::unique_ptr<ScreenCastWatch> watch_;
};

}  // namespace

std::unique_ptr<WindowServerLoader> withScreenCastWatch(std::unique_ptr<WindowServerLoader> desktop,
                                                        asio::io_context& mainLoop) {
  return std::make_unique<CaptureWindowServer>(std::move(desktop), mainLoop);
}

}  // namespace tovrin::platform::pipewire
