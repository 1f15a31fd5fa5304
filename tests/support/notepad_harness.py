"""Runs the real program for end-to-end tests: the local HTTPS server, the notepad
with its own HOME, a WebDriver session on it, and X11 helpers.

Everything started here is stopped by its PID; use the classes as context managers.
Run under `xvfb-run -a` with /usr/bin/python3 (Debian's selenium and pytest).
"""

from __future__ import annotations

import contextlib
import json
import os
import re
import signal
import socket
import subprocess
import time
from pathlib import Path
from typing import Any, Callable, Iterator, Sequence

EDITOR_PORT = 47443
BROWSER_NAME = "tessavin-notepad"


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


def _stop_process(process: subprocess.Popen, grace: float = 5.0) -> None:
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def _kill_pid(pid: int, grace: float = 5.0) -> None:
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if not Path(f"/proc/{pid}").exists() or _is_zombie(pid):
                return
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)


def _is_zombie(pid: int) -> bool:
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(")")[-1].split()[0] == "Z"
    except OSError:
        return True


def _children(pid: int) -> list[int]:
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        with contextlib.suppress(OSError):
            found += [int(child) for child in (task / "children").read_text().split()]
    return found


class DevServer:
    """tessavin-devserver on 127.0.0.1, serving `root`; `record` collects POSTs to /__record."""

    def __init__(self, binary: Path, root: Path, port: int = EDITOR_PORT, *,
                 cert: Path | None = None, key: Path | None = None, http: bool = False,
                 record: Path | None = None) -> None:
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
        self.process = subprocess.Popen(self.command, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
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
            _stop_process(self.process)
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
            check=True, capture_output=True, text=True).stdout.split()
        self.address, self.pid = output[0], int(output[1])
        return self

    def __exit__(self, *exc: object) -> None:
        _kill_pid(self.pid)


def program_environment(home: Path, bus: SessionBus | None = None,
                        extra: dict[str, str] | None = None) -> dict[str, str]:
    """The environment of a program run: its own HOME and XDG folders below it."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("XDG_") and name != "DBUS_SESSION_BUS_ADDRESS"}
    home.mkdir(parents=True, exist_ok=True)
    env.update(HOME=str(home), NO_AT_BRIDGE="1", GTK_A11Y="none", LANG="C.UTF-8")
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address if bus else "disabled:"
    env.update(extra or {})
    return env


class Notepad:
    """The program started directly (no WebDriver)."""

    def __init__(self, binary: Path, env: dict[str, str], args: Sequence[str] = (),
                 cwd: Path | None = None) -> None:
        self.command = [str(binary), *args]
        self.env = env
        self.cwd = cwd
        self.process: subprocess.Popen | None = None

    def __enter__(self) -> "Notepad":
        self.process = subprocess.Popen(self.command, env=self.env, cwd=self.cwd,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc: object) -> None:
        if self.process is not None:
            _stop_process(self.process)

    @property
    def pid(self) -> int:
        return self.process.pid

    def main_window(self, timeout: float = 20.0) -> str:
        """The X11 id of the main window, once it is mapped."""
        return wait_for(lambda: window_ids(pid=self.pid, name="^Tessavin Notepad$")[:1],
                        timeout, "the main window")[0]


class DriverSession:
    """A WebDriver session on the program, through WebKitWebDriver.

    `driver` is a selenium WebDriver; the program runs with `env` (its own HOME).
    """

    def __init__(self, binary: Path, env: dict[str, str], args: Sequence[str] = (),
                 timeout: float = 30.0, cwd: Path | None = None) -> None:
        self.binary = Path(binary).resolve()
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
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={port}", "--host=local"], env=self.env, cwd=self.cwd,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: _port_open(port), 10, "WebKitWebDriver")
            options = webdriver.WebKitGTKOptions()
            options.binary_location = str(self.binary)
            options.add_argument("--automation")
            for arg in self.args:
                options.add_argument(arg)
            options.set_capability("browserName", BROWSER_NAME)
            # A program that never allows automation would leave new-session hanging.
            RemoteConnection.set_timeout(self.timeout)
            self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}",
                                           options=options)
            self.driver.set_script_timeout(self.timeout)
            self.program_pid = self._find_program()
        except BaseException:
            self.__exit__()
            raise
        return self

    def _find_program(self) -> int | None:
        for pid in _children(self.driver_process.pid):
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
            _kill_pid(program)
        if self.driver_process is not None:
            _stop_process(self.driver_process)

    # Page helpers -------------------------------------------------------------------------

    def wait_for_page(self, url: str, timeout: float = 20.0) -> None:
        """Waits until the top document is `url` and has finished loading."""
        from selenium.common.exceptions import WebDriverException

        def loaded() -> bool:
            try:
                return self.driver.execute_script(
                    "return location.href === arguments[0] && document.readyState === 'complete'",
                    url)
            except WebDriverException:  # the script met a navigation (the start page leaving)
                return False

        wait_for(loaded, timeout, f"the page {url}")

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
            """, name, args)

    def start_call(self, expression: str) -> None:
        """Starts `expression` (a promise) and keeps its outcome for `call_result`."""
        self.driver.execute_script(
            """
            window.__pendingCall = {done: false};
            Promise.resolve().then(() => (0, eval)(arguments[0])).then(
              (value) => Object.assign(window.__pendingCall, {done: true, ok: value ?? null}),
              (error) => Object.assign(window.__pendingCall, {done: true, error: String(error)}));
            """, expression)

    def call_result(self, timeout: float = 20.0) -> dict[str, Any]:
        result = wait_for(lambda: self.driver.execute_script(
            "return window.__pendingCall && window.__pendingCall.done ? window.__pendingCall : null"),
            timeout, "the call's answer")
        result.pop("done")
        return result


def _port_open(port: int) -> bool:
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


# X11 ------------------------------------------------------------------------------------------

def xdotool(*args: str, check: bool = True) -> str:
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise HarnessError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
    return result.stdout.strip()


def window_ids(*, pid: int | None = None, name: str | None = None,
               role: str | None = None) -> list[str]:
    """Visible windows matching every given criterion; name and role are regular expressions
    matched against WM_NAME and WM_WINDOW_ROLE."""
    selector = ["--pid", str(pid)] if pid is not None else ["--name", "."]
    output = xdotool("search", "--onlyvisible", *selector, check=False)
    found = []
    for window in output.split():
        if name is not None and not re.search(name, _text_property(window, "WM_NAME")):
            continue
        if role is not None and not re.search(role, _text_property(window, "WM_WINDOW_ROLE")):
            continue
        found.append(window)
    return found


def _text_property(window: str, name: str) -> str:
    """A string property's value, or "" when the window has none (or is gone)."""
    output = subprocess.run(["xprop", "-id", window, name], capture_output=True,
                            text=True).stdout
    match = re.search(r'= "(.*)"$', output.strip())
    return match.group(1) if match else ""


def wait_for_window(timeout: float = 15.0, **criteria: Any) -> str:
    return wait_for(lambda: window_ids(**criteria)[:1], timeout, f"a window {criteria}")[0]


def focus_and_type(window: str, *keys: str, text: str | None = None) -> None:
    """Focuses `window`, then types `text` (if any) and presses `keys` in order."""
    # Real (XTEST) input to the focused window: synthetic events sent to a window are ignored.
    xdotool("windowfocus", "--sync", window)
    if text is not None:
        xdotool("type", "--delay", "20", text)
    for key in keys:
        xdotool("key", "--clearmodifiers", key)


def window_geometry(window: str) -> dict[str, int]:
    """Width and height of the window's client area (xwininfo)."""
    output = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                            check=True).stdout
    values = {}
    for line in output.splitlines():
        key, _, value = line.strip().partition(":")
        if key in ("Width", "Height"):
            values[key.lower()] = int(value)
    return values


def window_property(window: str, name: str) -> str:
    return subprocess.run(["xprop", "-id", window, name], capture_output=True, text=True,
                          check=True).stdout
