// Moves KWin's pointer to the point given on the command line through KWin's fake-input
// protocol, the way remote-input tools do, and exits 0 once KWin has taken it.
//   tovrin_kwin_fake_pointer X Y

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
    fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
  }
}

void globalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener registryListener = {global, globalRemove};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registryListener, nullptr);
  wl_display_roundtrip(display);
  if (fakeInput == nullptr) return 1;
  org_kde_kwin_fake_input_authenticate(fakeInput, "Tovrin tests", "moves the pointer");
  org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput,
                                                  wl_fixed_from_double(std::atof(argv[1])),
                                                  wl_fixed_from_double(std::atof(argv[2])));
  bool taken = wl_display_roundtrip(display) >= 0;
  org_kde_kwin_fake_input_destroy(fakeInput);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return taken ? 0 : 1;
}
