// The Tovrin helper's view into the Shell: the windows front to back, the focus, the
// workspace and the monitors' work areas, kept current in the helper by signals, and
// counts of key presses, clicks and scroll steps while the helper asks for them.
//
// It also says when a password is being typed (the focused text input's purpose is a
// password or PIN, in a client or in the Shell's own dialogs) and whether any screen-cast
// or remote-desktop session runs (the sessions behind the Shell's sharing indicator).
//
// Only the registered helper is answered: the caller's executable, as the bus knows its
// process, must be one of the paths in "helper-path" (the install script writes the
// helper's there; it is read again for each new caller, so no restart is needed). Signals go to
// the subscribed helpers alone, never to the whole bus. Which key was pressed is looked
// at only to tell modifiers from other keys, and is neither kept nor sent.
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
    this._subscribers = new Map();  // unique bus name -> {watch, counting}
    this._allowed = new Set();      // unique names whose executable was checked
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
    const xml = this._readText('interface.xml');
    this._dbus = Gio.DBusExportedObject.wrapJSObject(xml, this);
    this._dbus.export(Gio.DBus.session, '/com/tovrin/desktop/Shell');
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
    for (const subscriber of this._subscribers.values()) Gio.bus_unwatch_name(subscriber.watch);
    this._subscribers.clear();
    Gio.bus_unown_name(this._nameId);
    this._dbus.unexport();
    this._dbus = null;
  }

  // --- the bus interface ----------------------------------------------------------

  SubscribeAsync(params, invocation) {
    this._whenAllowed(invocation, sender => {
      // Those already subscribed hear what changed so far; the new one finds it in its state.
      this._flush();
      if (!this._subscribers.has(sender)) {
        const watch = this._lib.Gio.bus_watch_name_on_connection(this._lib.Gio.DBus.session,
          sender, this._lib.Gio.BusNameWatcherFlags.NONE, null, () => this._unsubscribe(sender));
        this._subscribers.set(sender, {watch, counting: false});
      }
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
    this._whenAllowed(invocation, sender => {
      const [on] = params;
      const subscriber = this._subscribers.get(sender);
      if (subscriber) subscriber.counting = on;
      this._updateCapturing();
      return new this._lib.GLib.Variant('(b)', [this._capturedId !== 0]);
    });
  }

  GetInputAsync(params, invocation) {
    this._whenAllowed(invocation, () => this._inputVariant());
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

  _whenAllowed(invocation, answer) {
    const {Gio, GLib} = this._lib;
    const sender = invocation.get_sender();
    const reply = () => {
      try {
        invocation.return_value(answer(sender));
      } catch (e) {
        invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', String(e));
      }
    };
    if (this._allowed.has(sender)) {
      reply();
      return;
    }
    const refuse = () => invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
      'only the registered Tovrin helper may use this interface');
    Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus', 'org.freedesktop.DBus',
      'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
      new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null, (connection, result) => {
        let executable = null;
        try {
          const [pid] = connection.call_finish(result).deepUnpack();
          executable = GLib.file_read_link(`/proc/${pid}/exe`);
        } catch (e) {
          executable = null;
        }
        // The helper path is read again so a fresh install needs no Shell restart.
        if (executable === null || !this._readHelperPaths().includes(executable)) {
          refuse();
          return;
        }
        this._allowed.add(sender);
        reply();
      });
  }

  _unsubscribe(sender) {
    const subscriber = this._subscribers.get(sender);
    if (!subscriber) return;
    this._lib.Gio.bus_unwatch_name(subscriber.watch);
    this._subscribers.delete(sender);
    this._allowed.delete(sender);
    this._updateCapturing();
  }

  _emit(name, variant) {
    for (const sender of this._subscribers.keys()) {
      try {
        this._lib.Gio.DBus.session.emit_signal(sender, '/com/tovrin/desktop/Shell',
          'com.tovrin.desktop.Shell', name, variant);
      } catch (e) {
        // The subscriber left; its watch drops it.
      }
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
    for (const [sender, subscriber] of this._subscribers) {
      if (!subscriber.counting) continue;
      try {
        this._lib.Gio.DBus.session.emit_signal(sender, '/com/tovrin/desktop/Shell',
          'com.tovrin.desktop.Shell', 'Input', variant);
      } catch (e) {
        // gone; its watch drops it
      }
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
const PROTOCOL_VERSION = 3;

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
