// GTK windows on the test Shell, driven by lines on standard input:
//   fullscreen | unfullscreen | minimize | present   [title]
//   password | plain   (focuses an entry that takes a password, or ordinary text)
//   open <width> <height> <title>   (opens another window; "ok" once it is mapped)
//   quit
// A command without a title acts on the first window. It answers "ready" each time the
// first window is mapped and "ok" after each command.
//   gjs test-window.js <title> [application id] [windows]
// With a number of windows, that many are opened (the commands act on the first). An
// empty title opens none at first, and says "ready" at once.
imports.gi.versions.Gtk = '3.0';
const {Gtk, GLib, Gio} = imports.gi;

// On Wayland the program name is the window's application id.
GLib.set_prgname(ARGV[1] || 'com.tovrin.TestWindow');
Gtk.init(null);

const stdout = new Gio.DataOutputStream({
  base_stream: new Gio.UnixOutputStream({fd: 1, close_fd: false}),
});
const say = text => {
  stdout.put_string(`${text}\n`, null);
  stdout.flush(null);
};

const windows = new Map();  // title -> window
let first = null;
const open = (title, width, height) => {
  const window = new Gtk.Window({title});
  window.set_default_size(width, height);
  windows.set(title, window);
  return window;
};

// An ordinary entry, which has the focus first, and one that takes a password.
const entries = {plain: new Gtk.Entry(), password: new Gtk.Entry()};
entries.password.set_visibility(false);
entries.password.set_input_purpose(Gtk.InputPurpose.PASSWORD);
if (ARGV[0] !== '') {
  first = open(ARGV[0] || 'test window', 400, 300);
  first.connect('destroy', () => Gtk.main_quit());
  const box = new Gtk.Box({orientation: Gtk.Orientation.VERTICAL});
  first.add(box);
  box.add(entries.plain);
  box.add(entries.password);
  for (let i = 1; i < Number(ARGV[2] || 1); i++)
    open(`${ARGV[0] || 'test window'} ${i}`, 200 + i % 200, 150).show_all();
  first.connect('map-event', () => {
    say('ready');
    return false;
  });
}

const commands = {
  fullscreen: window => window.fullscreen(),
  unfullscreen: window => window.unfullscreen(),
  minimize: window => window.iconify(),
  present: window => window.present_with_time(GLib.get_monotonic_time() / 1000),
  password: () => entries.password.grab_focus(),
  plain: () => entries.plain.grab_focus(),
};

// Answers "ok" itself, once the window is mapped.
const openAndSay = rest => {
  const [width, height, ...title] = rest.split(' ');
  const window = open(title.join(' '), Number(width), Number(height));
  const id = window.connect('map-event', () => {
    window.disconnect(id);
    say('ok');
    return false;
  });
  window.show_all();
};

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
    const space = line.indexOf(' ');
    const command = space < 0 ? line : line.slice(0, space);
    const rest = space < 0 ? '' : line.slice(space + 1);
    if (command === 'open') {
      openAndSay(rest);
    } else {
      const window = rest ? windows.get(rest) : first;
      if (window && commands[command]) commands[command](window);
      say(window && commands[command] ? 'ok' : 'no');
    }
    readNext();
  });
};
readNext();
if (first) first.show_all();
else say('ready');
Gtk.main();
