// A PipeWire client for the tests that makes video source nodes the way screen-cast
// producers and cameras do, and keeps them running. One command per line on standard
// input, one answer per line on standard output:
//   node KEY=VALUE...   a video source stream with those properties, linked to a
//                       consumer of its own so that it runs; "running <id>" once it does
//   drop                removes the last node made; "dropped" once the daemon has done so
// Connects to the PipeWire that XDG_RUNTIME_DIR (or PIPEWIRE_REMOTE) names.

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Client;

struct VideoNode {
  Client* client = nullptr;
  pw_stream* source = nullptr;
  pw_stream* sink = nullptr;
  spa_hook sourceListener{};
  spa_hook sinkListener{};
  pw_proxy* link = nullptr;
  bool announced = false;
};

struct Client {
  pw_main_loop* loop = nullptr;
  pw_context* context = nullptr;
  pw_core* core = nullptr;
  spa_hook coreListener{};
  std::vector<std::unique_ptr<VideoNode>> nodes;
  std::string input;
  int dropSeq = -1;
};

void answer(const std::string& line) {
  std::string text = line + "\n";
  (void)!::write(1, text.data(), text.size());
}

const spa_pod* videoFormat(spa_pod_builder* builder) {
  spa_video_info_raw info{};
  info.format = SPA_VIDEO_FORMAT_BGRx;
  info.size = SPA_RECTANGLE(64, 64);
  info.framerate = SPA_FRACTION(30, 1);
  return spa_format_video_raw_build(builder, SPA_PARAM_EnumFormat, &info);
}

void tryLink(VideoNode* node) {
  if (node->link != nullptr) return;
  const std::uint32_t out = pw_stream_get_node_id(node->source);
  const std::uint32_t in = pw_stream_get_node_id(node->sink);
  if (out == SPA_ID_INVALID || in == SPA_ID_INVALID) return;
  pw_properties* props = pw_properties_new(nullptr, nullptr);
  pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", out);
  pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", in);
  node->link = static_cast<pw_proxy*>(pw_core_create_object(node->client->core, "link-factory",
                                                            PW_TYPE_INTERFACE_Link, PW_VERSION_LINK,
                                                            &props->dict, 0));
  pw_properties_free(props);
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
  auto* node = static_cast<VideoNode*>(data);
  if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) tryLink(node);
  if (state == PW_STREAM_STATE_STREAMING &&
      pw_stream_get_state(node->source, nullptr) == PW_STREAM_STATE_STREAMING && !node->announced) {
    node->announced = true;
    answer("running " + std::to_string(pw_stream_get_node_id(node->source)));
  }
}

// The source gives back every buffer at once: what matters is that it runs.
void onSourceProcess(void* data) {
  auto* node = static_cast<VideoNode*>(data);
  if (pw_buffer* buffer = pw_stream_dequeue_buffer(node->source)) {
    pw_stream_queue_buffer(node->source, buffer);
  }
}
void onSinkProcess(void* data) {
  auto* node = static_cast<VideoNode*>(data);
  if (pw_buffer* buffer = pw_stream_dequeue_buffer(node->sink)) {
    pw_stream_queue_buffer(node->sink, buffer);
  }
}

const pw_stream_events sourceEvents = [] {
  pw_stream_events table{};
  table.version = PW_VERSION_STREAM_EVENTS;
  table.state_changed = onStateChanged;
  table.process = onSourceProcess;
  return table;
}();
const pw_stream_events sinkEvents = [] {
  pw_stream_events table{};
  table.version = PW_VERSION_STREAM_EVENTS;
  table.state_changed = onStateChanged;
  table.process = onSinkProcess;
  return table;
}();

void makeNode(Client& client, const std::vector<std::string>& properties) {
  auto node = std::make_unique<VideoNode>();
  node->client = &client;
  pw_properties* props = pw_properties_new(nullptr, nullptr);
  for (const std::string& entry : properties) {
    auto equals = entry.find('=');
    if (equals == std::string::npos) continue;
    pw_properties_set(props, entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str());
  }
  const char* name = pw_properties_get(props, PW_KEY_NODE_NAME);
  node->source = pw_stream_new(client.core, name != nullptr ? name : "test-video", props);
  node->sink = pw_stream_new(client.core, "test-video-consumer",
                             pw_properties_new(PW_KEY_MEDIA_CLASS, "Stream/Input/Video",
                                               PW_KEY_NODE_NAME, "test-video-consumer", nullptr));
  pw_stream_add_listener(node->source, &node->sourceListener, &sourceEvents, node.get());
  pw_stream_add_listener(node->sink, &node->sinkListener, &sinkEvents, node.get());
  std::uint8_t buffer[1024];
  spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  const spa_pod* params[1] = {videoFormat(&builder)};
  pw_stream_connect(
      node->source, PW_DIRECTION_OUTPUT, PW_ID_ANY,
      static_cast<pw_stream_flags>(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
  spa_pod_builder sinkBuilder = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  const spa_pod* sinkParams[1] = {videoFormat(&sinkBuilder)};
  pw_stream_connect(node->sink, PW_DIRECTION_INPUT, PW_ID_ANY, PW_STREAM_FLAG_MAP_BUFFERS,
                    sinkParams, 1);
  client.nodes.push_back(std::move(node));
}

void dropNode(Client& client) {
  if (client.nodes.empty()) {
    answer("nothing to drop");
    return;
  }
  std::unique_ptr<VideoNode> node = std::move(client.nodes.back());
  client.nodes.pop_back();
  if (node->link != nullptr) pw_proxy_destroy(node->link);
  pw_stream_destroy(node->sink);
  pw_stream_destroy(node->source);
  // Answered once the daemon has handled everything sent so far.
  client.dropSeq = pw_core_sync(client.core, PW_ID_CORE, 0);
}

void onCoreDone(void* data, std::uint32_t id, int seq) {
  auto* client = static_cast<Client*>(data);
  if (id == PW_ID_CORE && seq == client->dropSeq) {
    client->dropSeq = -1;
    answer("dropped");
  }
}

void onInput(void* data, int fd, std::uint32_t mask) {
  auto* client = static_cast<Client*>(data);
  char chunk[4096];
  ssize_t n = (mask & SPA_IO_IN) != 0 ? ::read(fd, chunk, sizeof chunk) : 0;
  if (n <= 0) {
    pw_main_loop_quit(client->loop);
    return;
  }
  client->input.append(chunk, static_cast<std::size_t>(n));
  for (auto newline = client->input.find('\n'); newline != std::string::npos;
       newline = client->input.find('\n')) {
    std::istringstream words(client->input.substr(0, newline));
    client->input.erase(0, newline + 1);
    std::string command;
    words >> command;
    std::vector<std::string> rest;
    for (std::string word; words >> word;) rest.push_back(word);
    if (command == "node") {
      makeNode(*client, rest);
    } else if (command == "drop") {
      dropNode(*client);
    } else {
      answer("unknown command");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  pw_init(&argc, &argv);
  Client client;
  client.loop = pw_main_loop_new(nullptr);
  client.context = pw_context_new(pw_main_loop_get_loop(client.loop), nullptr, 0);
  client.core = pw_context_connect(client.context, nullptr, 0);
  if (client.core == nullptr) {
    answer("no pipewire");
    return 1;
  }
  static const pw_core_events coreEvents = [] {
    pw_core_events table{};
    table.version = PW_VERSION_CORE_EVENTS;
    table.done = onCoreDone;
    return table;
  }();
  pw_core_add_listener(client.core, &client.coreListener, &coreEvents, &client);
  pw_loop_add_io(pw_main_loop_get_loop(client.loop), 0, SPA_IO_IN | SPA_IO_HUP, false, onInput,
                 &client);
  answer("ready");
  pw_main_loop_run(client.loop);
  return 0;
}
