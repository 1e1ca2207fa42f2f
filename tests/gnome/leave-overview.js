// Leaves the overview the Shell shows after it starts, as a user would: Escape, typed
// through a RemoteDesktop session (which ends with this process).
//   gjs leave-overview.js
const {Gio, GLib} = imports.gi;

const bus = Gio.DBus.session;
const call = (path, iface, method, args, replyType) => bus.call_sync('org.gnome.Mutter.RemoteDesktop',
  path, iface, method, args, replyType ? new GLib.VariantType(replyType) : null,
  Gio.DBusCallFlags.NONE, 5000, null);
const overviewActive = () => {
  try {
    const reply = bus.call_sync('org.gnome.Shell', '/org/gnome/Shell',
      'org.freedesktop.DBus.Properties', 'Get',
      new GLib.Variant('(ss)', ['org.gnome.Shell', 'OverviewActive']),
      new GLib.VariantType('(v)'), Gio.DBusCallFlags.NONE, 2000, null);
    return reply.deepUnpack()[0].deepUnpack();
  } catch (e) {
    return false;
  }
};
const waitFor = (wanted, seconds) => {
  const until = GLib.get_monotonic_time() + seconds * 1e6;
  while (overviewActive() !== wanted && GLib.get_monotonic_time() < until) GLib.usleep(50000);
  return overviewActive() === wanted;
};

// The overview comes once start-up is complete, which a loaded machine can take a
// while to reach, and Escape typed before then goes unheard: keep typing it until the
// overview has come and gone.
const session = 'org.gnome.Mutter.RemoteDesktop.Session';
let path = null;
let seen = false;
const until = GLib.get_monotonic_time() + 30e6;
while (GLib.get_monotonic_time() < until) {
  if (!overviewActive()) {
    if (seen) break;
    GLib.usleep(50000);
    continue;
  }
  seen = true;
  if (path === null) {
    [path] = call('/org/gnome/Mutter/RemoteDesktop', 'org.gnome.Mutter.RemoteDesktop',
      'CreateSession', null, '(o)').deepUnpack();
    call(path, session, 'Start', null, null);
  }
  call(path, session, 'NotifyKeyboardKeysym', new GLib.Variant('(ub)', [0xff1b, true]), null);
  call(path, session, 'NotifyKeyboardKeysym', new GLib.Variant('(ub)', [0xff1b, false]), null);
  waitFor(false, 3);
}
if (path !== null)
  call(path, session, 'Stop', null, null);
if (overviewActive()) {
  printerr('leave-overview: the overview is still shown');
  imports.system.exit(1);
}
