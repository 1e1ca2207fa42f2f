#include "helper/platform/backends/x11/x11_client_facts.h"

#include "helper/platform/backends/x11/x11_properties.h"

#include <algorithm>

namespace tovrin::platform::x11 {
namespace {

struct KindOfType {
  xcb_atom_t DesktopAtoms::*type;
  WindowKind kind;
};

constexpr KindOfType kindsOfTypes[] = {
    {&DesktopAtoms::typeDesktop, WindowKind::desktop},
    {&DesktopAtoms::typeDock, WindowKind::dock},
    {&DesktopAtoms::typeNotification, WindowKind::notification},
    {&DesktopAtoms::typePopupMenu, WindowKind::popup},
    {&DesktopAtoms::typeDropdownMenu, WindowKind::popup},
    {&DesktopAtoms::typeTooltip, WindowKind::popup},
    {&DesktopAtoms::typeCombo, WindowKind::popup},
    {&DesktopAtoms::typeDnd, WindowKind::popup},
};

}  // namespace

std::int64_t layerOf(const ClientFacts& facts) {
  if (facts.fullscreen) return 0;
  switch (facts.kind) {
    case WindowKind::dock:
      return 20;
    case WindowKind::notification:
      return 25;
    case WindowKind::popup:
      return 101;
    case WindowKind::normal:
    case WindowKind::desktop:
      break;
  }
  return facts.above ? 3 : 0;
}

WindowKind kindOf(const DesktopAtoms& atoms, std::span<const xcb_atom_t> types) {
  for (xcb_atom_t type : types) {
    const auto* known =
        std::find_if(std::begin(kindsOfTypes), std::end(kindsOfTypes),
                     [&](const KindOfType& entry) { return atoms.*entry.type == type; });
    if (known != std::end(kindsOfTypes)) return known->kind;
  }
  return WindowKind::normal;
}

FactsQuestions askFacts(xcb_connection_t* c, const DesktopAtoms& atoms, xcb_window_t client) {
  return {xcb_get_property(c, 0, client, atoms.windowOpacity, XCB_ATOM_CARDINAL, 0, 1),
          xcb_get_property(c, 0, client, atoms.windowType, XCB_ATOM_ATOM, 0, 32),
          xcb_get_property(c, 0, client, atoms.wmStateProperty, XCB_ATOM_ATOM, 0, 64),
          xcb_get_property(c, 0, client, atoms.wmDesktop, XCB_ATOM_CARDINAL, 0, 1),
          xcb_get_property(c, 0, client, atoms.wmPid, XCB_ATOM_CARDINAL, 0, 1),
          // Typed STRING or UTF8_STRING: asked for by any type, told apart on reading.
          xcb_get_property(c, 0, client, XCB_ATOM_WM_CLASS, XCB_GET_PROPERTY_TYPE_ANY, 0,
                           maxTextPropertyBytes / 4)};
}

void readFacts(xcb_connection_t* c, const DesktopAtoms& atoms, const FactsQuestions& questions,
               ClientFacts& facts) {
  auto opacity = cardinalProperty(c, questions.opacity);
  facts.alpha = opacity ? static_cast<double>(*opacity) / 4294967295.0 : 1.0;
  facts.kind = kindOf(atoms, atomListProperty(c, questions.type));
  facts.above = facts.fullscreen = facts.hidden = facts.maximized = false;
  for (xcb_atom_t state : atomListProperty(c, questions.state)) {
    facts.above = facts.above || state == atoms.stateAbove;
    facts.fullscreen = facts.fullscreen || state == atoms.stateFullscreen;
    facts.hidden = facts.hidden || state == atoms.stateHidden;
    facts.maximized =
        facts.maximized || state == atoms.stateMaximizedVert || state == atoms.stateMaximizedHorz;
  }
  facts.desktop = cardinalProperty(c, questions.desktop);
  auto claimedPid = cardinalProperty(c, questions.pid);
  facts.wmClass = wmClassOf(c, questions.wmClass, atoms.utf8String);
  if (facts.pid == 0 && claimedPid && *claimedPid > 0 && *claimedPid <= 0x7fffffffu) {
    // Only for a client the server cannot name (remote); overridden by X-Resource.
    facts.pid = static_cast<pid_t>(*claimedPid);
  }
}

}  // namespace tovrin::platform::x11
