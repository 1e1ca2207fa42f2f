// Loaded into KWin by the Tovrin helper while it reads the pointer (input counting on):
// reports where KWin's cursor is now and after every move. Unloaded again when the
// helper no longer reads it, so moving the mouse wakes neither KWin's bus nor the helper.
var helperService = "@TOVRIN_HELPER_SERVICE@";
var helperToken = "@TOVRIN_HELPER_TOKEN@";

function cursor() {
  var p = workspace.cursorPos;
  return [p.x, p.y];
}

// One report in flight at most: a move while one is on its way is sent when it is
// answered. KWin drops the answer of a call that failed, so one unanswered for long
// holds nothing back.
var inFlight = false;
var moved = false;
var sentAt = 0;

function reportPointer() {
  inFlight = true;
  sentAt = Date.now();
  moved = false;
  callDBus(helperService, "/com/tovrin/Helper", "com.tovrin.Helper", "pointer", helperToken,
           JSON.stringify(cursor()), function () {
             inFlight = false;
             if (moved) reportPointer();
           });
}

workspace.cursorPosChanged.connect(function () {
  if (inFlight && Date.now() - sentAt < 2000) moved = true; else reportPointer();
});

reportPointer();
