#!/usr/bin/env python3
"""A small host for TovrinHelper, using the standard library only.

It starts the helper from the app bundle, waits for "hello", asks for the displays and a
snapshot, turns input counting on, prints the events that come for a few seconds,
changes the icon colour and quits cleanly. Exit status 0 when every reply came.

    python3 examples/host.py --bundle=build/release/Tovrin.app [--seconds=5] [--colour=green]
"""

import argparse
import json
import os
import queue
import subprocess
import sys
import threading
import time

EVENTS = {"frontmostFullscreen", "screenCapture", "appLaunched", "appActivated",
          "appTerminated", "spaceChanged", "input"}


class Helper:
    """The helper as a child process: one reader thread turns its lines into a queue."""

    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, bufsize=0)
        self.lines = queue.Queue()
        self.next_id = 1
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            self.lines.put(json.loads(raw))  # every line is one JSON object, valid UTF-8
        self.lines.put(None)  # the helper has ended

    def send(self, command):
        self.process.stdin.write((json.dumps(command, separators=(",", ":")) + "\n").encode())

    def ask(self, command_type, **members):
        """Sends a command with a fresh id; returns the id to wait for."""
        command_id = self.next_id
        self.next_id += 1
        self.send({"type": command_type, "id": command_id, **members})
        return command_id

    def wait_for(self, wanted, timeout, on_other):
        """The first line `wanted` accepts; the others go to `on_other`."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                return None
            if line is None:
                return None
            if wanted(line):
                return line
            on_other(line)

    def reply(self, command_id, timeout=5.0, on_other=None):
        """The reply to `command_id` (a reply or its error line), by id, not by position:
        "inputAccess" and "appIcon" replies may come after replies to later commands."""
        return self.wait_for(lambda line: line.get("id") == command_id, timeout,
                             on_other or print_event)

    def quit(self, timeout=5.0):
        """"quit", then the end of its output: the helper finishes queued icon work first.
        Closing standard input alone would end it at once and lose such replies."""
        self.send({"type": "quit"})
        self.process.stdin.close()
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


def print_event(line):
    if line["type"] == "input":
        print("input: %d keys, %d clicks, %d scrolls" % (
            line["keys"], line["left"] + line["right"] + line["other"], line["scrolls"]))
    elif line["type"] in EVENTS or line["type"] == "snapshot":
        print("event:", json.dumps(line, separators=(",", ":")))
    else:
        print("line:", json.dumps(line, separators=(",", ":")))


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--bundle", required=True, help="the Tovrin.app folder")
    options.add_argument("--seconds", type=float, default=5.0, help="how long to print events")
    options.add_argument("--colour", default="green", help="the icon colour to switch to")
    arguments = options.parse_args()

    bundle = os.path.abspath(arguments.bundle)
    # Started from inside the bundle, so that it can change the bundle's icon.
    helper = Helper(os.path.join(bundle, "Contents", "Resources", "TovrinHelper"))
    failures = []

    hello = helper.wait_for(lambda line: True, 5.0, print_event)
    if not hello or hello["type"] != "hello":
        sys.exit("no hello from the helper")
    print("hello: protocol %d, pid %d" % (hello["version"], hello["pid"]))

    displays = helper.reply(helper.ask("displays"))
    if displays and displays["type"] == "displays":
        print("displays:", ", ".join("%dx%d%s" % (d["w"], d["h"], " (main)" if d["main"] else "")
                                     for d in displays["displays"]) or "none")
    else:
        failures.append("displays")

    snapshot = helper.reply(helper.ask("snapshot"))
    if snapshot is None:
        failures.append("snapshot")
    elif snapshot["type"] == "error":
        print("snapshot:", snapshot["message"])  # no desktop: "window list unavailable"
    else:
        print("snapshot: %d windows, dock %s" % (len(snapshot["windows"]), snapshot["dock"]))

    access = helper.reply(helper.ask("inputAccess"))
    if access and access["type"] == "inputAccess":
        print("input access: listen %s, post %s" % (access["listen"], access["post"]))
    else:
        failures.append("inputAccess")

    helper.send({"type": "setInputCounting", "on": True})
    print("counting input for %g s" % arguments.seconds)
    helper.wait_for(lambda line: False, arguments.seconds, print_event)
    helper.send({"type": "setInputCounting", "on": False})

    icon = os.path.join(bundle, "Contents", "Resources", "app-icons", arguments.colour + ".png")
    changed = helper.reply(helper.ask("setAppIcon", colour=arguments.colour, icon=icon))
    if changed and changed["type"] == "appIcon":
        print("icon:", arguments.colour if changed["ok"] else changed["error"])
        if not changed["ok"]:
            failures.append("appIcon: " + changed["error"])
    else:
        failures.append("appIcon")

    status = helper.quit()
    print("the helper ended with status", status)
    if status != 0:
        failures.append("exit status %s" % status)
    if failures:
        sys.exit("no good answer for: " + ", ".join(failures))


if __name__ == "__main__":
    main()
