// Input typed through a RemoteDesktop session of its own, which ends with this process.
//   gjs remote-input.js keys:N | click:left|right|middle:N | scroll:N | super:KEYCODE ...
const {Gio, GLib} = imports.gi;

const bus = Gio.DBus.session;
const service = 'org.gnome.Mutter.RemoteDesktop';
const call = (path, iface, method, args, replyType) => bus.call_sync(service, path, iface, method,
  args, replyType ? new GLib.VariantType(replyType) : null, Gio.DBusCallFlags.NONE, 5000, null);
const [path] = call('/org/gnome/Mutter/RemoteDesktop', service, 'CreateSession', null, '(o)')
  .deepUnpack();
const session = `${service}.Session`;
const key = (code, down) =>
  call(path, session, 'NotifyKeyboardKeycode', new GLib.Variant('(ub)', [code, down]), null);
const buttons = {left: 0x110, right: 0x111, middle: 0x112};

call(path, session, 'Start', null, null);
for (const action of ARGV) {
  const [what, a, b] = action.split(':');
  if (what === 'keys') {
    for (let i = 0; i < Number(a); i++) {
      key(30, true);  // 'a'
      key(30, false);
    }
  } else if (what === 'click') {
    for (let i = 0; i < Number(b || 1); i++) {
      for (const down of [true, false]) {
        call(path, session, 'NotifyPointerButton', new GLib.Variant('(ib)', [buttons[a], down]),
          null);
      }
    }
  } else if (what === 'scroll') {
    call(path, session, 'NotifyPointerAxisDiscrete', new GLib.Variant('(ui)', [0, Number(a)]), null);
  } else if (what === 'super') {
    key(125, true);
    key(Number(a), true);
    key(Number(a), false);
    key(125, false);
  }
}
GLib.usleep(200000);  // let the Shell take it all before the session ends
call(path, session, 'Stop', null, null);
