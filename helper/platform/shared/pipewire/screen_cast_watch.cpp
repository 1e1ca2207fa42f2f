#include "helper/platform/shared/pipewire/screen_cast_watch.h"

#include "helper/platform/shared/asio/descriptor_wait.h"
#include "helper/platform/shared/pipewire/pipewire_socket.h"
#include "helper/platform/shared/pipewire/screen_cast_nodes.h"

#include <pipewire/pipewire.h>

#include <cstring>
#include <map>
#include <mutex>

namespace tovrin::platform::pipewire {
namespace {

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    pw_init(nullptr, nullptr);
    // The library's own messages would reach the host's standard error at any time.
    pw_log_set_level(SPA_LOG_LEVEL_NONE);
  });
}

std::string_view lookUp(const spa_dict* props, const char* key) {
  const char* value = props != nullptr ? spa_dict_lookup(props, key) : nullptr;
  return value != nullptr ? std::string_view(value) : std::string_view();
}

NodeFacts factsOf(const spa_dict* props) {
  return {.mediaClass = lookUp(props, PW_KEY_MEDIA_CLASS),
          .mediaRole = lookUp(props, PW_KEY_MEDIA_ROLE),
          .nodeName = lookUp(props, PW_KEY_NODE_NAME),
          .mediaName = lookUp(props, PW_KEY_MEDIA_NAME),
          .deviceApi = lookUp(props, PW_KEY_DEVICE_API),
          .appName = lookUp(props, PW_KEY_APP_NAME),
          .processBinary = lookUp(props, PW_KEY_APP_PROCESS_BINARY)};
}

}  // namespace

// One followed node: a video source, bound so that its state is heard.
struct FollowedNode {
  pw_proxy* proxy = nullptr;
  spa_hook listener{};
  bool cast = false;
  bool running = false;

  ~FollowedNode() {
    spa_hook_remove(&listener);
    pw_proxy_destroy(proxy);
  }
};

struct ScreenCastWatch::Connection {
  pw_core* core = nullptr;
  pw_registry* registry = nullptr;
  spa_hook coreListener{};
  spa_hook registryListener{};
  std::map<std::uint32_t, std::unique_ptr<FollowedNode>> nodes;
  std::unique_ptr<DescriptorWait> wait;
  bool broken = false;  // the daemon went away; torn down once the loop returns

  ~Connection() {
    wait.reset();
    nodes.clear();
    if (registry != nullptr) {
      spa_hook_remove(&registryListener);
      pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    }
    if (core != nullptr) {
      spa_hook_remove(&coreListener);
      pw_core_disconnect(core);
    }
  }

  bool castRunning() const {
    for (const auto& [id, node] : nodes) {
      if (node->cast && node->running) return true;
    }
    return false;
  }

  static void onCoreError(void* data, std::uint32_t id, int, int, const char*) {
    if (id == PW_ID_CORE) static_cast<Connection*>(data)->broken = true;
  }

  static void onNodeInfo(void* data, const pw_node_info* info) {
    auto* node = static_cast<FollowedNode*>(data);
    // Later producers may add what they are only to the node's own properties.
    if ((info->change_mask & PW_NODE_CHANGE_MASK_PROPS) != 0 && info->props != nullptr) {
      node->cast = isScreenCastNode(factsOf(info->props));
    }
    node->running = info->state == PW_NODE_STATE_RUNNING;
  }

  static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                       const spa_dict* props) {
    auto* self = static_cast<Connection*>(data);
    if (type == nullptr || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0) return;
    if (!isVideoSourceClass(lookUp(props, PW_KEY_MEDIA_CLASS))) return;
    auto* proxy = static_cast<pw_proxy*>(
        pw_registry_bind(self->registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
    if (proxy == nullptr) return;
    auto node = std::make_unique<FollowedNode>();
    node->proxy = proxy;
    node->cast = isScreenCastNode(factsOf(props));
    static const pw_node_events events = [] {
      pw_node_events table{};  // the events not listed here are not listened to
      table.version = PW_VERSION_NODE_EVENTS;
      table.info = onNodeInfo;
      return table;
    }();
    pw_node_add_listener(reinterpret_cast<pw_node*>(proxy), &node->listener, &events, node.get());
    self->nodes[id] = std::move(node);
  }

  static void onGlobalRemove(void* data, std::uint32_t id) {
    static_cast<Connection*>(data)->nodes.erase(id);
  }
};

ScreenCastWatch::ScreenCastWatch(asio::io_context& mainLoop,
                                 std::chrono::steady_clock::duration retryInterval)
    : mainLoop_(mainLoop), retryInterval_(retryInterval) {
  connect();
}

ScreenCastWatch::~ScreenCastWatch() {
  connection_.reset();
  if (context_ != nullptr) pw_context_destroy(context_);
  if (loop_ != nullptr) {
    pw_loop_leave(loop_);
    pw_loop_destroy(loop_);
  }
}

bool ScreenCastWatch::capturing() {
  if (!connection_ && std::chrono::steady_clock::now() - lastAttempt_ >= retryInterval_) {
    connect();
  }
  return connection_ && connection_->castRunning();
}

void ScreenCastWatch::connect() {
  lastAttempt_ = std::chrono::steady_clock::now();
  // The loop and the context are made once: a try again is then one socket connect.
  // The library starts only for a daemon whose socket is there: from then on it keeps
  // a thread and its plug-ins for the life of the process.
  if (loop_ == nullptr) {
    if (!socketPresent()) return;
    initialiseOnce();
    loop_ = pw_loop_new(nullptr);
    if (loop_ == nullptr) return;
    pw_loop_enter(loop_);  // this thread alone runs it
  }
  if (context_ == nullptr) {
    // The configuration PipeWire gives its ordinary clients.
    context_ =
        pw_context_new(loop_, pw_properties_new(PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0);
    if (context_ == nullptr) return;
  }
  auto connection = std::make_unique<Connection>();
  // A socket that is not there or refuses is known at once; a daemon that takes the
  // connection and never answers only leaves the watch without news.
  connection->core = pw_context_connect(context_, nullptr, 0);
  if (connection->core == nullptr) return;
  static const pw_core_events coreEvents = [] {
    pw_core_events table{};
    table.version = PW_VERSION_CORE_EVENTS;
    table.error = Connection::onCoreError;
    return table;
  }();
  pw_core_add_listener(connection->core, &connection->coreListener, &coreEvents, connection.get());
  connection->registry = pw_core_get_registry(connection->core, PW_VERSION_REGISTRY, 0);
  if (connection->registry == nullptr) return;
  static const pw_registry_events registryEvents = [] {
    pw_registry_events table{};
    table.version = PW_VERSION_REGISTRY_EVENTS;
    table.global = Connection::onGlobal;
    table.global_remove = Connection::onGlobalRemove;
    return table;
  }();
  pw_registry_add_listener(connection->registry, &connection->registryListener, &registryEvents,
                           connection.get());
  connection->wait =
      std::make_unique<DescriptorWait>(mainLoop_, pw_loop_get_fd(loop_), [this] { onReady(); });
  connection->wait->arm();
  connection_ = std::move(connection);
}

void ScreenCastWatch::onReady() {
  pw_loop_iterate(loop_, 0);
  if (connection_->broken) {
    connection_.reset();  // off until a sample finds a PipeWire again
    return;
  }
  connection_->wait->arm();
}

}  // namespace tovrin::platform::pipewire
