"""A drag from another program, as a file manager or a browser makes it: a small GTK window in
its own process offers data of the given types, and the pointer drags it with real (XTEST) input.

    with DragSource({"text/uri-list": "file:///tmp/a.txt\\r\\n"}) as source:
        source.drag_to(x, y)          # screen position; returns once the drag has ended
        source.requested              # the types the drop target asked for

Run directly, the script is the source window itself:

    /usr/bin/python3 drag_source.py TYPES_JSON    (prints "ready WINDOW_ID X Y", then one line
                                                   "asked TYPE" per data request and "ended")
"""

from __future__ import annotations

import json
import subprocess
import sys
import threading
from pathlib import Path

# Where the source window sits: right of the notepad's window (placed at the screen's origin).
SOURCE_POSITION = (1500, 60)
SOURCE_SIZE = 120


def _run_source(types: dict[str, str]) -> None:
    import gi

    gi.require_version("Gtk", "3.0")
    gi.require_version("Gdk", "3.0")
    from gi.repository import Gdk, GLib, Gtk

    window = Gtk.Window(title="source de glisser")
    window.set_default_size(SOURCE_SIZE, SOURCE_SIZE)
    window.move(*SOURCE_POSITION)
    box = Gtk.EventBox()
    box.add(Gtk.Label(label="glisser"))
    window.add(box)
    # Text is offered as GTK programs offer it (UTF-8 targets first, then plain text); every
    # other type as the bytes given.
    targets = Gtk.TargetList.new([])
    names = []
    for name in types:
        if name == "text/plain":
            targets.add_text_targets(len(names))
        else:
            targets.add(Gdk.Atom.intern(name, False), 0, len(names))
        names.append(name)
    box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    box.drag_source_set_target_list(targets)

    def data_get(_widget, _context, selection, info, _time):
        name = names[info]
        print(f"asked {name}", flush=True)
        if name == "text/plain":
            selection.set_text(types[name], -1)
        else:
            selection.set(Gdk.Atom.intern(name, False), 8, types[name].encode())

    def drag_end(*_args):
        # The target asks for the data before it answers the drop: by now every request is out.
        print("ended", flush=True)

    box.connect("drag-data-get", data_get)
    box.connect("drag-end", drag_end)
    window.connect("destroy", Gtk.main_quit)

    def announce():
        gdk_window = window.get_window()
        x, y = gdk_window.get_origin()[1:]
        print(f"ready {gdk_window.get_xid()} {x} {y}", flush=True)
        return False

    window.connect("map-event", lambda *_args: GLib.idle_add(announce))
    window.show_all()
    Gtk.main()


class DragSource:
    """The source window in a process of its own; stopped by its PID on exit."""

    def __init__(self, types: dict[str, str]):
        self.types = types
        self.requested: list[str] = []
        self._ended = threading.Event()
        self._ready = threading.Event()
        self._process: subprocess.Popen | None = None
        self.window = ""
        self.origin = (0, 0)

    def __enter__(self) -> DragSource:
        self._process = subprocess.Popen(
            ["/usr/bin/python3", str(Path(__file__).resolve()), json.dumps(self.types)],
            stdout=subprocess.PIPE,
            text=True,
        )
        threading.Thread(target=self._read_reports, daemon=True).start()
        if not self._ready.wait(30):
            raise RuntimeError("the drag source window did not show")
        return self

    def __exit__(self, *_exc) -> None:
        if self._process is not None:
            self._process.terminate()
            self._process.wait(10)

    def _read_reports(self) -> None:
        for line in self._process.stdout:
            word, _, rest = line.strip().partition(" ")
            if word == "ready":
                window, x, y = rest.split()
                self.window, self.origin = window, (int(x), int(y))
                self._ready.set()
            elif word == "asked":
                self.requested.append(rest)
            elif word == "ended":
                self._ended.set()

    def drag_to(self, x: int, y: int, timeout: float = 30) -> None:
        """Presses the button on the source, moves the pointer to (x, y) on the screen in steps
        (GTK starts a drag past a few pixels of motion, and a target sees it enter, then move)
        and releases it there; returns once the source saw the drag end."""
        self._ended.clear()
        start_x, start_y = self.origin[0] + SOURCE_SIZE // 2, self.origin[1] + SOURCE_SIZE // 2
        _xdotool("mousemove", "--sync", str(start_x), str(start_y))
        _xdotool("mousedown", "1")
        steps = 12
        for step in range(1, steps + 1):
            _xdotool(
                "mousemove", str(start_x + (x - start_x) * step // steps), str(start_y + (y - start_y) * step // steps)
            )
            _xdotool("sleep", "0.05")
        # A last small move over the target: its drag-motion settles the action offered.
        _xdotool("mousemove", str(x + 1), str(y))
        _xdotool("sleep", "0.2")
        _xdotool("mousemove", str(x), str(y))
        _xdotool("sleep", "0.2")
        _xdotool("mouseup", "1")
        if not self._ended.wait(timeout):
            raise RuntimeError("the drag did not end")


def _xdotool(*args: str) -> None:
    subprocess.run(["xdotool", *args], check=True, capture_output=True, timeout=30)


if __name__ == "__main__":
    _run_source(json.loads(sys.argv[1]))
