// Loaded into KWin by the Tovrin helper: reports the desktop's state to the helper's
// bridge object on every change KWin tells of. The pointer goes with each report; its
// moves alone are reported by tovrin_kwin_pointer_script.js, loaded only while the
// helper reads them. Runs on KWin 5 (clientList, clientAdded) and KWin 6 (windowList,
// windowAdded). The helper's bus name and the token that tells its own script's reports
// from any other script's replace the placeholders.
var helperService = "@TOVRIN_HELPER_SERVICE@";
var helperToken = "@TOVRIN_HELPER_TOKEN@";
var helperPath = "/com/tovrin/Helper";
var helperInterface = "com.tovrin.Helper";

var kwin6 = typeof workspace.windowList === "function";

function windows() {
  return kwin6 ? workspace.windowList() : workspace.clientList();
}

function active() {
  return kwin6 ? workspace.activeWindow : workspace.activeClient;
}

function currentDesktop() {
  return workspace.currentDesktop;
}

function desktopText(desktop) {
  if (desktop === null || desktop === undefined) return "";
  if (typeof desktop === "object") return String(desktop.id);
  return String(desktop);
}

function onCurrentDesktop(w) {
  if (w.onAllDesktops) return true;
  var current = currentDesktop();
  if (kwin6) {
    var desktops = w.desktops || [];
    for (var i = 0; i < desktops.length; ++i) {
      if (desktops[i] === current || desktops[i].id === current.id) return true;
    }
    return false;
  }
  return w.desktop === current || w.desktop === -1;
}

function windowType(w) {
  if (w.dock) return "dock";
  if (w.notification || w.criticalNotification || w.onScreenDisplay) return "notification";
  if (w.popupMenu || w.dropdownMenu || w.menu || w.tooltip || w.comboBox) return "menu";
  if (w.normalWindow || w.dialog || w.utility) return "normal";
  return "other";
}

function rect(r) {
  return [r.x, r.y, r.width, r.height];
}

function outputs() {
  var list = [];
  var desktop = currentDesktop();
  if (kwin6) {
    var screens = workspace.screens;
    for (var i = 0; i < screens.length; ++i) {
      var s = screens[i];
      list.push({
        name: String(s.name),
        make: String(s.manufacturer || ""),
        model: String(s.model || ""),
        serial: String(s.serialNumber || ""),
        rect: rect(s.geometry),
        work: rect(workspace.clientArea(KWin.MaximizeArea, s, desktop))
      });
    }
  } else {
    for (var j = 0; j < workspace.numScreens; ++j) {
      list.push({
        name: "screen-" + j,
        make: "",
        model: "",
        serial: "",
        rect: rect(workspace.clientArea(KWin.ScreenArea, j, desktop)),
        work: rect(workspace.clientArea(KWin.MaximizeArea, j, desktop))
      });
    }
  }
  return list;
}

// Maximised in either direction. KWin 6 keeps the mode on the window; KWin 5 only
// announces changes of it (clientMaximizeSet, below).
var maximizedById = {};
function maximized(w) {
  if (typeof w.maximizeMode === "number") return w.maximizeMode !== 0;
  return !!maximizedById[String(w.internalId)];
}

function describe(w, index) {
  return {
    id: String(w.internalId),
    pid: w.pid,
    frame: rect(w.frameGeometry),
    type: windowType(w),
    keepAbove: !!w.keepAbove,
    minimized: !!w.minimized,
    fullscreen: !!w.fullScreen,
    maximized: maximized(w),
    current: onCurrentDesktop(w),
    stacking: typeof w.stackingOrder === "number" ? w.stackingOrder : index,
    resourceClass: String(w.resourceClass || ""),
    desktopFile: String(w.desktopFileName || "")
  };
}

function cursor() {
  var p = workspace.cursorPos;
  return [p.x, p.y];
}

function report(reason) {
  var list = windows();
  var described = [];
  for (var i = 0; i < list.length; ++i) {
    if (list[i].deleted) continue;
    described.push(describe(list[i], i));
  }
  // Front to back.
  described.sort(function (a, b) { return b.stacking - a.stacking; });
  var a = active();
  var state = {
    reason: reason,
    windows: described,
    active: a ? String(a.internalId) : "",
    desktop: desktopText(currentDesktop()),
    outputs: outputs(),
    pointer: cursor()
  };
  callDBus(helperService, helperPath, helperInterface, "report", helperToken,
           JSON.stringify(state));
}

function watch(w) {
  var changed = function () { report("window"); };
  var signals = ["frameGeometryChanged", "fullScreenChanged", "minimizedChanged",
                 "clientMinimized", "clientUnminimized", "desktopChanged", "desktopsChanged",
                 "keepAboveChanged", "stackingOrderChanged", "desktopFileNameChanged",
                 "maximizedChanged"];
  for (var i = 0; i < signals.length; ++i) {
    if (w[signals[i]] && typeof w[signals[i]].connect === "function")
      w[signals[i]].connect(changed);
  }
}

function connect(name, handler) {
  if (workspace[name] && typeof workspace[name].connect === "function")
    workspace[name].connect(handler);
}

var initial = windows();
for (var i = 0; i < initial.length; ++i) watch(initial[i]);

connect(kwin6 ? "windowAdded" : "clientAdded", function (w) { watch(w); report("added"); });
connect(kwin6 ? "windowRemoved" : "clientRemoved", function (w) {
  if (w) delete maximizedById[String(w.internalId)];
  report("removed");
});
connect(kwin6 ? "windowActivated" : "clientActivated", function () { report("activated"); });
connect("currentDesktopChanged", function () { report("desktop"); });
connect("screensChanged", function () { report("outputs"); });
connect("numberScreensChanged", function () { report("outputs"); });
connect("screenResized", function () { report("outputs"); });
connect("virtualScreenGeometryChanged", function () { report("outputs"); });
connect("clientMinimized", function () { report("window"); });
connect("clientUnminimized", function () { report("window"); });
connect("clientFullScreenSet", function () { report("window"); });
connect("clientMaximizeSet", function (w, horizontally, vertically) {
  if (w) maximizedById[String(w.internalId)] = !!(horizontally || vertically);
  report("window");
});
connect("stackingOrderChanged", function () { report("window"); });

report("start");
