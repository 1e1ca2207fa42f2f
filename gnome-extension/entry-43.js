// GNOME Shell 43 and 44: legacy imports around the shared service.
/* exported init */
const ExtensionUtils = imports.misc.extensionUtils;
const {Gio, GLib, Meta, Shell, Clutter} = imports.gi;
const Main = imports.ui.main;

const Me = ExtensionUtils.getCurrentExtension();
const {TovrinService} = Me.imports.service;

class TovrinExtension {
  enable() {
    this._service = new TovrinService({Gio, GLib, Meta, Shell, Clutter, Main, global}, Me.path);
    this._service.start();
  }

  disable() {
    this._service.stop();
    this._service = null;
  }
}

function init() {
  return new TovrinExtension();
}
