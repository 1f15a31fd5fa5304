"""Processes the tests and benchmarks start: the program with the web processes below it, how
much memory they hold together, and stopping them without leaving any behind."""

from __future__ import annotations

import contextlib
import os
import signal
import subprocess
import time
from pathlib import Path


def alive(pid: int) -> bool:
    """Whether `pid` still runs: it exists and is not a zombie waiting for its parent."""
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[-1].split()[0]
    except OSError:
        return False
    return state != "Z"


def children(pid: int) -> list[int]:
    """The processes started by any thread of `pid`."""
    found = []
    for task in Path(f"/proc/{pid}/task").glob("*"):
        with contextlib.suppress(OSError):
            found += [int(child) for child in (task / "children").read_text().split()]
    return found


def descendants(pid: int) -> list[int]:
    """`pid` and every process below it (the engine's network and web processes, their
    sandbox launchers)."""
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        pending += children(current)
    return found


def page_processes(pid: int) -> list[int]:
    """The engine's web processes below `pid` that show pages: not the one the engine starts
    for the editor page's service worker (it runs a thread named "…: ServiceWorker")."""

    def shows_pages(process: int) -> bool:
        try:
            if not Path(f"/proc/{process}/comm").read_text().startswith("WebKitWebProces"):
                return False
            threads = [(task / "comm").read_text() for task in Path(f"/proc/{process}/task").iterdir()]
        except OSError:  # gone meanwhile
            return False
        return not any(name.rstrip().endswith("ServiceWorker") for name in threads)

    return [process for process in descendants(pid) if shows_pages(process)]


def proportional_memory(pids: list[int]) -> int:
    """Summed proportional set size (PSS) in bytes: shared pages are counted once overall."""
    total = 0
    for pid in pids:
        with contextlib.suppress(OSError):
            for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1]) * 1024
                    break
    return total


def stop(process: subprocess.Popen, grace: float = 5.0) -> None:
    """Asks `process` to end (SIGTERM) and kills it if it has not after `grace` seconds."""
    if process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def stop_pid(pid: int, grace: float = 5.0) -> None:
    """Like `stop`, for a process this one did not start (it cannot wait for it)."""
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            if not alive(pid):
                return
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)


def stop_tree(process: subprocess.Popen, grace: float = 5.0) -> None:
    """Stops `process` and waits until every process that was below it is gone, killing the
    ones that linger."""
    family = descendants(process.pid)[1:] if process.poll() is None else []
    stop(process, grace)
    deadline = time.monotonic() + grace
    while any(alive(pid) for pid in family) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in family:
        if alive(pid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
