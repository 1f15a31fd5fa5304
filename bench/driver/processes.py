"""Process trees: the program with the web processes it starts, their memory, and stopping
all of them by PID."""

from __future__ import annotations

import contextlib
import os
import signal
import time
from pathlib import Path


def descendants(pid: int) -> list[int]:
    """`pid` and every process below it (the engine's network and web processes, their
    sandbox launchers)."""
    found, pending = [], [pid]
    while pending:
        current = pending.pop()
        found.append(current)
        for task in Path(f"/proc/{current}/task").glob("*"):
            with contextlib.suppress(OSError):
                pending += [int(child) for child in (task / "children").read_text().split()]
    return found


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


def _alive(pid: int) -> bool:
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[-1].split()[0]
    except OSError:
        return False
    return state != "Z"


def stop_tree(process, grace: float = 5.0) -> None:
    """Stops the process started as `process` (a Popen) and waits until every process that
    was below it is gone, killing the ones that linger."""
    family = descendants(process.pid) if process.poll() is None else []
    with contextlib.suppress(ProcessLookupError):
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=grace)
    except Exception:
        process.kill()
        process.wait()
    deadline = time.monotonic() + grace
    while any(_alive(pid) for pid in family[1:]) and time.monotonic() < deadline:
        time.sleep(0.05)
    for pid in family[1:]:
        if _alive(pid):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)
