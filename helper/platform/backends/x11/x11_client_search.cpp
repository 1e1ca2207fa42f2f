#include "helper/platform/backends/x11/x11_client_search.h"

namespace tovrin::platform::x11 {
namespace {

constexpr int deepestClientLevel = 3;  // frame, its children, grandchildren, great-grandchildren
constexpr std::uint32_t checkedEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;

struct Search {
  xcb_window_t topLevel;
  std::vector<xcb_window_t> level;  // windows to check at this depth
  ClientSearch::Outcome outcome;
};

}  // namespace

std::vector<ClientSearch::Outcome> ClientSearch::run(
    std::span<const xcb_window_t> topLevels,
    const std::unordered_set<xcb_window_t>& clientList) const {
  std::vector<Search> searches;
  searches.reserve(topLevels.size());
  for (xcb_window_t topLevel : topLevels) searches.push_back({topLevel, {topLevel}, {}});

  for (int depth = 0; depth <= deepestClientLevel && !searches.empty(); ++depth) {
    struct Asked {
      Search* search;
      xcb_window_t window;
      xcb_get_property_cookie_t state;
    };
    std::vector<Asked> asked;
    for (Search& search : searches) {
      if (search.outcome.client || search.level.empty()) continue;
      // The window manager's client list names the likely child; check it alone first.
      std::vector<xcb_window_t> hinted;
      for (xcb_window_t window : search.level) {
        if (clientList.contains(window)) hinted.push_back(window);
      }
      if (!hinted.empty() && depth > 0) search.level = hinted;
      for (xcb_window_t window : search.level) {
        if (window != search.topLevel) {
          xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &checkedEvents);
          search.outcome.checked.push_back(window);
        }
        asked.push_back({&search, window,
                         xcb_get_property(connection_, 0, window, wmState_, XCB_ATOM_ANY, 0, 0)});
      }
    }
    if (asked.empty()) break;
    for (const Asked& question : asked) {
      auto state = take(connection_, question.state, xcb_get_property_reply);
      if (state && state->type != XCB_ATOM_NONE && !question.search->outcome.client)
        question.search->outcome.client = question.window;
    }
    if (depth == deepestClientLevel) break;
    // The next level: the children of every window checked without success.
    struct Listed {
      Search* search;
      xcb_query_tree_cookie_t tree;
    };
    std::vector<Listed> listed;
    for (Search& search : searches) {
      if (search.outcome.client) continue;
      for (xcb_window_t window : search.level)
        listed.push_back({&search, xcb_query_tree(connection_, window)});
      search.level.clear();
    }
    if (listed.empty()) break;
    for (const Listed& list : listed) {
      auto tree = take(connection_, list.tree, xcb_query_tree_reply);
      if (!tree) continue;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      list.search->level.insert(list.search->level.end(), children,
                                children + xcb_query_tree_children_length(tree.get()));
    }
  }

  std::vector<Outcome> outcomes;
  outcomes.reserve(searches.size());
  for (Search& search : searches) outcomes.push_back(std::move(search.outcome));
  return outcomes;
}

}  // namespace tovrin::platform::x11
