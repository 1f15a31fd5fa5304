"""Runs the real program for end-to-end tests: the local HTTPS server, the notepad
with its own HOME, a WebDriver session on it, and X11 helpers.

Everything started here is stopped by its PID; use the classes as context managers.
Run under `xvfb-run -a` with /usr/bin/python3 (Debian's selenium and pytest).
"""

from __future__ import annotations

import contextlib
import ctypes
import ctypes.util
import json
import os
import re
import select
import socket
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Any, Callable, Collection, Sequence

import process_tree

EDITOR_PORT = 47443
BROWSER_NAME = "tessavin-notepad"

# How long to wait for something that is bound to happen (a page, a window, an answer) before
# calling it a failure. Every wait ends as soon as its condition holds, so this only matters
# when something is broken; it is generous because a loaded machine is many times slower
# than an idle one, and well inside the CTest TIMEOUT of a case so that the failure says what
# was awaited.
PATIENCE = 60.0

_WINDOW_POLL = 0.1  # between two looks at the windows: each look starts X clients
_READ_BACK_WAIT = 10.0  # for a typed field to read back right, before typing it again
_CONFIRM_WAIT = 1.0  # for a file dialog to close after a Return, before pressing another


class HarnessError(RuntimeError):
    pass


def ctest_setting(name: str) -> str:
    """A value that CTest hands to the test in its environment."""
    value = os.environ.get(name)
    if not value:
        raise HarnessError(f"{name} is not set: run these tests through ctest")
    return value


def wait_for(predicate: Callable[[], Any], timeout: float, what: str, interval: float = 0.05) -> Any:
    """Polls until predicate() is truthy and returns its value; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class DevServer:
    """tessavin-devserver on 127.0.0.1, serving `root`; `record` collects POSTs to /__record."""

    def __init__(
        self,
        binary: Path,
        root: Path,
        port: int = EDITOR_PORT,
        *,
        cert: Path | None = None,
        key: Path | None = None,
        http: bool = False,
        record: Path | None = None,
    ) -> None:
        self.command = [str(binary), "--root", str(root), "--port", str(port)]
        if http:
            self.command.append("--http")
        else:
            self.command += ["--cert", str(cert), "--key", str(key)]
        if record is not None:
            self.command += ["--record", str(record)]
        self.record = record
        self.scheme = "http" if http else "https"
        self.port = port
        self.process: subprocess.Popen | None = None

    busy_timeout = 90.0

    def __enter__(self) -> "DevServer":
        # Another test run may hold the port for a while (the editor port is fixed): wait for it.
        self.port = wait_for(self._start, self.busy_timeout, f"port {self.port} to be free", 0.5)
        return self

    def _start(self) -> int | None:
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if line.startswith("listening on "):
            return int(line.split()[-1])
        self.process.wait()
        error = self.process.stderr.read()
        self.process.stdout.close()
        self.process.stderr.close()
        self.process = None
        if "cannot listen" not in error:
            raise HarnessError(f"server did not start: {self.command}: {error.strip()}")
        return None

    def __exit__(self, *exc: object) -> None:
        if self.process is not None:
            process_tree.stop(self.process)
            self.process.stdout.close()
            self.process.stderr.close()

    def url(self, path: str = "/") -> str:
        return f"{self.scheme}://localhost:{self.port}{path}"

    def records(self) -> list[Any]:
        """The JSON bodies posted to /__record so far, in order."""
        if self.record is None or not self.record.exists():
            return []
        return [json.loads(line) for line in self.record.read_text().splitlines() if line]


class SessionBus:
    """A private D-Bus session bus, so that nothing autolaunches one that outlives the test."""

    def __enter__(self) -> "SessionBus":
        output = subprocess.run(
            ["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
            check=True,
            capture_output=True,
            text=True,
        ).stdout.split()
        self.address, self.pid = output[0], int(output[1])
        return self

    def __exit__(self, *exc: object) -> None:
        process_tree.stop_pid(self.pid)


def program_environment(
    home: Path, bus: SessionBus | None = None, extra: dict[str, str] | None = None
) -> dict[str, str]:
    """The environment of a program run: its own HOME and XDG folders below it."""
    env = {
        name: value
        for name, value in os.environ.items()
        if not name.startswith("XDG_") and name != "DBUS_SESSION_BUS_ADDRESS"
    }
    home.mkdir(parents=True, exist_ok=True)
    env.update(HOME=str(home), NO_AT_BRIDGE="1", GTK_A11Y="none", LANG="C.UTF-8")
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address if bus else "disabled:"
    env.update(extra or {})
    return env


class Notepad:
    """The program started directly (no WebDriver)."""

    def __init__(self, binary: Path, env: dict[str, str], args: Sequence[str] = (), cwd: Path | None = None) -> None:
        self.command = [str(binary), *args]
        self.env = env
        self.cwd = cwd
        self.process: subprocess.Popen | None = None
        self._errors = tempfile.TemporaryFile()  # its standard error, to say why it ended

    def __enter__(self) -> "Notepad":
        self.process = subprocess.Popen(
            self.command, env=self.env, cwd=self.cwd, stdout=subprocess.DEVNULL, stderr=self._errors
        )
        return self

    def __exit__(self, *exc: object) -> None:
        if self.process is not None:
            process_tree.stop(self.process)
        self._errors.close()

    @property
    def pid(self) -> int:
        return self.process.pid

    def main_window(self, timeout: float = PATIENCE) -> str:
        """The X11 id of the main window, once it is viewable."""

        def shown() -> list[str]:
            if self.process.poll() is not None:
                self._errors.seek(0)
                said = self._errors.read()[-2000:].decode(errors="replace").strip()
                raise HarnessError(
                    f"the program ended with status {self.process.returncode} " f"before showing its window: {said!r}"
                )
            return window_ids(**main_window_criteria(self.pid))[:1]

        return wait_for(shown, timeout, "the main window", _WINDOW_POLL)[0]


def main_window_criteria(pid: int) -> dict[str, Any]:
    """Criteria (see window_ids) of the program's main window: the product's title, and no role,
    unlike the message boxes that share the title."""
    return {"pid": pid, "name": "^Tessavin Notepad$", "role": "^$"}


class DriverSession:
    """A WebDriver session on the program, through WebKitWebDriver.

    `driver` is a selenium WebDriver; the program runs with `env` (its own HOME), as `user`
    (a name, with that user's groups) when given.
    """

    def __init__(
        self,
        binary: Path,
        env: dict[str, str],
        args: Sequence[str] = (),
        timeout: float = PATIENCE,
        cwd: Path | None = None,
        user: str | None = None,
    ) -> None:
        self.binary = Path(binary).resolve()
        self.user = user
        self.cwd = cwd
        self.env = env
        self.args = list(args)
        self.timeout = timeout
        self.driver_process: subprocess.Popen | None = None
        self.driver = None
        self.program_pid: int | None = None

    def __enter__(self) -> "DriverSession":
        from selenium import webdriver
        from selenium.webdriver.remote.remote_connection import RemoteConnection

        port = free_port()
        as_user = {} if self.user is None else {"user": self.user, "group": self.user, "extra_groups": []}
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={port}", "--host=local"],
            env=self.env,
            cwd=self.cwd,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            **as_user,
        )
        try:
            wait_for(lambda: self._driver_listening(port), PATIENCE, "WebKitWebDriver")
            options = webdriver.WebKitGTKOptions()
            options.binary_location = str(self.binary)
            options.add_argument("--automation")
            for arg in self.args:
                options.add_argument(arg)
            options.set_capability("browserName", BROWSER_NAME)
            # A program that never allows automation would leave new-session hanging.
            RemoteConnection.set_timeout(self.timeout)
            self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
            self.driver.set_script_timeout(self.timeout)
            self.program_pid = self._find_program()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _driver_listening(self, port: int) -> bool:
        if self.driver_process.poll() is not None:  # e.g. another process took the port first
            raise HarnessError(f"WebKitWebDriver --port={port} ended with status " f"{self.driver_process.returncode}")
        return _port_open(port)

    def _find_program(self) -> int | None:
        for pid in process_tree.children(self.driver_process.pid):
            with contextlib.suppress(OSError):
                if Path(f"/proc/{pid}/exe").resolve() == self.binary:
                    return pid
        return None

    def __exit__(self, *exc: object) -> None:
        program = self.program_pid or (self.driver_process and self._find_program())
        if self.driver is not None:
            with contextlib.suppress(Exception):
                self.driver.quit()
        if program:
            process_tree.stop_pid(program)
        if self.driver_process is not None:
            process_tree.stop(self.driver_process)

    # Page helpers -------------------------------------------------------------------------

    def wait_for_page(self, url: str, timeout: float = PATIENCE) -> None:
        """Waits until the top document is `url` and has finished loading."""
        from selenium.common.exceptions import WebDriverException

        seen: list[Any] = [None]

        def loaded() -> bool:
            if self.program_pid and not process_tree.alive(self.program_pid):
                raise HarnessError(f"the program ended while waiting for the page {url}")
            try:
                seen[0] = self.driver.execute_script("return [location.href, document.readyState]")
            except WebDriverException as error:  # the script met a navigation
                seen[0] = f"{type(error).__name__}: {error.msg}"
                return False
            return seen[0] == [url, "complete"]

        try:
            wait_for(loaded, timeout, f"the page {url}")
        except HarnessError as error:
            raise HarnessError(f"{error}; last seen: {seen[0]}") from None

    def invoke(self, name: str, args: Any = None) -> dict[str, Any]:
        """Calls __TESSAVIN__.core.invoke in the current frame: {"ok": value} or {"error": text}."""
        return self.driver.execute_async_script(
            """
            const [name, args, done] = arguments;
            const settled = (key) => (value) => done({[key]: value === undefined ? null : value});
            try {
              window.__TESSAVIN__.core.invoke(name, args ?? undefined)
                .then(settled('ok'), settled('error'));
            } catch (error) {
              done({thrown: String(error)});
            }
            """,
            name,
            args,
        )

    def start_call(self, expression: str) -> None:
        """Starts `expression` (a promise) and keeps its outcome for `call_result`."""
        self.driver.execute_script(
            """
            window.__pendingCall = {done: false};
            Promise.resolve().then(() => (0, eval)(arguments[0])).then(
              (value) => Object.assign(window.__pendingCall, {done: true, ok: value ?? null}),
              (error) => Object.assign(window.__pendingCall, {done: true, error: String(error)}));
            """,
            expression,
        )

    def call_result(self, timeout: float = PATIENCE) -> dict[str, Any]:
        result = wait_for(
            lambda: self.driver.execute_script(
                "return window.__pendingCall && window.__pendingCall.done ? window.__pendingCall : null"
            ),
            timeout,
            "the call's answer",
        )
        result.pop("done")
        return result


def _port_open(port: int) -> bool:
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


# X11 ------------------------------------------------------------------------------------------
#
# A window is looked for by criteria (pid, and regular expressions on WM_NAME and
# WM_WINDOW_ROLE), and an action on it that fails is tried again after a fresh look: an id
# found a moment ago may name a window that is gone, or one that is not viewable yet. No window
# manager runs under Xvfb, so the tests give the focus themselves and type real (XTEST) keys:
# synthetic events sent to a window are ignored by the program.


def xdotool(*args: str, check: bool = True) -> str:
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=PATIENCE)
    if check and result.returncode != 0:
        raise HarnessError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def window_ids(
    *, pid: int | None = None, name: str | None = None, role: str | None = None, exclude: Collection[str] = ()
) -> list[str]:
    """Viewable windows matching every given criterion, except the ids in `exclude`; name and
    role are regular expressions matched against WM_NAME and WM_WINDOW_ROLE (a window without
    a role has "")."""
    selector = ["--pid", str(pid)] if pid is not None else ["--name", "."]
    output = _search_windows("--onlyvisible", *selector)
    found = []
    for window in output.split():
        if window in exclude:
            continue
        if name is not None and not re.search(name, _text_property(window, "WM_NAME")):
            continue
        if role is not None and not re.search(role, _text_property(window, "WM_WINDOW_ROLE")):
            continue
        found.append(window)
    return found


def _search_windows(*criteria: str) -> str:
    """`xdotool search`'s output. The search walks the whole window tree, and a window destroyed
    during the walk (a program that just ended, whose windows the X server is still taking down)
    ends xdotool with BadWindow and no output: the walk is then made again."""
    for _ in range(20):
        result = subprocess.run(["xdotool", "search", *criteria], capture_output=True, text=True, timeout=PATIENCE)
        if "X Error" not in result.stderr:
            return result.stdout.strip()
    raise HarnessError(f"xdotool search {' '.join(criteria)} kept failing: {result.stderr.strip()}")


def _text_property(window: str, name: str) -> str:
    """A string property's value, or "" when the window has none (or is gone)."""
    output = subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True).stdout
    match = re.search(r'= "(.*)"$', output.strip())
    return match.group(1) if match else ""


def _describe(criteria: dict[str, Any]) -> str:
    return "a window " + ", ".join(f"{key}={value!r}" for key, value in criteria.items() if key != "exclude")


def wait_for_window(timeout: float = PATIENCE, **criteria: Any) -> str:
    """The first viewable window matching `criteria` (see window_ids), once there is one."""
    return wait_for(lambda: window_ids(**criteria)[:1], timeout, _describe(criteria), _WINDOW_POLL)[0]


def wait_until_gone(window: str, timeout: float = PATIENCE) -> None:
    """Waits until `window` is no longer viewable (closed, or at least hidden)."""
    wait_for(lambda: not _viewable(window), timeout, f"the window {window} to close", _WINDOW_POLL)


def close_window_like_its_button(window: str) -> None:
    """Asks `window` to close as a window manager does for its close button or Alt+F4: a
    WM_DELETE_WINDOW message (no window manager runs under Xvfb to send it)."""
    from Xlib import X, display, protocol

    connection = display.Display()
    try:
        target = connection.create_resource_object("window", int(window, 0))
        message = protocol.event.ClientMessage(
            window=target,
            client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]),
        )
        target.send_event(message, event_mask=X.NoEventMask)
        # A round trip: the message has reached the server before the connection closes (a plain
        # flush lost it now and then).
        connection.sync()
    finally:
        connection.close()


def _viewable(window: str) -> bool:
    output = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
    return "Map State: IsViewable" in output


def _focus(window: str) -> bool:
    """Gives `window` the keyboard focus; False when it cannot have it: gone (BadWindow) or
    not viewable (BadMatch)."""
    result = subprocess.run(
        ["xdotool", "windowfocus", "--sync", window], capture_output=True, text=True, timeout=PATIENCE
    )
    # --sync gives up silently after a while: check where the focus is.
    return result.returncode == 0 and xdotool("getwindowfocus", check=False) == window


def _focus_any(criteria: dict[str, Any]) -> str | None:
    for window in window_ids(**criteria):
        if _focus(window):
            return window
    return None


def focus_window(timeout: float = PATIENCE, **criteria: Any) -> str:
    """Gives the keyboard focus to a viewable window matching `criteria` and returns its id.
    Finding and focusing are tried again together until they succeed, so a window that goes
    away (or is not viewable yet) between the two is looked for anew."""
    if not {"pid", "name", "role"} & criteria.keys():
        raise TypeError("focus_window needs criteria: pid=, name= or role=")
    return wait_for(lambda: _focus_any(criteria), timeout, f"{_describe(criteria)} to focus", _WINDOW_POLL)


def focus_and_type(*keys: str, text: str | None = None, timeout: float = PATIENCE, **criteria: Any) -> str:
    """Focuses a window matching `criteria`, then types `text` (if any) and presses `keys` in
    order; returns the window's id."""
    window = focus_window(timeout, **criteria)
    if text is not None:
        xdotool("type", "--delay", "20", text)
    if keys:
        xdotool("key", "--clearmodifiers", *keys)
    return window


def fill_field(text: str, *, first_keys: Sequence[str] = (), timeout: float = PATIENCE, **criteria: Any) -> str:
    """Types `text` over the content of the focused text field of a window matching `criteria`
    (after `first_keys`, pressed once, e.g. to show the field) and returns the window's id once
    the field is seen to hold exactly `text`.

    Keys can be lost (typed while the field appears, or while xdotool changes the keyboard map
    for a character outside it): the field's whole text is selected, read back through the
    PRIMARY selection that a selecting field owns, and typed again until it is right. The
    program answers the selection request only after the keys sent before it, so a match is
    never an earlier state of the field.
    """
    deadline = time.monotonic() + timeout
    keys = list(first_keys)
    held = None
    while True:
        window = focus_window(max(deadline - time.monotonic(), 0), **criteria)
        xdotool("key", "--clearmodifiers", *keys, "ctrl+a")
        keys = []
        xdotool("type", "--delay", "20", text)
        xdotool("key", "--clearmodifiers", "ctrl+a")
        attempt_end = min(deadline, time.monotonic() + _READ_BACK_WAIT)
        while True:
            held = primary_selection()
            if held == text:
                return window
            if time.monotonic() > attempt_end:
                break
            time.sleep(_WINDOW_POLL)
        if time.monotonic() > deadline:
            raise HarnessError(
                f"the field of window {window} holds {held!r}, not {text!r}, " f"after {timeout}s of typing"
            )


def answer_file_dialog(path: str, timeout: float = PATIENCE, **criteria: Any) -> None:
    """Types `path` into the location field of a file dialog matching `criteria`, confirms it
    and waits until the dialog is gone."""
    deadline = time.monotonic() + timeout
    park_pointer()
    # Ctrl+L shows the location field (a first typed character would too, but the keys typed
    # while it appears can be lost); it takes a whole path, in the open and save dialogs alike.
    window = fill_field(path, first_keys=["ctrl+l"], timeout=timeout, **criteria)
    # The open dialog ignores a Return that comes too soon after the typing (it is still
    # looking at the typed path), and nothing outside it tells when it is done: confirm again
    # while the dialog stays open. A Return that arrives just as it closes is harmless with
    # the pointer parked; one it gets while closing is dropped with the dialog.
    while True:
        if _focus(window):
            xdotool("key", "--clearmodifiers", "Return")
        with contextlib.suppress(HarnessError):
            wait_until_gone(window, min(_CONFIRM_WAIT, max(deadline - time.monotonic(), 0)))
            return
        if time.monotonic() > deadline:
            raise HarnessError(f"the file dialog {window} is still open after {timeout}s")


def print_dialog_criteria(pid: int) -> dict[str, Any]:
    """Criteria of the print dialog of the program `pid` (see window_ids)."""
    return {"pid": pid, "name": "^(Print|Imprimer)$"}


def print_to_the_file_printer(pid: int, timeout: float = PATIENCE) -> None:
    """Picks the file printer in the print dialog of the program `pid`, the only printer on a
    machine without any, and prints. No printer is chosen at first there, and the dialog lists
    its printers only once their backends answered: until then the keys do nothing, and are
    pressed again."""
    criteria = print_dialog_criteria(pid)

    def printed() -> bool:
        try:
            focus_and_type("Down", "Return", timeout=5, **criteria)
        except HarnessError:  # the dialog closed meanwhile
            return True
        try:
            return wait_for(lambda: not window_ids(**criteria), 2, "the print dialog to close")
        except HarnessError:
            return False

    wait_for(printed, timeout, "the print dialog to print")


def pdf_text(path: Path) -> str:
    """The text of a PDF file, page after page, each ended by a form feed."""
    return subprocess.run(["pdftotext", "-layout", str(path), "-"], check=True, capture_output=True, text=True).stdout


def park_pointer() -> None:
    """Moves the pointer to the last pixel of the screen, off every window. When the focused
    window closes, the focus goes back to the root window, and keys typed then would reach the
    window under the pointer (the main window, where the pointer starts): parked, they reach
    none."""
    width, height = (int(size) for size in xdotool("getdisplaygeometry").split())
    # The server moves it before serving any later request, like the keys xdotool types;
    # --sync would wait for a motion that never comes when the pointer is there already.
    xdotool("mousemove", str(width - 1), str(height - 1))


def primary_selection(timeout: float = 2.0) -> str | None:
    """The text of the PRIMARY selection, as its owner gives it (UTF-8); None when there is no
    owner, it refuses, or it does not answer within `timeout` seconds."""
    return _Selections().read(b"PRIMARY", timeout)


class _XSelectionEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("requestor", ctypes.c_ulong),
        ("selection", ctypes.c_ulong),
        ("target", ctypes.c_ulong),
        ("property", ctypes.c_ulong),
        ("time", ctypes.c_ulong),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("selection", _XSelectionEvent), ("pad", ctypes.c_long * 24)]


class _Selections:
    """Reads a selection through Xlib (ctypes): a window of its own asks the owner to convert
    the selection to UTF8_STRING into one of its properties."""

    SELECTION_NOTIFY = 31

    _xlib = None
    # Xlib's default handler ends the process on any X error.
    _ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)

    def __init__(self) -> None:
        if _Selections._xlib is None:
            _Selections._xlib = self._load()
        self.x = _Selections._xlib

    @staticmethod
    def _load() -> ctypes.CDLL:
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        ulong, void_p = ctypes.c_ulong, ctypes.c_void_p
        signatures = {
            "XOpenDisplay": (void_p, [ctypes.c_char_p]),
            "XCloseDisplay": (ctypes.c_int, [void_p]),
            "XDefaultRootWindow": (ulong, [void_p]),
            "XCreateSimpleWindow": (
                ulong,
                [void_p, ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ulong, ulong],
            ),
            "XInternAtom": (ulong, [void_p, ctypes.c_char_p, ctypes.c_int]),
            "XConvertSelection": (ctypes.c_int, [void_p, ulong, ulong, ulong, ulong, ulong]),
            "XFlush": (ctypes.c_int, [void_p]),
            "XConnectionNumber": (ctypes.c_int, [void_p]),
            "XCheckTypedWindowEvent": (ctypes.c_int, [void_p, ulong, ctypes.c_int, void_p]),
            "XGetWindowProperty": (
                ctypes.c_int,
                [
                    void_p,
                    ulong,
                    ulong,
                    ctypes.c_long,
                    ctypes.c_long,
                    ctypes.c_int,
                    ulong,
                    ctypes.POINTER(ulong),
                    ctypes.POINTER(ctypes.c_int),
                    ctypes.POINTER(ulong),
                    ctypes.POINTER(ulong),
                    ctypes.POINTER(ctypes.c_void_p),
                ],
            ),
            "XFree": (ctypes.c_int, [void_p]),
        }
        for function, (result, arguments) in signatures.items():
            getattr(x, function).restype = result
            getattr(x, function).argtypes = arguments
        x.XSetErrorHandler(_Selections._ignore_errors)
        return x

    def read(self, selection: bytes, timeout: float) -> str | None:
        x = self.x
        display = x.XOpenDisplay(None)
        if not display:
            raise HarnessError("cannot open the X display to read a selection")
        try:
            window = x.XCreateSimpleWindow(display, x.XDefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)
            atom = lambda name: x.XInternAtom(display, name, 0)  # noqa: E731
            target, into = atom(b"UTF8_STRING"), atom(b"TESSAVIN_SELECTION")
            x.XConvertSelection(display, atom(selection), target, into, window, 0)
            x.XFlush(display)
            event = _XEvent()
            deadline = time.monotonic() + timeout
            connection = x.XConnectionNumber(display)
            while not x.XCheckTypedWindowEvent(display, window, self.SELECTION_NOTIFY, ctypes.byref(event)):
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                select.select([connection], [], [], min(remaining, 0.1))
            if event.selection.property == 0:  # no owner, or it refused
                return None
            kind, size_format = ctypes.c_ulong(), ctypes.c_int()
            count, left, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
            status = x.XGetWindowProperty(
                display,
                window,
                into,
                0,
                1 << 20,
                1,
                0,
                ctypes.byref(kind),
                ctypes.byref(size_format),
                ctypes.byref(count),
                ctypes.byref(left),
                ctypes.byref(data),
            )
            if status != 0 or not data:
                return None
            try:
                if size_format.value != 8:
                    return None
                return ctypes.string_at(data, count.value).decode("utf-8", "replace")
            finally:
                x.XFree(data)
        finally:
            x.XCloseDisplay(display)


def window_geometry(window: str) -> dict[str, int]:
    """Width and height of the window's client area (xwininfo)."""
    output = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True, check=True).stdout
    values = {}
    for line in output.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height"):
            values[key.lower()] = int(value)
    return values


def window_property(window: str, name: str) -> str:
    return subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True, check=True).stdout
