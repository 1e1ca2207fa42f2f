#include "helper/platform/asio/asio_dispatch.h"
#include "helper/platform/backend.h"
#include "helper/platform/linux/pidfd_exit_watch.h"
#include "helper/platform/none/none_backend.h"

namespace tovrin::platform {

Backend makeBackend() {
  Backend backend;
  auto dispatch = std::make_unique<AsioDispatch>();
  backend.parentWatch = std::make_unique<PidfdExitWatch>(dispatch->mainContext());
  backend.dispatch = std::move(dispatch);
  // The X11 desktop backend is chosen here once it exists and a display answers.
  fillNoneBackend(backend);
  return backend;
}

}  // namespace tovrin::platform
