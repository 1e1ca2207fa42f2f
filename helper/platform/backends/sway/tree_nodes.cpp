#include "helper/platform/backends/sway/tree_nodes.h"

#include "helper/text/replace_invalid_utf8.h"

#include <simdjson.h>

namespace tovrin::platform::sway {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::optional<std::int64_t> integerOf(element value) {
  if (std::int64_t signedValue = 0; value.type() == element_type::INT64 &&
                                    value.get_int64().get(signedValue) == simdjson::SUCCESS)
    return signedValue;
  if (std::uint64_t unsignedValue = 0; value.type() == element_type::UINT64 &&
                                       value.get_uint64().get(unsignedValue) == simdjson::SUCCESS)
    return static_cast<std::int64_t>(unsignedValue);
  return std::nullopt;
}

std::optional<double> numberOf(element value) {
  element_type type = value.type();
  double number = 0;
  bool numeric =
      type == element_type::INT64 || type == element_type::UINT64 || type == element_type::DOUBLE;
  if (numeric && value.get_double().get(number) == simdjson::SUCCESS) return number;
  return std::nullopt;
}

std::string_view textOf(element value) {
  std::string_view text;
  return value.get_string().get(text) == simdjson::SUCCESS ? text : std::string_view();
}

std::optional<bool> booleanOf(element value) {
  bool flag = false;
  if (value.get_bool().get(flag) == simdjson::SUCCESS) return flag;
  return std::nullopt;
}

Rect rectOf(element value) {
  Rect box;
  simdjson::dom::object members;
  if (value.get_object().get(members) != simdjson::SUCCESS) return box;
  for (simdjson::dom::key_value_pair field : members) {
    double number = numberOf(field.value).value_or(0.0);
    if (field.key == "x") box.x = number;
    if (field.key == "y") box.y = number;
    if (field.key == "width") box.width = number;
    if (field.key == "height") box.height = number;
  }
  return box;
}

std::string_view windowClassOf(element value) {
  std::string_view windowClass;
  simdjson::dom::object members;
  if (value.get_object().get(members) != simdjson::SUCCESS) return windowClass;
  for (simdjson::dom::key_value_pair field : members) {
    if (field.key == "class") windowClass = textOf(field.value);
  }
  return windowClass;
}

}  // namespace

TreeReader::TreeReader() : parser_(std::make_unique<simdjson::dom::parser>()) {}

TreeReader::~TreeReader() = default;

const TreeNode* TreeReader::read(std::string_view text) {
  if (deepParser_) {
    // What the last, deep tree took is given back.
    deepParser_.reset();
    nodes_ = {};
    built_ = {};
    links_ = {};
    linkPointers_ = {};
    focusIds_ = {};
  }
  element root;
  std::string_view input = text;
  auto error = parser_->parse(input.data(), input.size()).get(root);
  // Sway copies what clients give it into the tree byte for byte: the text is repaired
  // rather than the tree lost. Well-formed text, nearly always, is parsed as it is.
  std::string repaired;
  if (error == simdjson::UTF8_ERROR) {
    repaired = replaceInvalidUTF8(text);
    input = repaired;
    error = parser_->parse(input.data(), input.size()).get(root);
  }
  // A client can nest containers deeper than the parser's 1024 levels. No text nests
  // deeper than half its length (a level opens and closes), so that depth always does;
  // the parser needs 9 bytes a level for it.
  if (error == simdjson::DEPTH_ERROR) {
    deepParser_ = std::make_unique<simdjson::dom::parser>();
    error = deepParser_->allocate(input.size(), input.size() / 2 + 2);
    if (error == simdjson::SUCCESS)
      error = deepParser_->parse(input.data(), input.size()).get(root);
  }
  if (error != simdjson::SUCCESS) return nullptr;
  build(root);
  return nodes_.data();
}

// Node by node on a stack of its own, whatever the depth. Lists are recorded as ranges
// while the records still move, and made into spans at the end.
void TreeReader::build(const element& root) {
  nodes_.clear();
  built_.clear();
  links_.clear();
  focusIds_.clear();
  struct Pending {
    element value;
    std::size_t index;
  };
  std::vector<Pending> stack{{root, 0}};
  nodes_.emplace_back();
  built_.emplace_back();
  while (!stack.empty()) {
    Pending next = stack.back();
    stack.pop_back();
    simdjson::dom::object members;
    if (next.value.get_object().get(members) != simdjson::SUCCESS) continue;
    TreeNode node;
    node.object = true;
    Built lists;
    auto children = [this, &stack](element value, Range& range) {
      range = {links_.size(), 0};
      simdjson::dom::array list;
      if (value.get_array().get(list) != simdjson::SUCCESS) return;
      for (element child : list) {
        links_.push_back(nodes_.size());
        stack.push_back({child, nodes_.size()});
        nodes_.emplace_back();
        built_.emplace_back();
        ++range.size;
      }
    };
    for (simdjson::dom::key_value_pair field : members) {
      std::string_view key = field.key;
      element value = field.value;
      // By length first: a node has some forty members and the walk reads half of them.
      switch (key.size()) {
        case 2:
          if (key == "id") node.id = integerOf(value);
          break;
        case 3:
          if (key == "pid") {
            node.pid = integerOf(value);
            node.viewMembers = true;
          }
          break;
        case 4:
          if (key == "type") node.type = textOf(value);
          if (key == "name") node.name = textOf(value);
          if (key == "make") node.make = textOf(value);
          if (key == "rect") node.rect = rectOf(value);
          break;
        case 5:
          if (key == "model") node.model = textOf(value);
          if (key == "shell") node.viewMembers = true;
          if (key == "nodes") children(value, lists.nodes);
          if (key == "focus") {
            lists.focus = {focusIds_.size(), 0};
            simdjson::dom::array list;
            if (value.get_array().get(list) != simdjson::SUCCESS) break;
            for (element entry : list) {
              if (auto id = integerOf(entry)) {
                focusIds_.push_back(*id);
                ++lists.focus.size;
              }
            }
          }
          break;
        case 6:
          if (key == "layout") node.layout = textOf(value);
          if (key == "serial") node.serial = textOf(value);
          if (key == "active") node.active = booleanOf(value);
          if (key == "app_id") {
            node.appId = textOf(value);
            node.viewMembers = true;
          }
          break;
        case 7:
          if (key == "focused") node.focused = booleanOf(value).value_or(false);
          if (key == "visible") node.visible = booleanOf(value);
          if (key == "opacity") node.opacity = numberOf(value);
          break;
        case 9:
          if (key == "deco_rect") node.decoRect = rectOf(value);
          break;
        case 14:
          if (key == "floating_nodes") children(value, lists.floatingNodes);
          break;
        case 15:
          if (key == "fullscreen_mode") node.fullscreenMode = integerOf(value);
          break;
        case 17:
          if (key == "current_workspace") node.currentWorkspace = textOf(value);
          if (key == "window_properties") node.windowClass = windowClassOf(value);
          break;
        default:
          break;
      }
    }
    nodes_[next.index] = node;
    built_[next.index] = lists;
  }
  linkPointers_.resize(links_.size());
  for (std::size_t i = 0; i < links_.size(); ++i) linkPointers_[i] = &nodes_[links_[i]];
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const Built& lists = built_[i];
    nodes_[i].nodes = {linkPointers_.data() + lists.nodes.begin, lists.nodes.size};
    nodes_[i].floatingNodes = {linkPointers_.data() + lists.floatingNodes.begin,
                               lists.floatingNodes.size};
    nodes_[i].focus = {focusIds_.data() + lists.focus.begin, lists.focus.size};
  }
}

}  // namespace tovrin::platform::sway
