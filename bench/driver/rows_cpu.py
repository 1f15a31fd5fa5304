"""Row 6: processor time of the whole process tree, the notepad against mousepad (a GTK
notepad, the peer reference) on the same files in the same run: at rest with the window
focused and the caret blinking, per character typed through the X server, and how long a jump
to the end of a big file keeps the tree busy. Typing in the empty file is also measured in the
engine alone (the bare window drawn as the notepad draws, showing CodeMirror with nothing of
the notepad's): what the engine and the editor cost before any of the page's own work."""

from __future__ import annotations

import os
import shutil
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

from context import EDITOR_PORT, Context, DevServer
from process_tree import descendants, stop_tree
from sample_text import write_sample

PEER = "mousepad"
BARE = "bare window"
IDLE_SECONDS = 30.0
TYPED = 40
# A typist's pace: each key is handled and painted before the next one.
KEY_INTERVAL = 0.25
# Typing may leave work behind (a draft, a repaint); it counts until this long after the last key.
AFTER_TYPING = 2.0
# Quiet means the tree used less than this share of a core over a second.
QUIET_SHARE = 0.05
# After a jump, the tree is idle again from the first of these windows in which it used less than
# this share of a core (two clock ticks of 10 ms in 0.2 s).
JUMP_WINDOW = 0.2
JUMP_QUIET_SHARE = 0.1
# Loading a big file takes the peer a minute and a half for 200 MiB on this kind of machine.
SETTLE_TIMEOUT = 420
TICKS = os.sysconf("SC_CLK_TCK")


@dataclass
class CpuResults:
    # subject → file label → measures
    idle_share: dict[str, list[float]] = field(default_factory=lambda: {"notepad": [], PEER: []})
    per_key_ms: dict[str, dict[str, list[float]]] = field(default_factory=dict)
    # subject → seconds from Ctrl+End in the big file until the tree is idle again
    jump_seconds: dict[str, list[float]] = field(default_factory=lambda: {"notepad": [], PEER: []})


def available() -> bool:
    return shutil.which(PEER) is not None


def tree_seconds(pid: int) -> float:
    """User + system time of `pid` and every process below it, in seconds."""
    total = 0
    for member in descendants(pid):
        try:
            fields = Path(f"/proc/{member}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total / TICKS


def wait_quiet(pid: int, timeout: float) -> None:
    """Waits until the tree has settled after loading (a big file keeps it busy for a while)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        before = tree_seconds(pid)
        time.sleep(1.0)
        if tree_seconds(pid) - before < QUIET_SHARE:
            return
    raise RuntimeError(f"process {pid} did not settle within {timeout:.0f} s")


def seconds_until_idle(pid: int, timeout: float = 60) -> float:
    """From now until the first JUMP_WINDOW in which the tree is idle again."""
    began = time.monotonic()
    window_began, used_before = began, tree_seconds(pid)
    while window_began - began < timeout:
        time.sleep(JUMP_WINDOW)
        now, used = time.monotonic(), tree_seconds(pid)
        if (used - used_before) / (now - window_began) < JUMP_QUIET_SHARE:
            return window_began - began
        window_began, used_before = now, used
    raise RuntimeError(f"process {pid} still busy {timeout:.0f} s after the jump")


def xdotool(*args: str) -> str:
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def focus_text(pid: int, timeout: float = 60) -> None:
    """Gives the program's window the keyboard focus and puts the caret in its text."""
    deadline = time.monotonic() + timeout
    while True:
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True
        ).stdout.split()
        if found:
            break
        if time.monotonic() > deadline:
            raise RuntimeError(f"no window of process {pid}")
        time.sleep(0.2)
    window = found[-1]
    xdotool("windowfocus", "--sync", window)
    # The middle of the window is text in both programs; a click there puts the caret in it.
    geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window).split())
    xdotool(
        "mousemove",
        "--window",
        window,
        str(int(geometry["WIDTH"]) // 2),
        str(int(geometry["HEIGHT"]) // 2),
        "click",
        "1",
    )


def one_run(
    context: Context, subject: str, path: Path, measure_idle: bool, measure_jump: bool, server: DevServer
) -> tuple[float | None, float | None, float]:
    """(share of a core at rest, or None; seconds until idle after Ctrl+End, or None;
    milliseconds of processor time per typed key)."""
    commands = {
        "notepad": [str(context.notepad), str(path)],
        PEER: [PEER, "--disable-server", str(path)],
        BARE: [
            str(context.tool("bench-bare-window")),
            f"https://localhost:{EDITOR_PORT}/index.html",
            str(context.cert),
            "--drawn-like-notepad",
        ],
    }
    command = commands[subject]
    environment = context.environment()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        focus_text(process.pid)
        wait_quiet(process.pid, SETTLE_TIMEOUT)
        idle = jump = None
        if measure_idle:
            before, began = tree_seconds(process.pid), time.monotonic()
            time.sleep(IDLE_SECONDS)
            idle = (tree_seconds(process.pid) - before) / (time.monotonic() - began)
        if measure_jump:
            xdotool("key", "ctrl+End")
            jump = seconds_until_idle(process.pid)
            wait_quiet(process.pid, 60)
        before, typing_began = tree_seconds(process.pid), time.time()
        for _ in range(TYPED):
            xdotool("type", "--delay", "0", "x")
            time.sleep(KEY_INTERVAL)
        time.sleep(AFTER_TYPING)
        per_key = (tree_seconds(process.pid) - before) * 1000 / TYPED
        check_typed(subject, process.pid, Path(environment["HOME"]), typing_began, server)
    finally:
        stop_tree(process)
    return idle, jump, per_key


def check_typed(subject: str, pid: int, home: Path, since: float, server: DevServer) -> None:
    """Makes sure the keys reached the text: the notepad keeps a draft of them in its storage
    (written within a second of typing), mousepad marks its title as modified, the bare
    window's page tells the length of its text."""
    if subject == BARE:
        lengths = [record["length"] for record in server.records() if record.get("event") == "plain-editor"]
        if not lengths or lengths[-1] < TYPED:
            raise RuntimeError(f"the bare window's editor holds {lengths[-1:]} characters, not the {TYPED} typed")
        return
    if subject == "notepad":
        storage = home / ".local" / "share" / "tessavin-notepad"
        written = [entry for entry in storage.rglob("*") if entry.is_file() and entry.stat().st_mtime >= since]
        if not written:
            raise RuntimeError("the notepad stored no draft of the typed keys: they did not reach its text")
        return
    window = subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(pid)], capture_output=True, text=True
    ).stdout.split()[-1]
    if not xdotool("getwindowname", window).startswith("*"):
        raise RuntimeError(f"{subject} does not show its text as changed: the keys did not reach it")


def measure(context: Context, big_mib: int, runs: int) -> CpuResults:
    """`runs` rounds; each round measures the notepad, the peer and (typing in the empty file) the
    engine alone, in an order that turns round from one round to the next."""
    files = {"empty": context.scratch / "cpu-empty.txt", f"{big_mib} MiB": context.scratch / "cpu-big.txt"}
    files["empty"].write_bytes(b"")
    write_sample(files[f"{big_mib} MiB"], big_mib * 1024 * 1024)
    results = CpuResults()
    for label in files:
        results.per_key_ms[label] = {"notepad": [], PEER: [], BARE: []}
    for run in range(runs):
        order = ("notepad", PEER, BARE) if run % 2 == 0 else (BARE, PEER, "notepad")
        for label, path in files.items():
            for subject in order:
                big = label != "empty"
                if subject == BARE and big:
                    continue
                root = context.plain_editor if subject == BARE else context.page_dist
                record = context.scratch / "cpu-records.jsonl"
                record.unlink(missing_ok=True)
                with context.server(root, record) as server:
                    idle, jump, per_key = one_run(
                        context,
                        subject,
                        path,
                        measure_idle=not big and subject != BARE,
                        measure_jump=big,
                        server=server,
                    )
                if idle is not None:
                    results.idle_share[subject].append(idle)
                if jump is not None:
                    results.jump_seconds[subject].append(jump)
                results.per_key_ms[label][subject].append(per_key)
    return results
