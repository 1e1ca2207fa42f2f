#pragma once
// A screen cast of the primary monitor through Mutter's own ScreenCast service, held by
// this process: the way the desktop portal records the screen. Its stream goes to the
// test's PipeWire.

#include <systemd/sd-bus.h>

#include <string>

namespace tovrin::testing {

class ScreenCast {
 public:
  ScreenCast();   // creates the session, records the monitor and starts
  ~ScreenCast();  // stops it if it still runs
  ScreenCast(const ScreenCast&) = delete;
  ScreenCast& operator=(const ScreenCast&) = delete;

  bool running() const { return running_; }
  void stop();

 private:
  bool call(const char* method, const char* types, const char* argument, std::string* path);
  sd_bus* bus_ = nullptr;
  std::string session_;
  bool running_ = false;
};

}  // namespace tovrin::testing
