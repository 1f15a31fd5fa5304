"""Runs the real notepad for page tests: the page server, the program under
WebKitWebDriver with its own HOME, and the native dialogs through xdotool."""

from __future__ import annotations

import os
import signal
import socket
import subprocess
import time
from pathlib import Path
from urllib.parse import urlsplit

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection

# The program names itself so to WebDriver.
BROWSER_NAME = "tessavin-notepad"


def setting(name: str) -> str:
    value = os.environ.get(name)
    if not value:
        raise RuntimeError(f"{name} is not set: run these tests through ctest")
    return value


def wait_until(condition, timeout: float, what: str, interval: float = 0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def stop_process(process: subprocess.Popen, grace: float = 5) -> None:
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PageServer:
    """The built editor page over HTTPS on the port of the address compiled into the program."""

    def __init__(self, dist: Path, binary_dir: Path, editor_url: str, cert: Path):
        self.port = urlsplit(editor_url).port or 443
        command = [str(binary_dir / "tessavin-devserver"), "--root", str(dist), "--port", str(self.port),
                   "--cert", str(cert), "--key", str(cert.with_name("localhost-key.pem"))]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = self.process.stdout.readline()
        if "listening on" not in line:
            stop_process(self.process)
            raise RuntimeError(f"the page server did not start: {line.strip()}")

    def stop(self) -> None:
        stop_process(self.process)
        self.process.stdout.close()


def _children(parent_pid: int) -> list[int]:
    children = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == parent_pid:
            children.append(int(entry.name))
    return children


def _alive(pid: int) -> bool:
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except OSError:
        return False
    return state != "Z"


class Notepad:
    """One run of the program, driven through WebDriver; `driver` is the selenium session."""

    def __init__(self, program: Path, home: Path, args: list[str], cwd: Path):
        self.home = home
        self.driver_port = free_port()
        environment = {key: value for key, value in os.environ.items() if not key.startswith("XDG_")}
        environment["HOME"] = str(home)
        self.webdriver = subprocess.Popen(
            [setting("WEBKIT_WEBDRIVER"), f"--port={self.driver_port}", "--host=127.0.0.1"],
            env=environment, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program_pid: int | None = None
        try:
            wait_until(self._driver_listens, 10, "WebKitWebDriver")
            options = webdriver.WebKitGTKOptions()
            options.binary_location = str(program)
            for arg in ["--automation", *args]:
                options.add_argument(arg)
            options.set_capability("browserName", BROWSER_NAME)
            # A program that never allows automation would leave the new session hanging.
            RemoteConnection.set_timeout(60)
            self.driver = webdriver.Remote(f"http://127.0.0.1:{self.driver_port}", options=options)
            self.program_pid = wait_until(self._find_program, 10, "the program's process")
        except BaseException:
            self._stop_processes()
            raise

    def _driver_listens(self) -> bool:
        with socket.socket() as probe:
            return probe.connect_ex(("127.0.0.1", self.driver_port)) == 0

    def _find_program(self) -> int | None:
        for pid in _children(self.webdriver.pid):
            try:
                if Path(f"/proc/{pid}/exe").resolve().name == "tessavin-notepad":
                    return pid
            except OSError:
                continue
        return None

    def close(self) -> None:
        """Ends the session as closing the window would, then makes sure nothing is left running."""
        try:
            self.driver.quit()
        except WebDriverException:
            pass
        self._stop_processes()

    def _stop_processes(self) -> None:
        if self.program_pid is not None:
            try:
                wait_until(lambda: not _alive(self.program_pid), 10, "the program to end")
            except TimeoutError:
                os.kill(self.program_pid, signal.SIGKILL)
        stop_process(self.webdriver)
        if self.program_pid is not None and _alive(self.program_pid):
            os.kill(self.program_pid, signal.SIGKILL)


def _xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def visible_windows() -> set[str]:
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""],
                            capture_output=True, text=True)
    return set(result.stdout.split())


def answer_file_dialog(before: set[str], path: Path, timeout: float = 15) -> None:
    """Waits for the native file dialog that opened after `before` was taken, types a full path into it and confirms."""
    new = wait_until(lambda: visible_windows() - before, timeout, "the file dialog")
    window = sorted(new)[-1]
    # Give the dialog time to take focus and settle its widgets.
    time.sleep(0.7)
    _xdotool("windowactivate", "--sync", window)
    _xdotool("key", "--window", window, "ctrl+l")
    time.sleep(0.2)
    _xdotool("key", "--clearmodifiers", "ctrl+a")
    _xdotool("type", "--delay", "15", str(path))
    time.sleep(0.3)
    _xdotool("key", "--clearmodifiers", "Return")
