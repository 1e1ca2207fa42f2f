// The Tovrin helper's view into the Shell: the windows front to back, the focus, the
// workspace and the monitors' work areas, kept current in the helper by signals, and
// counts of key presses, clicks and scroll steps while the helper asks for them.
//
// It also says when a password is being typed (the focused text input's purpose is a
// password or PIN, in a client or in the Shell's own dialogs) and whether any screen-cast
// or remote-desktop session runs (the sessions behind the Shell's sharing indicator).
//
// Only the registered helper is answered: the caller's executable must be one of the
// paths in "helper-path" (the install script writes the helper's there; it is read again
// for each new caller, so no restart is needed). On the session bus the extension only
// says where its private socket is (session-interface.xml), to a caller whose process, as
// the bus knows it, passes that check. Everything else (interface.xml) goes over
// peer-to-peer connections to that socket, in a folder of the user's runtime folder that
// only the user may enter; a connection is served once its peer's credentials, as the
// kernel gives them, are the user's and its process passes the same check. So no bus
// monitor sees what the helper is told. Which key was pressed is looked at only to tell
// modifiers from other keys, and is neither kept nor sent.
//
// No imports: the entry file of each Shell version hands in the libraries, so this one
// body serves the legacy importer and ES modules alike.
/* exported TovrinService */

var TovrinService = class TovrinService {
  constructor(lib, extensionPath) {
    this._lib = lib;
    this._path = extensionPath;
    this._windows = new Map();  // Meta.Window -> its signal handler ids
    this._dirty = new Set();    // windows whose record changed since the last flush
    this._closed = [];          // ids of windows gone since the last flush
    this._flushId = 0;
    this._peers = new Map();        // private connection of a checked helper -> 'closed' id
    this._subscribers = new Map();  // private connection -> {counting}
    this._counts = {keys: 0, left: 0, right: 0, other: 0, scroll: 0};
    this._lastAt = {keys: 0, left: 0, right: 0, other: 0, scroll: 0};
    this._smoothScroll = 0;
    // Presses delivered straight to a client never reach the stage; the window's user
    // time, which the compositor moves on each key and button press, tells of them.
    this._pressTimes = [];       // [time, a modifier went down] since the last reading
    this._stageTimes = new Set();  // times of the presses the stage saw itself
    this._lastUserTime = 0;
    this._lastModifiers = 0;
    this._modifierPollId = 0;
    this._pending = false;
    this._capturedId = 0;
    this._inputFlushId = 0;
    this._signals = [];
    this._secure = false;
    this._handles = new Map();  // running remote-access handles -> their 'stopped' handler
    this._casting = false;
  }

  start() {
    const {Gio} = this._lib;
    this._uid = new Gio.Credentials().get_unix_user();
    // Exported on each private connection that passes the check.
    this._dbus = Gio.DBusExportedObject.wrapJSObject(this._readText('interface.xml'), this);
    this._startServer();
    this._finder = Gio.DBusExportedObject.wrapJSObject(this._readText('session-interface.xml'),
      this);
    this._finder.export(Gio.DBus.session, OBJECT_PATH);
    this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, 'com.tovrin.desktop.Shell',
      Gio.BusNameOwnerFlags.NONE, null, null);

    const {global, Main} = this._lib;
    const display = global.display;
    this._connect(display, 'window-created', (d, window) => this._track(window));
    this._connect(display, 'restacked', () => this._changed());
    this._connect(display, 'notify::focus-window', () => this._changed());
    this._connect(display, 'workareas-changed', () => this._changed());
    this._connect(global.workspace_manager, 'active-workspace-changed', () => this._changed());
    this._connect(Main.layoutManager, 'monitors-changed', () => this._changed());
    this._connect(this._lib.Shell.WindowTracker.get_default(), 'tracked-windows-changed', () => {
      for (const window of this._windows.keys()) this._dirty.add(window);
      this._changed();
    });
    for (const actor of global.get_window_actors()) this._track(actor.meta_window);

    // The purpose is the focused input's, the focus itself the input method's.
    if (Main.inputMethod) {
      this._connect(Main.inputMethod, 'notify::content-purpose', () => this._updateFlags());
    }
    this._connect(display, 'notify::focus-window', () => this._updateFlags());
    const controller = global.backend.get_remote_access_controller?.();
    if (controller) this._connect(controller, 'new-handle', (c, handle) => this._addHandle(handle));
  }

  stop() {
    const {Gio, GLib} = this._lib;
    this._setCapturing(false);
    if (this._flushId) GLib.source_remove(this._flushId);
    if (this._inputFlushId) GLib.source_remove(this._inputFlushId);
    this._flushId = this._inputFlushId = 0;
    for (const [object, id] of this._signals) object.disconnect(id);
    this._signals = [];
    for (const [window, ids] of this._windows) for (const id of ids) window.disconnect(id);
    this._windows.clear();
    for (const [handle, id] of this._handles) handle.disconnect(id);
    this._handles.clear();
    Gio.bus_unown_name(this._nameId);
    this._finder.unexport();
    this._finder = null;
    for (const [connection, id] of this._peers) {
      connection.disconnect(id);
      connection.close(null, null);
    }
    this._peers.clear();
    this._subscribers.clear();
    this._dbus.unexport();
    this._dbus = null;
    this._server.stop();
    this._server = null;
    GLib.unlink(this._socketPath);
  }

  // --- the private socket ---------------------------------------------------------

  _startServer() {
    const {Gio, GLib} = this._lib;
    const folder = GLib.build_filenamev([GLib.get_user_runtime_dir(), 'tovrin-shell']);
    GLib.mkdir_with_parents(folder, 0o700);
    const file = Gio.File.new_for_path(folder);
    const info = file.query_info('standard::type,unix::uid', Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS,
      null);
    if (info.get_file_type() !== Gio.FileType.DIRECTORY || info.get_attribute_uint32('unix::uid') !== this._uid)
      throw new Error(`${folder} is not a folder of this user`);
    // Whatever it was made with: only the user may enter it.
    file.set_attribute_uint32('unix::mode', 0o700, Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS, null);
    // A name of its own, so a second Shell of the user (a nested one) has its own socket.
    this._socketName = `shell-${GLib.uuid_string_random()}`;
    this._socketPath = GLib.build_filenamev([folder, this._socketName]);
    const escaped = Gio.dbus_address_escape_value
      ? Gio.dbus_address_escape_value(this._socketPath) : this._socketPath;
    // No auth observer: its signals come on the server's own threads, where GJS runs no
    // handler. The peer is checked once it is authenticated, before the connection reads
    // a single message of it.
    this._server = Gio.DBusServer.new_sync(`unix:path=${escaped}`, Gio.DBusServerFlags.NONE,
      Gio.dbus_generate_guid(), null, null);
    this._server.connect('new-connection', (server, connection) => this._onPeer(connection));
    this._server.start();
  }

  // Serves the connection if its peer is the user's registered helper; otherwise closes it.
  _onPeer(connection) {
    let executable = null;
    try {
      const credentials = connection.get_peer_credentials();
      if (credentials && credentials.get_unix_user() === this._uid)
        executable = this._lib.GLib.file_read_link(`/proc/${credentials.get_unix_pid()}/exe`);
    } catch (e) {
      executable = null;
    }
    if (executable === null || !this._readHelperPaths().includes(executable)) {
      connection.close(null, null);
      return false;
    }
    this._dbus.export(connection, OBJECT_PATH);
    this._peers.set(connection, connection.connect('closed', () => this._unsubscribe(connection)));
    return true;
  }

  // --- the bus interface ----------------------------------------------------------

  SubscribeAsync(params, invocation) {
    this._whenAllowed(invocation, connection => {
      // Those already subscribed hear what changed so far; the new one finds it in its state.
      this._flush();
      if (!this._subscribers.has(connection)) this._subscribers.set(connection, {counting: false});
      return this._stateVariant();
    });
  }

  GetStateAsync(params, invocation) {
    this._whenAllowed(invocation, () => this._stateVariant());
  }

  // The helper's barrier: every change made before this call is signalled before the
  // answer.
  PingAsync(params, invocation) {
    this._whenAllowed(invocation, () => {
      this._flush();
      return new this._lib.GLib.Variant('()', []);
    });
  }

  GetVersionAsync(params, invocation) {
    this._whenAllowed(invocation, () => new this._lib.GLib.Variant('(u)', [PROTOCOL_VERSION]));
  }

  SetCountingAsync(params, invocation) {
    this._whenAllowed(invocation, connection => {
      const [on] = params;
      const subscriber = this._subscribers.get(connection);
      if (subscriber) subscriber.counting = on;
      this._updateCapturing();
      return new this._lib.GLib.Variant('(b)', [this._capturedId !== 0]);
    });
  }

  GetInputAsync(params, invocation) {
    this._whenAllowed(invocation, () => this._inputVariant());
  }

  // On the session bus: where the private socket is.
  GetPrivateSocketAsync(params, invocation) {
    this._whenAllowed(invocation, () => new this._lib.GLib.Variant('(s)', [this._socketName]));
  }

  GetFlagsAsync(params, invocation) {
    this._whenAllowed(invocation, () => {
      this._updateFlags();
      return new this._lib.GLib.Variant('(bb)', [this._secure, this._casting]);
    });
  }

  // --- who may ask ----------------------------------------------------------------

  _readText(name) {
    const {GLib} = this._lib;
    const [, bytes] = GLib.file_get_contents(GLib.build_filenamev([this._path, name]));
    return new TextDecoder().decode(bytes);
  }

  // One absolute path a line.
  _readHelperPaths() {
    try {
      return this._readText('helper-path').split('\n').map(line => line.trim()).filter(Boolean);
    } catch (e) {
      return [];
    }
  }

  // A private connection was checked when it came; a caller on the session bus is checked
  // on each call (it asks once per connection).
  _whenAllowed(invocation, answer) {
    const {Gio, GLib} = this._lib;
    const connection = invocation.get_connection();
    const reply = () => {
      try {
        invocation.return_value(answer(connection));
      } catch (e) {
        invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', String(e));
      }
    };
    const refuse = () => invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
      'only the registered Tovrin helper may use this interface');
    if (connection !== Gio.DBus.session) {
      if (this._peers.has(connection)) reply();
      else refuse();
      return;
    }
    Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
      'GetConnectionUnixProcessID', new GLib.Variant('(s)', [invocation.get_sender()]),
      new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null, (bus, result) => {
        let executable = null;
        try {
          const [pid] = bus.call_finish(result).deepUnpack();
          executable = GLib.file_read_link(`/proc/${pid}/exe`);
        } catch (e) {
          executable = null;
        }
        // The helper path is read again so a fresh install needs no Shell restart.
        if (executable === null || !this._readHelperPaths().includes(executable)) {
          refuse();
          return;
        }
        reply();
      });
  }

  // The helper closed its connection (or it went away).
  _unsubscribe(connection) {
    const id = this._peers.get(connection);
    if (id === undefined) return;
    connection.disconnect(id);
    this._peers.delete(connection);
    this._dbus.unexport_from_connection(connection);
    this._subscribers.delete(connection);
    this._updateCapturing();
  }

  _emit(name, variant) {
    for (const connection of this._subscribers.keys()) this._emitOn(connection, name, variant);
  }

  // Signals of a private connection have no destination: its one peer is the helper.
  _emitOn(connection, name, variant) {
    try {
      connection.emit_signal(null, OBJECT_PATH, INTERFACE, name, variant);
    } catch (e) {
      // The connection closed; its 'closed' handler drops it.
    }
  }

  // --- windows, focus, workspace, monitors ----------------------------------------

  _connect(object, signal, handler) {
    this._signals.push([object, object.connect(signal, handler)]);
  }

  _track(window) {
    if (!window || this._windows.has(window)) return;
    const changed = () => {
      this._dirty.add(window);
      this._changed();
    };
    const ids = [
      'position-changed', 'size-changed', 'workspace-changed', 'shown', 'notify::minimized',
      'notify::fullscreen', 'notify::above', 'notify::wm-class', 'notify::window-type',
    ].map(signal => window.connect(signal, changed));
    ids.push(window.connect('unmanaged', () => this._untrack(window)));
    ids.push(window.connect('notify::user-time', () => this._onUserTime(window)));
    this._windows.set(window, ids);
    changed();
  }

  _untrack(window) {
    const ids = this._windows.get(window);
    if (!ids) return;
    for (const id of ids) window.disconnect(id);
    this._windows.delete(window);
    this._dirty.delete(window);
    this._closed.push(window.get_id());
    this._changed();
  }

  _changed() {
    this._pending = true;
    if (this._flushId || this._subscribers.size === 0) {
      if (this._subscribers.size === 0) {
        this._dirty.clear();
        this._closed = [];
        this._pending = false;
      }
      return;
    }
    // Said at once, so that a Peer Ping answered by the bus thread after this moment
    // tells the helper a "Changed" is on its way.
    this._emit('Pending', null);
    const {GLib} = this._lib;
    this._flushId = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
      this._flushId = 0;
      this._flush();
      return GLib.SOURCE_REMOVE;
    });
  }

  // Sends what changed since the last flush.
  _flush() {
    if (this._flushId) {
      this._lib.GLib.source_remove(this._flushId);
      this._flushId = 0;
    }
    const dirty = [...this._dirty].filter(window => this._windows.has(window));
    const closed = this._closed;
    this._dirty.clear();
    this._closed = [];
    if (this._pending && this._subscribers.size > 0)
      this._emit('Changed', this._changeVariant(dirty, closed));
    this._pending = false;
  }

  _kindOf(window) {
    const T = this._lib.Meta.WindowType;
    switch (window.get_window_type()) {
    case T.DESKTOP: return 1;
    case T.DOCK: return 2;
    case T.NOTIFICATION: return 3;
    case T.MENU: case T.DROPDOWN_MENU: case T.POPUP_MENU: case T.TOOLTIP: case T.COMBO:
    case T.DND: case T.OVERRIDE_OTHER:
      return 4;
    default: return 0;
    }
  }

  _record(window) {
    const frame = window.get_frame_rect();
    const workspace = window.is_on_all_workspaces() ? -1 : (window.get_workspace()?.index() ?? -1);
    const app = this._lib.Shell.WindowTracker.get_default().get_window_app(window);
    // The actor's opacity is the Shell's own effects at work (a window fading in), not
    // the window's: Wayland windows have none of their own.
    const alpha = 1;
    return [
      window.get_id(), window.get_pid(), frame.x, frame.y, frame.width, frame.height,
      this._kindOf(window), window.is_above(), window.minimized, window.is_fullscreen(),
      window.get_monitor(), workspace, app ? app.get_id() : '', window.get_wm_class() ?? '', alpha,
    ];
  }

  _stack() {
    const {global} = this._lib;
    const windows = global.display.sort_windows_by_stacking([...this._windows.keys()]);
    return windows.reverse().map(window => window.get_id());
  }

  _monitors() {
    const {global} = this._lib;
    const display = global.display;
    const workspace = global.workspace_manager.get_active_workspace();
    const monitors = [];
    for (let index = 0; index < display.get_n_monitors(); index++) {
      const bounds = display.get_monitor_geometry(index);
      const area = workspace.get_work_area_for_monitor(index);
      monitors.push([index, index === display.get_primary_monitor(), bounds.x, bounds.y,
        bounds.width, bounds.height, area.x, area.y, area.width, area.height]);
    }
    return monitors;
  }

  _tail() {
    const {global} = this._lib;
    const focus = global.display.focus_window;
    return [this._stack(), focus ? focus.get_id() : 0,
      global.workspace_manager.get_active_workspace_index(), this._monitors()];
  }

  _changeVariant(dirty, closed) {
    const {GLib} = this._lib;
    return new GLib.Variant(`(${STATE_SIGNATURE})`,
      [dirty.map(window => this._record(window)), closed, ...this._tail()]);
  }

  _stateVariant() {
    const {GLib} = this._lib;
    const state = [[...this._windows.keys()].map(window => this._record(window)), [],
      ...this._tail()];
    return new GLib.Variant(`((${STATE_SIGNATURE}))`, [state]);
  }

  // --- input counts ---------------------------------------------------------------

  _updateCapturing() {
    const counting = [...this._subscribers.values()].some(subscriber => subscriber.counting);
    this._setCapturing(counting);
  }

  _onUserTime(window) {
    if (!this._capturedId) return;
    this._updateFlags();
    const time = window.get_user_time();
    if (time === this._lastUserTime) return;
    this._lastUserTime = time;
    const modifiers = this._lib.global.get_pointer()[2];
    const modifierDown = (modifiers & ~this._lastModifiers & MODIFIER_BITS) !== 0;
    this._noteModifiers(modifiers);
    this._pressTimes.push([time, modifierDown]);
    this._scheduleInput();
  }

  // Which modifiers are held is watched while any is, so the next press can tell a
  // modifier going down from a key pressed with it.
  _noteModifiers(modifiers) {
    const {GLib} = this._lib;
    const changed = modifiers !== this._lastModifiers;
    this._lastModifiers = modifiers;
    if ((modifiers & MODIFIER_BITS) && !this._modifierPollId) {
      this._modifierPollId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 50, () => {
        const now = this._lib.global.get_pointer()[2];
        if (now !== this._lastModifiers) this._scheduleInput();
        this._lastModifiers = now;
        if (now & MODIFIER_BITS && this._capturedId) return GLib.SOURCE_CONTINUE;
        this._modifierPollId = 0;
        return GLib.SOURCE_REMOVE;
      });
    }
    if (changed) this._scheduleInput();
  }

  // Presses the stage did not see are key presses, unless a modifier went down.
  _takePressTimes() {
    for (const [time, modifierDown] of this._pressTimes) {
      if (modifierDown || this._stageTimes.has(time)) continue;
      this._counts.keys = (this._counts.keys + 1) >>> 0;
      this._lastAt.keys = this._lib.GLib.get_monotonic_time();
    }
    this._pressTimes = [];
    this._stageTimes.clear();
  }

  _setCapturing(on) {
    const {global} = this._lib;
    if (on && !this._capturedId) {
      this._capturedId = global.stage.connect('captured-event', (actor, event) => this._onEvent(event));
    } else if (!on && this._capturedId) {
      global.stage.disconnect(this._capturedId);
      this._capturedId = 0;
      this._pressTimes = [];
      this._stageTimes.clear();
      if (this._modifierPollId) this._lib.GLib.source_remove(this._modifierPollId);
      this._modifierPollId = 0;
    }
  }

  _onEvent(event) {
    const {Clutter, GLib} = this._lib;
    const E = Clutter.EventType;
    const type = event.type();
    let kind = null;
    if (type === E.KEY_PRESS) this._updateFlags();
    if (type === E.KEY_PRESS || type === E.BUTTON_PRESS) this._stageTimes.add(event.get_time());
    if (type === E.KEY_PRESS || type === E.KEY_RELEASE)
      this._noteModifiers(this._lib.global.get_pointer()[2]);
    if (type === E.KEY_PRESS) {
      if (!(event.get_flags() & (Clutter.EventFlags.FLAG_REPEATED ?? 0)) &&
          !MODIFIER_KEYSYMS.has(event.get_key_symbol())) {
        kind = 'keys';
      }
    } else if (type === E.BUTTON_PRESS) {
      const button = event.get_button();
      kind = button === 1 ? 'left' : button === 3 ? 'right' : 'other';
    } else if (type === E.SCROLL) {
      // Newer Shells mark the smooth twin of a wheel notch as emulated.
      if (event.get_flags() & (Clutter.EventFlags.FLAG_POINTER_EMULATED ?? 0))
        return Clutter.EVENT_PROPAGATE;
      const direction = event.get_scroll_direction();
      if (direction === Clutter.ScrollDirection.SMOOTH) {
        // A wheel sends each notch twice, discrete and smooth: the discrete one counts.
        // Touchpads send smooth deltas alone, counted in whole steps of one notch.
        if (event.get_scroll_source() === Clutter.ScrollSource.WHEEL)
          return Clutter.EVENT_PROPAGATE;
        const [dx, dy] = event.get_scroll_delta();
        this._smoothScroll += Math.abs(dx) + Math.abs(dy);
        const steps = Math.floor(this._smoothScroll);
        if (steps > 0) {
          this._smoothScroll -= steps;
          this._counts.scroll = (this._counts.scroll + steps) >>> 0;
          this._lastAt.scroll = GLib.get_monotonic_time();
          this._scheduleInput();
        }
      } else {
        kind = 'scroll';
      }
    }
    if (kind !== null) {
      this._counts[kind] = (this._counts[kind] + 1) >>> 0;
      this._lastAt[kind] = GLib.get_monotonic_time();
      this._scheduleInput();
    }
    return Clutter.EVENT_PROPAGATE;
  }

  // Readings go out at most every 30 ms, however fast the events come.
  _scheduleInput() {
    if (this._inputFlushId) return;
    const {GLib} = this._lib;
    this._inputFlushId = GLib.timeout_add(GLib.PRIORITY_DEFAULT, 30, () => {
      this._inputFlushId = 0;
      this._sendInput();
      return GLib.SOURCE_REMOVE;
    });
  }

  _sendInput() {
    if (this._inputFlushId) {
      this._lib.GLib.source_remove(this._inputFlushId);
      this._inputFlushId = 0;
    }
    this._takePressTimes();
    const variant = this._inputVariant();
    for (const [connection, subscriber] of this._subscribers) {
      if (subscriber.counting) this._emitOn(connection, 'Input', variant);
    }
  }

  // --- password entry and screen sharing ------------------------------------------

  _secureNow() {
    const {Clutter, Main} = this._lib;
    const im = Main.inputMethod;
    if (!im || !im.currentFocus) return false;
    const P = Clutter.InputContentPurpose;
    return im.content_purpose === P.PASSWORD || (P.PIN !== undefined && im.content_purpose === P.PIN);
  }

  _addHandle(handle) {
    if (this._handles.has(handle)) return;
    const id = handle.connect('stopped', () => {
      handle.disconnect(id);
      this._handles.delete(handle);
      this._updateFlags();
    });
    this._handles.set(handle, id);
    this._updateFlags();
  }

  // Says a flip at once. The presses counted so far happened before it: their reading
  // goes first, so the helper never credits them to the other state.
  _updateFlags() {
    const secure = this._secureNow();
    const casting = this._handles.size > 0;
    if (secure === this._secure && casting === this._casting) return;
    if (this._capturedId && (this._inputFlushId || this._pressTimes.length > 0)) this._sendInput();
    this._secure = secure;
    this._casting = casting;
    this._emit('Flags', new this._lib.GLib.Variant('(bb)', [secure, casting]));
  }

  _inputVariant() {
    const {GLib, global} = this._lib;
    const [x, y, modifiers] = global.get_pointer();
    const c = this._counts;
    const t = this._lastAt;
    return new GLib.Variant('(uuuuuuddxxxxx)', [c.keys, c.left, c.right, c.other, c.scroll,
      modifiers, x, y, t.keys, t.left, t.right, t.other, t.scroll]);
  }
};

// id, pid, frame, kind, above, minimized, fullscreen, monitor, workspace, app id,
// window class, opacity; then the closed ids, the stack front to back, the focused
// window, the active workspace and the monitors with their work areas.
// What the helper may rely on: see GetVersion in interface.xml.
const PROTOCOL_VERSION = 4;

const OBJECT_PATH = '/com/tovrin/desktop/Shell';
const INTERFACE = 'com.tovrin.desktop.Shell';

const STATE_SIGNATURE = 'a(tiddddubbbiissd)atattia(ibdddddddd)';

// Shift, Control, Alt (Mod1), Mod4, Super, Hyper and Meta; not the locks.
const MODIFIER_BITS = 0x1 | 0x4 | 0x8 | 0x40 | 0x4000000 | 0x8000000 | 0x10000000;

// Keys that only modify others (Clutter key symbols).
const MODIFIER_KEYSYMS = new Set([
  0xffe1, 0xffe2,  // Shift
  0xffe3, 0xffe4,  // Control
  0xffe5, 0xffe6,  // Caps Lock, Shift Lock
  0xffe7, 0xffe8,  // Meta
  0xffe9, 0xffea,  // Alt
  0xffeb, 0xffec,  // Super
  0xffed, 0xffee,  // Hyper
  0xff7f,          // Num Lock
  0xfe03, 0xfe11,  // ISO Level 3 and 5 shift
  0xff7e,          // Mode switch
]);
