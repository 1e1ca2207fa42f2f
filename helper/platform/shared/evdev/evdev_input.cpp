#include "helper/platform/shared/evdev/evdev_input.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

namespace tovrin::platform::evdev {
namespace {

// A folder that cannot be watched is listed again this often.
constexpr std::chrono::seconds rescanInterval{3};
// Calls closer together than this belong to one sample and read the devices once.
constexpr std::chrono::milliseconds samplePumpGap{2};
constexpr int hiResPerStep = 120;
// Kernel time stamps further from now than this are not believed.
constexpr double plausibleStampSeconds = 86400;

constexpr double never = -std::numeric_limits<double>::infinity();

double wallNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool testBit(const unsigned long* bits, unsigned bit) {
  constexpr unsigned width = sizeof(unsigned long) * 8;
  return (bits[bit / width] >> (bit % width)) & 1ul;
}

// The modifier flag a key stands for; 0 for every other key.
std::uint64_t modifierFlag(unsigned code) {
  switch (code) {
    case KEY_LEFTSHIFT:
    case KEY_RIGHTSHIFT:
      return eventFlagMask::shift;
    case KEY_LEFTCTRL:
    case KEY_RIGHTCTRL:
      return eventFlagMask::control;
    case KEY_LEFTALT:
    case KEY_RIGHTALT:
      return eventFlagMask::alternate;
    case KEY_LEFTMETA:
    case KEY_RIGHTMETA:
      return eventFlagMask::command;
    case KEY_FN:
      return eventFlagMask::secondaryFn;
    default:
      return 0;
  }
}

bool isModifier(unsigned code) {
  return modifierFlag(code) != 0 || code == KEY_CAPSLOCK;
}

// Keyboard keys: the classic range and the extended one; buttons, joystick and
// digitizer codes lie between.
bool isKeyboardKey(unsigned code) {
  return (code > 0 && code < BTN_MISC) || (code >= KEY_OK && code < BTN_TRIGGER_HAPPY);
}

struct Kind {
  bool keyboard = false;
  bool pointer = false;
};

// What the device is; a node that is not an evdev device (no ioctl) may be either.
Kind kindOf(int fd) {
  constexpr std::size_t longs =
      (KEY_MAX + 1 + sizeof(unsigned long) * 8 - 1) / (sizeof(unsigned long) * 8);
  unsigned long types[1] = {0};
  if (ioctl(fd, EVIOCGBIT(0, sizeof(types)), types) < 0) return {true, true};
  Kind kind;
  unsigned long keys[longs] = {0};
  if (testBit(types, EV_KEY) && ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys) >= 0) {
    kind.keyboard = testBit(keys, KEY_A) && testBit(keys, KEY_SPACE);
    kind.pointer = testBit(keys, BTN_LEFT);
  }
  unsigned long rel[1] = {0};
  if (testBit(types, EV_REL) && ioctl(fd, EVIOCGBIT(EV_REL, sizeof(rel)), rel) >= 0) {
    kind.pointer = kind.pointer || testBit(rel, REL_WHEEL) || testBit(rel, REL_X);
  }
  return kind;
}

bool isDeviceName(const char* name) {
  return std::strncmp(name, "event", 5) == 0;
}

// Opens the node when it is a character device or a named pipe; -1 otherwise.
int openNode(const std::string& path, struct stat* info) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, info) != 0 || !(S_ISCHR(info->st_mode) || S_ISFIFO(info->st_mode))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::optional<std::uint64_t> readHeldModifiers(int fd) {
  unsigned long held[(KEY_MAX + 1 + sizeof(unsigned long) * 8 - 1) / (sizeof(unsigned long) * 8)] =
      {0};
  if (ioctl(fd, EVIOCGKEY(sizeof(held)), held) < 0) return std::nullopt;
  std::uint64_t flags = 0;
  for (unsigned code : {KEY_LEFTSHIFT, KEY_RIGHTSHIFT, KEY_LEFTCTRL, KEY_RIGHTCTRL, KEY_LEFTALT,
                        KEY_RIGHTALT, KEY_LEFTMETA, KEY_RIGHTMETA}) {
    if (testBit(held, code)) flags |= modifierFlag(code);
  }
  return flags;
}

struct EvdevInput::Device {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;
  std::string partial;             // bytes of a record not yet complete
  std::uint64_t flags = 0;         // modifiers held on this device
  bool hiRes[2] = {false, false};  // vertical, horizontal: sends high-resolution steps
  int frameHiRes[2] = {0, 0};      // in the frame being read
  int frameLegacy[2] = {0, 0};
  bool frameHasHiRes[2] = {false, false};
  int remainder[2] = {0, 0};  // high-resolution units short of a whole step
  bool dropped = false;       // past a SYN_DROPPED, before the SYN_REPORT that ends it
  ~Device() {
    if (fd >= 0) ::close(fd);
  }
};

EvdevInput::EvdevInput(std::string folder, HeldModifiers heldModifiers)
    : folder_(std::move(folder)),
      heldModifiers_(std::move(heldModifiers)),
      lastKey_(never),
      lastLeft_(never),
      lastRight_(never),
      lastOther_(never),
      lastScroll_(never),
      lastAny_(never) {}

EvdevInput::~EvdevInput() {
  if (inotify_ >= 0) ::close(inotify_);
}

void EvdevInput::rescan() {
  scannedAt_ = std::chrono::steady_clock::now();
  scanned_ = true;
  if (inotify_ < 0) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ >= 0 && inotify_add_watch(inotify_, folder_.c_str(),
                                           IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                               IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF) < 0) {
      ::close(inotify_);
      inotify_ = -1;
    }
  }
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (isDeviceName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    closedir(dir);
  }
  // Gone, or replaced by another node of the same name: closed, its counts kept.
  std::erase_if(devices_, [&](const std::unique_ptr<Device>& device) {
    struct stat info {};
    std::string path = folder_ + "/" + device->name;
    bool same = std::find(names.begin(), names.end(), device->name) != names.end() &&
                ::stat(path.c_str(), &info) == 0 && info.st_ino == device->inode &&
                info.st_dev == device->device;
    return !same;
  });
  for (const std::string& name : names) {
    bool open = false;
    for (const auto& device : devices_) open = open || device->name == name;
    if (open) continue;
    struct stat info {};
    int fd = openNode(folder_ + "/" + name, &info);
    if (fd < 0) continue;  // not readable (yet): the next change in the folder tries again
    Kind kind = kindOf(fd);
    if (!kind.keyboard && !kind.pointer) {
      ::close(fd);
      continue;
    }
    auto device = std::make_unique<Device>();
    device->name = name;
    device->device = info.st_dev;
    device->inode = info.st_ino;
    device->fd = fd;
    // Modifiers already held when the device is opened.
    device->flags = heldModifiers_(fd).value_or(0);
    devices_.push_back(std::move(device));
  }
}

namespace {

void clearFrame(EvdevInput::Device& device) {
  for (int axis = 0; axis < 2; ++axis) {
    device.frameHiRes[axis] = device.frameLegacy[axis] = 0;
    device.frameHasHiRes[axis] = false;
  }
}

// Wheel motion is summed over the frame and counted at its SYN_REPORT.
void addWheelMotion(EvdevInput::Device& device, std::uint16_t code, std::int32_t value) {
  switch (code) {
    case REL_WHEEL:
      device.frameLegacy[0] += value;
      break;
    case REL_HWHEEL:
      device.frameLegacy[1] += value;
      break;
    case REL_WHEEL_HI_RES:
      device.frameHiRes[0] += value;
      device.frameHasHiRes[0] = true;
      break;
    case REL_HWHEEL_HI_RES:
      device.frameHiRes[1] += value;
      device.frameHasHiRes[1] = true;
      break;
    default:
      break;
  }
}

}  // namespace

void EvdevInput::drain(Device& device) {
  char buffer[sizeof(input_event) * 64];
  for (int round = 0; round < 16; ++round) {
    ssize_t got = ::read(device.fd, buffer, sizeof(buffer));
    if (got <= 0) {
      // ENODEV: unplugged; the folder's change closes it. EOF: a pipe without writer.
      return;
    }
    device.partial.append(buffer, static_cast<std::size_t>(got));
    std::size_t whole = device.partial.size() / sizeof(input_event);
    double now = wallNow();
    for (std::size_t i = 0; i < whole; ++i) {
      input_event event;
      std::memcpy(&event, device.partial.data() + i * sizeof(input_event), sizeof(event));
      double stamp = static_cast<double>(event.input_event_sec) +
                     static_cast<double>(event.input_event_usec) * 1e-6;
      if (!(std::fabs(now - stamp) < plausibleStampSeconds)) stamp = now;
      onEvent(device, event.type, event.code, event.value, stamp);
    }
    device.partial.erase(0, whole * sizeof(input_event));
    if (static_cast<std::size_t>(got) < sizeof(buffer)) return;
  }
}

void EvdevInput::onEvent(Device& device, std::uint16_t type, std::uint16_t code, std::int32_t value,
                         double stamp) {
  if (device.dropped) {
    // What came between the overflow and the end of its frame is incomplete; the keys
    // held are asked afresh instead (none, when the device cannot say).
    if (type == EV_SYN && code == SYN_REPORT) {
      device.dropped = false;
      device.flags = heldModifiers_(device.fd).value_or(0);
    }
    return;
  }
  if (type == EV_SYN) {
    onSync(device, code, stamp);
    return;
  }
  if (type == EV_MSC || type == EV_LED) return;
  lastAny_ = std::max(lastAny_, stamp);
  if (type == EV_KEY) {
    onKey(device, code, value, stamp);
  } else if (type == EV_REL) {
    addWheelMotion(device, code, value);
  }
}

void EvdevInput::onSync(Device& device, std::uint16_t code, double stamp) {
  if (code == SYN_DROPPED) {
    device.dropped = true;
    clearFrame(device);
    return;
  }
  if (code != SYN_REPORT) return;
  for (int axis = 0; axis < 2; ++axis) {
    int steps = 0;
    if (device.frameHasHiRes[axis]) {
      device.hiRes[axis] = true;
      int total = device.remainder[axis] + device.frameHiRes[axis];
      steps = total / hiResPerStep;
      device.remainder[axis] = total % hiResPerStep;
    } else if (!device.hiRes[axis]) {
      steps = device.frameLegacy[axis];
    }
    if (steps != 0) {
      scrolls_ += static_cast<std::uint32_t>(std::abs(steps));
      lastScroll_ = stamp;
    }
  }
  clearFrame(device);
}

void EvdevInput::onKey(Device& device, std::uint16_t code, std::int32_t value, double stamp) {
  if (std::uint64_t flag = modifierFlag(code)) {
    if (value == 0) {
      device.flags &= ~flag;
    } else {
      device.flags |= flag;
    }
    return;
  }
  if (value != 1 || isModifier(code)) return;  // releases and repeats
  if (code == BTN_LEFT) {
    ++left_;
    lastLeft_ = stamp;
  } else if (code == BTN_RIGHT) {
    ++right_;
    lastRight_ = stamp;
  } else if (code >= BTN_MIDDLE && code <= BTN_TASK) {
    ++other_;
    lastOther_ = stamp;
  } else if (isKeyboardKey(code)) {
    ++keys_;
    lastKey_ = stamp;
  }
}

void EvdevInput::pump() {
  auto now = std::chrono::steady_clock::now();
  if (scanned_ && now - pumpedAt_ < samplePumpGap) return;
  pumpedAt_ = now;
  bool changed = !scanned_;
  if (inotify_ >= 0) {
    alignas(inotify_event) char events[4096];
    while (::read(inotify_, events, sizeof(events)) > 0) changed = true;
  } else if (now - scannedAt_ >= rescanInterval) {
    changed = true;
  }
  // Events read before a removal still count: drain first.
  for (auto& device : devices_) drain(*device);
  if (changed) {
    rescan();
    for (auto& device : devices_) drain(*device);
  }
}

std::uint64_t EvdevInput::flagsState() {
  pump();
  std::uint64_t flags = 0;
  for (const auto& device : devices_) flags |= device->flags;
  return flags;
}

std::uint32_t EvdevInput::counterForEventType(std::uint32_t type) {
  pump();
  switch (type) {
    case eventType::keyDown:
      return keys_;
    case eventType::leftMouseDown:
      return left_;
    case eventType::rightMouseDown:
      return right_;
    case eventType::otherMouseDown:
      return other_;
    case eventType::scrollWheel:
      return scrolls_;
    default:
      return 0;
  }
}

double EvdevInput::secondsSinceLastEventType(std::uint32_t type) {
  pump();
  double last = never;
  switch (type) {
    case eventType::keyDown:
      last = lastKey_;
      break;
    case eventType::leftMouseDown:
      last = lastLeft_;
      break;
    case eventType::rightMouseDown:
      last = lastRight_;
      break;
    case eventType::otherMouseDown:
      last = lastOther_;
      break;
    case eventType::scrollWheel:
      last = lastScroll_;
      break;
    case eventType::anyInput:
      last = lastAny_;
      break;
    default:
      break;
  }
  return wallNow() - last;  // infinite before the first event
}

std::size_t EvdevInput::deviceCount() {
  pump();
  return devices_.size();
}

bool inputDevicesReadable(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool readable = false;
  while (dirent* entry = readdir(dir)) {
    if (!isDeviceName(entry->d_name)) continue;
    struct stat info {};
    int fd = openNode(folder + "/" + entry->d_name, &info);
    if (fd < 0) continue;
    Kind kind = kindOf(fd);
    ::close(fd);
    if (kind.keyboard || kind.pointer) {
      readable = true;
      break;
    }
  }
  closedir(dir);
  return readable;
}

}  // namespace tovrin::platform::evdev
