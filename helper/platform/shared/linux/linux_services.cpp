#include "helper/platform/shared/linux/linux_services.h"

#include "helper/platform/shared/linux/dbus_notifications.h"
#include "helper/platform/shared/linux/directory_icon_service.h"
#include "helper/platform/shared/linux/pidfd_exit_watch.h"
#include "helper/platform/shared/linux/proc_process_info.h"
#include "helper/platform/shared/linux/xdg_defaults.h"

namespace tovrin::platform {

void fillLinuxServices(Backend& backend) {
  backend.parentWatch = std::make_unique<PidfdExitWatch>(backend.dispatch->main());
  backend.processInfo = std::make_unique<ProcProcessInfo>();
  backend.icons = std::make_unique<DirectoryIconService>();
  backend.defaults = std::make_unique<XdgDefaults>();
  backend.notifications = std::make_unique<DBusNotifications>();
}

}  // namespace tovrin::platform
