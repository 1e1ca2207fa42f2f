#pragma once
// Listens on the session bus for the signals one notification name becomes.

#include <systemd/sd-bus.h>
#include <optional>
#include <string>

namespace tovrin::testing {

struct ReceivedSignal {
  std::string path;
  std::string interface;
  std::string member;
  std::string signature;
  std::string argument;  // the first argument when it is a string
};

class SignalListener {
 public:
  // Subscribed once the constructor returns.
  SignalListener(const std::string& interface, const std::string& member);
  ~SignalListener();
  SignalListener(const SignalListener&) = delete;
  SignalListener& operator=(const SignalListener&) = delete;

  // The next signal, or nothing once the timeout passes.
  std::optional<ReceivedSignal> next(double timeoutSeconds = 5.0);

 private:
  static int received(sd_bus_message* message, void* context, sd_bus_error*);
  sd_bus* bus_ = nullptr;
  sd_bus_slot* slot_ = nullptr;
  std::optional<ReceivedSignal> last_;
};

}  // namespace tovrin::testing
