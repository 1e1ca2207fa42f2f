// GNOME Shell 45 and later: an ES module around the shared service.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import Clutter from 'gi://Clutter';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {TovrinService} from './service.js';

export default class TovrinExtension extends Extension {
  enable() {
    this._service = new TovrinService({Gio, GLib, Meta, Shell, Clutter, Main, global}, this.path);
    this._service.start();
  }

  disable() {
    this._service.stop();
    this._service = null;
  }
}
