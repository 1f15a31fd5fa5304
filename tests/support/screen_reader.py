"""What a screen reader meets in the real program: the accessibility bus beside a private
session bus, and the program's objects read through AT-SPI (pyatspi) as an assistive
technology reads them.

`AccessibilityBus` must be entered before `pyatspi` is first imported in the process: the
library finds the bus through the session bus it is given at that moment.
"""

from __future__ import annotations

import json
import os
import queue
import subprocess
import sys
import threading
from typing import Any, Callable, Iterator

import process_tree
from notepad_harness import PATIENCE, HarnessError, SessionBus, wait_for

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


class AccessibilityBus:
    """The accessibility bus of `session` (and through it the registry), for this process and
    for programs started with `accessible_environment`."""

    def __init__(self, session: SessionBus) -> None:
        self.session = session
        self.process: subprocess.Popen | None = None

    def __enter__(self) -> "AccessibilityBus":
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.session.address
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.session.address)
        self.process = subprocess.Popen(
            [LAUNCHER, "--launch-immediately"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        # The launcher answers on the session bus once its own bus runs.
        wait_for_quietly(self._answers, PATIENCE, "the accessibility bus")
        return self

    def _answers(self) -> bool:
        if self.process.poll() is not None:
            raise HarnessError(f"{LAUNCHER} ended with status {self.process.returncode}")
        result = subprocess.run(
            [
                "dbus-send",
                "--session",
                "--print-reply",
                "--dest=org.a11y.Bus",
                "/org/a11y/bus",
                "org.a11y.Bus.GetAddress",
            ],
            env=dict(os.environ),
            capture_output=True,
            text=True,
        )
        return result.returncode == 0 and "unix:" in result.stdout

    def __exit__(self, *exc: object) -> None:
        if self.process is not None:
            process_tree.stop_tree(self.process)


def accessible_environment(env: dict[str, str]) -> dict[str, str]:
    """A program environment (see notepad_harness.program_environment) with GTK's bridge to the
    accessibility bus left on."""
    return {name: value for name, value in env.items() if name not in ("NO_AT_BRIDGE", "GTK_A11Y")}


def wait_for_quietly(predicate: Callable[[], Any], timeout: float, what: str, interval: float = 0.1) -> Any:
    """Polls `predicate` until it is truthy (see notepad_harness.wait_for), letting the events
    that came meanwhile be heard."""

    def heard_then_asked() -> Any:
        pump_events()
        return predicate()

    return wait_for(heard_then_asked, timeout, what, interval)


def pump_events() -> None:
    from gi.repository import GLib

    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def pyatspi():
    import pyatspi as module

    return module


def application(name: str = "tessavin-notepad", timeout: float = PATIENCE):
    """The program's application object on the bus, once it is there."""

    def found():
        for app in pyatspi().Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        return None

    return wait_for_quietly(found, timeout, f"the application {name!r} on the accessibility bus")


def walk(root) -> Iterator[Any]:
    """`root` and every object below it that is showing or focusable, depth first."""
    pending = [root]
    while pending:
        node = pending.pop()
        if node is None:
            continue
        yield node
        try:
            pending += reversed([child for child in node])
        except Exception:  # gone meanwhile (the page changed under the walk)
            continue


def has_state(node, state) -> bool:
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def role_of(node) -> str:
    try:
        return node.getRoleName()
    except Exception:
        return ""


def name_of(node) -> str:
    try:
        return node.name or ""
    except Exception:
        return ""


def text_of(node) -> str:
    """The whole text of an object with a text interface, "" for one without."""
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def find(root, role: str, name: str | Callable[[str], bool], *, showing: bool = True):
    """The first object of `role` (AT-SPI's role name, e.g. "entry", "menu item") whose name is
    `name` (or passes it), or None."""
    matches = name if callable(name) else (lambda found: found == name)
    showing_state = pyatspi().STATE_SHOWING
    for node in walk(root):
        if role_of(node) == role and matches(name_of(node)):
            if not showing or has_state(node, showing_state):
                return node
    return None


def wait_for_object(root, role: str, name: str | Callable[[str], bool], timeout: float = PATIENCE, **options):
    return wait_for_quietly(lambda: find(root, role, name, **options), timeout, f"a {role} named {name!r}")


def press(node) -> None:
    """Does an object's first action (a button's or menu item's click), as a screen reader's
    « activate » does."""
    action = node.queryAction()
    if action.nActions < 1 or not action.doAction(0):
        raise HarnessError(f"{role_of(node)} {name_of(node)!r} has no action that ran")


def focused(root):
    """The object that has the keyboard focus, or None."""
    state = pyatspi().STATE_FOCUSED
    found = None
    for node in walk(root):
        if has_state(node, state):
            found = node  # the deepest one: the web view and its document are focused too
    return found


class Announcements:
    """What the program says aloud without a focus change, in order: the text of everything
    added to a live region (aria-live, alerts) of the page, and apart from it the name of each
    object of role notification that starts showing, which is what Orca speaks. Apart again,
    "role name" of each object that takes the focus: heard from the page only when the listener
    started before the program, since the engine's sandboxed web process sends its focus events
    only to the listeners it found at its start.

    A listener process of its own hears it as a screen reader does, at once: the page clears its
    announcements a moment after making them, too soon for a test busy with its keys.
    """

    def __init__(self) -> None:
        self.heard: list[str] = []
        self.notified: list[str] = []
        self.focused: list[str] = []
        self.process: subprocess.Popen | None = None
        self._lines: queue.Queue[str] = queue.Queue()

    def __enter__(self) -> "Announcements":
        self.process = subprocess.Popen(
            [sys.executable, __file__, "--listen"], stdout=subprocess.PIPE, text=True, env=dict(os.environ)
        )
        threading.Thread(target=self._read, daemon=True).start()
        if self._lines.get(timeout=PATIENCE) != ["listening", ""]:
            raise HarnessError("the announcement listener did not start")
        return self

    def _read(self) -> None:
        for line in self.process.stdout:
            self._lines.put(json.loads(line))

    def __exit__(self, *exc: object) -> None:
        if self.process is not None:
            process_tree.stop(self.process)
            self.process.stdout.close()

    def _collect(self) -> None:
        while not self._lines.empty():
            kind, said = self._lines.get()
            {"notification": self.notified, "focus": self.focused}.get(kind, self.heard).append(said)

    def wait_for(self, expected: str | Callable[[str], bool], timeout: float = PATIENCE) -> str:
        """The first announcement of a live region since the last `clear` that is `expected`
        (or passes it)."""
        return self._wait(self.heard, expected, timeout)

    def wait_for_notification(self, expected: str | Callable[[str], bool], timeout: float = PATIENCE) -> str:
        """The first notification shown since the last `clear` that is `expected`."""
        return self._wait(self.notified, expected, timeout)

    def wait_for_focus(
        self, expected: str | Callable[[str], bool], timeout: float = PATIENCE, *, after: str | None = None
    ) -> str:
        """The first object ("role name") that took the focus since the last `clear` (and after
        the object `after` took it, when given) that is `expected`."""
        return self._wait(self.focused, expected, timeout, after)

    def _wait(
        self, said: list[str], expected: str | Callable[[str], bool], timeout: float, after: str | None = None
    ) -> str:
        matches = expected if callable(expected) else (lambda text: text == expected)

        def found():
            self._collect()
            since = said.index(after) + 1 if after in said else len(said) if after is not None else 0
            return next((text for text in said[since:] if matches(text)), None)

        try:
            return wait_for_quietly(found, timeout, "")
        except HarnessError:
            raise HarnessError(f"never heard {expected!r} within {timeout}s; heard {said!r}") from None

    def clear(self) -> None:
        self._collect()
        self.heard.clear()
        self.notified.clear()
        self.focused.clear()


def _live(node) -> bool:
    try:
        attributes = dict(item.split(":", 1) for item in node.getAttributes() if ":" in item)
    except Exception:
        return False
    return attributes.get("container-live") in ("polite", "assertive")


def _listen() -> None:
    atspi = pyatspi()

    def added(event) -> None:
        if not _live(event.source):
            return
        said = (text_of(event.any_data) or name_of(event.any_data)).strip("\u00a0 \n")
        if said:
            print(json.dumps(["live", said]), flush=True)

    def shown(event) -> None:
        if event.detail1 and role_of(event.source) == "notification":
            # Read afresh: this listener hears no name changes, which keep a cached name up to date.
            event.source.clearCache()
            print(json.dumps(["notification", name_of(event.source)]), flush=True)

    def focus(event) -> None:
        if event.detail1:
            event.source.clearCache()
            print(json.dumps(["focus", f"{role_of(event.source)} {name_of(event.source)}"]), flush=True)

    atspi.Registry.registerEventListener(added, "object:children-changed:add")
    atspi.Registry.registerEventListener(focus, "object:state-changed:focused")
    atspi.Registry.registerEventListener(shown, "object:state-changed:showing")
    print(json.dumps(["listening", ""]), flush=True)
    atspi.Registry.start()


if __name__ == "__main__":
    _listen()
