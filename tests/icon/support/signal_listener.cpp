/*
 * Turns the callbacks of sd-bus into a blocking call. The constructor subscribes, next() drives
 * the connection, and received() leaves each signal in last_ for next() to return. There is no
 * thread behind it, so signals wait in the connection between calls.
 */
#include "tests/icon/support/signal_listener.h"

#include <chrono>
#include <stdexcept>

namespace tovrin::testing {

SignalListener::SignalListener(const std::string& interface, const std::string& member) {
  if (sd_bus_open_user(&bus_) < 0) throw std::runtime_error("no session bus");
  // The two nulls leave sender and object path open, so only interface and member select.
  if (sd_bus_match_signal(bus_, &slot_, nullptr, nullptr, interface.c_str(), member.c_str(),
                          &SignalListener::received, this) < 0) {
    throw std::runtime_error("cannot subscribe");
  }
}

SignalListener::~SignalListener() {
  sd_bus_slot_unref(slot_);
  sd_bus_flush_close_unref(bus_);
}

int SignalListener::received(sd_bus_message* message, void* context, sd_bus_error*) {
  auto* self = static_cast<SignalListener*>(context);
  auto text = [](const char* value) { return std::string(value != nullptr ? value : ""); };
  ReceivedSignal signal{
      text(sd_bus_message_get_path(message)), text(sd_bus_message_get_interface(message)),
      text(sd_bus_message_get_member(message)), text(sd_bus_message_get_signature(message, 1)), ""};
  // Points into the message, so the text is copied before the callback returns.
  const char* argument = nullptr;
  if (signal.signature.starts_with("s") && sd_bus_message_read(message, "s", &argument) > 0) {
    signal.argument = text(argument);
  }
  self->last_ = signal;
  return 0;
}

std::optional<ReceivedSignal> SignalListener::next(double timeoutSeconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  last_.reset();
  while (!last_) {
    int processed = sd_bus_process(bus_, nullptr);
    if (processed < 0) return std::nullopt;
    // Something was handled and more may be queued, so process again before waiting.
    if (processed > 0) continue;
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    // The wait may end early; the loop then works out the remaining time afresh.
    sd_bus_wait(bus_, static_cast<std::uint64_t>(left.count()));
  }
  return last_;
}

}  // namespace tovrin::testing
