#pragma once
// Distributed notifications posted by other processes, delivered on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tovrin::docktile {

// What addObserver returns. Dropping it releases the token; only removeObserver is
// the way to stop a registration.
class ObserverToken {
 public:
  virtual ~ObserverToken() = default;
};

// Called with the notification's object when it is text, else with nothing.
using NotificationHandler = std::function<void(const std::optional<std::string>& object)>;

class NotificationCenter {
 public:
  virtual ~NotificationCenter() = default;
  // Observes every notification with that name, whoever posts it and whatever its
  // object.
  virtual std::unique_ptr<ObserverToken> addObserver(std::string_view name,
                                                     NotificationHandler handler) = 0;
  virtual void removeObserver(ObserverToken& token) = 0;
};

}  // namespace tovrin::docktile
