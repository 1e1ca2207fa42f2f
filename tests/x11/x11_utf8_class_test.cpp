// A window whose WM_CLASS is typed UTF8_STRING (as some toolkits write it) names its
// application just as one typed STRING does: read through the real helper from a real
// window of this process.

#include "helper/platform/backends/x11/x11_connection.h"
#include "tests/support/helper_lines.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace tovrin::testing {
namespace {

using nlohmann::json;

std::string repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A child process that shows one window with WM_CLASS "instance\0wmClass\0" typed
// UTF8_STRING and waits until it is killed: a process of its own per case, since an
// application keeps the name it was first given.
class Utf8ClassWindow {
 public:
  Utf8ClassWindow(const std::string& instance, const std::string& wmClass) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      auto x = platform::x11::Connection::open(std::getenv("DISPLAY"));
      if (!x) ::_exit(1);
      xcb_connection_t* c = x->get();
      const char* const names[] = {"UTF8_STRING"};
      const xcb_atom_t utf8String = platform::x11::internAtoms(c, names)[0];
      xcb_window_t window = xcb_generate_id(c);
      xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 100, 100, 300, 200, 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
      const std::string text = instance + '\0' + wmClass + '\0';
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, utf8String, 8,
                          static_cast<std::uint32_t>(text.size()), text.data());
      xcb_map_window(c, window);
      std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
      (void)!::write(ready[1], "r", 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    if (pid_ > 0 && ::read(ready[0], &byte, 1) != 1) stop();
    ::close(ready[0]);
  }
  ~Utf8ClassWindow() { stop(); }
  pid_t pid() const { return pid_; }

 private:
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
};

TEST(X11Utf8Class, AClassTypedUtf8StringNamesTheApplication) {
  HelperLines helper;
  ASSERT_TRUE(helper.waitForDesktop());
  struct Case {
    const char* what;
    std::string instance, wmClass, appName;
  } cases[] = {
      {"plain", "tovrin", "Tovrin Ünïcødé", "Tovrin Ünïcødé"},
      {"ill-formed bytes replaced", "w", "Caf\xC3 \xFF", "Caf\uFFFD \uFFFD"},
      // "ww\0" and 4094 whole characters fill 8191 of the 8192 bytes read: the first
      // byte of the next is dropped, not turned into a replacement character.
      {"cut at the bound between characters", "ww", repeated("é", 4500), repeated("é", 4094)},
  };
  int id = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Utf8ClassWindow client(test.instance, test.wmClass);
    ASSERT_GT(client.pid(), 0);
    // Named once the window manager manages the window.
    std::string name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    do {
      const json info = helper.request(R"({"type":"appInfo","id":)" + std::to_string(++id) +
                                           R"(,"pid":)" + std::to_string(client.pid()) + "}",
                                       "appInfo");
      name = info.contains("appName") && info["appName"].is_string() ? info["appName"] : "";
    } while (name != test.appName && std::chrono::steady_clock::now() < deadline);
    EXPECT_TRUE(name == test.appName)
        << "read " << name.size() << " bytes: " << name.substr(0, 40) << "...";
  }
}

}  // namespace
}  // namespace tovrin::testing
