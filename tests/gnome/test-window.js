// A GTK window on the test Shell, driven by lines on standard input:
//   fullscreen | unfullscreen | minimize | present | quit
//   password | plain   (focuses an entry that takes a password, or ordinary text)
// It answers "ready" once mapped and "ok" after each command.
//   gjs test-window.js <title> [application id] [windows]
// With a number of windows, that many are opened (the commands act on the first).
imports.gi.versions.Gtk = '3.0';
const {Gtk, GLib, Gio} = imports.gi;

// On Wayland the program name is the window's application id.
GLib.set_prgname(ARGV[1] || 'com.tovrin.TestWindow');
Gtk.init(null);

const window = new Gtk.Window({title: ARGV[0] || 'test window'});
window.set_default_size(400, 300);
window.connect('destroy', () => Gtk.main_quit());
// An ordinary entry, which has the focus first, and one that takes a password.
const box = new Gtk.Box({orientation: Gtk.Orientation.VERTICAL});
window.add(box);
const entries = {plain: new Gtk.Entry(), password: new Gtk.Entry()};
entries.password.set_visibility(false);
entries.password.set_input_purpose(Gtk.InputPurpose.PASSWORD);
box.add(entries.plain);
box.add(entries.password);
const others = [];
for (let i = 1; i < Number(ARGV[2] || 1); i++) {
  const other = new Gtk.Window({title: `${ARGV[0] || 'test window'} ${i}`});
  other.set_default_size(200 + i % 200, 150);
  other.show_all();
  others.push(other);
}

const stdout = new Gio.DataOutputStream({
  base_stream: new Gio.UnixOutputStream({fd: 1, close_fd: false}),
});
const say = text => {
  stdout.put_string(`${text}\n`, null);
  stdout.flush(null);
};
window.connect('map-event', () => {
  say('ready');
  return false;
});

const stdin = new Gio.DataInputStream({
  base_stream: new Gio.UnixInputStream({fd: 0, close_fd: false}),
});
const readNext = () => {
  stdin.read_line_async(GLib.PRIORITY_DEFAULT, null, (stream, result) => {
    const [line] = stream.read_line_finish_utf8(result);
    if (line === null || line === 'quit') {
      Gtk.main_quit();
      return;
    }
    if (line === 'fullscreen') window.fullscreen();
    else if (line === 'unfullscreen') window.unfullscreen();
    else if (line === 'minimize') window.iconify();
    else if (line === 'present') window.present_with_time(GLib.get_monotonic_time() / 1000);
    else if (line === 'password' || line === 'plain') entries[line].grab_focus();
    say('ok');
    readNext();
  });
};
readNext();
window.show_all();
Gtk.main();
