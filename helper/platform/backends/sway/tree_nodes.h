#pragma once
// The containers of a get_tree reply as flat records: one pass over the parsed text picks
// out what the tree mirror reads of each node, so the walk looks nothing up by name.
//
// Every command reads the tree again, so its parse is on the path of each answer: the
// text is parsed with simdjson, several times faster than a general JSON library, and
// the records point into the parser's own copy of the strings instead of copying them.

#include "helper/platform/geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace simdjson::dom {
class element;
class parser;
}  // namespace simdjson::dom

namespace tovrin::platform::sway {

// One node of the tree. A member that is missing or of another kind than the one read
// is left at its default; of a member given twice the last counts.
struct TreeNode {
  bool object = false;  // false for an entry of a node list that is not an object
  std::optional<std::int64_t> id, pid, fullscreenMode;
  std::string_view type, name, layout, make, model, serial, currentWorkspace, appId;
  std::string_view windowClass;  // window_properties.class
  bool focused = false;
  std::optional<bool> active, visible;
  std::optional<double> opacity;
  Rect rect, decoRect;
  bool viewMembers = false;  // it has a "pid", "shell" or "app_id", of whatever kind
  std::span<const TreeNode*const> nodes, floatingNodes;
  std::span<const std::int64_t> focus;  // the integers of the focus list, in its order
};

// Reads get_tree text; keeps its buffers from one read to the next.
class TreeReader {
 public:
  TreeReader();
  ~TreeReader();
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;

  // The root node, valid until the next read; nothing when the text is not JSON, even
  // with its ill-formed UTF-8 repaired.
  const TreeNode* read(std::string_view text);

 private:
  struct Range {
    std::size_t begin = 0, size = 0;
  };
  struct Built {
    Range nodes, floatingNodes, focus;
  };
  void build(const simdjson::dom::element& root);

  std::unique_ptr<simdjson::dom::parser> parser_;
  // For a tree nested deeper than parser_ allows; dropped at the next read.
  std::unique_ptr<simdjson::dom::parser> deepParser_;
  std::vector<TreeNode> nodes_;
  std::vector<Built> built_;
  std::vector<std::size_t> links_;
  std::vector<const TreeNode*> linkPointers_;
  std::vector<std::int64_t> focusIds_;
};

}  // namespace tovrin::platform::sway
