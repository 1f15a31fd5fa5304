"""Row 1: from process start to the editor page's DOMContentLoaded, and the memory of all
processes once the page has loaded; the notepad against a bare WebKitGTK window loading
the same page from the same server."""

from __future__ import annotations

import shutil
import subprocess
import time
from dataclasses import dataclass, field
from pathlib import Path

from context import EDITOR_PORT, Context, wait_for_record, now_ms
from process_tree import descendants, proportional_memory, stop_tree

PROBE = Path(__file__).resolve().parents[1] / "pages" / "start-probe.html"
SETTLE_SECONDS = 2.0


@dataclass
class StartResults:
    ready_ms: dict[str, list[float]] = field(default_factory=lambda: {"notepad": [], "bare": []})
    memory: dict[str, list[float]] = field(default_factory=lambda: {"notepad": [], "bare": []})


def probed_page(context: Context) -> Path:
    """A copy of the editor page whose head first reports its own timings."""
    root = context.scratch / "start-page"
    shutil.copytree(context.page_dist, root)
    page = root / "notepad.php"
    html = page.read_text(encoding="utf-8")
    head = html.index("<head>") + len("<head>")
    page.write_text(html[:head] + "\n" + PROBE.read_text(encoding="utf-8") + html[head:], encoding="utf-8")
    return root


def one_start(context: Context, server, subject: str) -> tuple[float, int]:
    url = f"https://localhost:{EDITOR_PORT}/notepad.php"
    command = (
        [str(context.notepad)]
        if subject == "notepad"
        else [str(context.tool("bench-bare-window")), url, str(context.cert)]
    )
    seen = len(server.records())
    environment = context.environment()
    started = now_ms()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ready = wait_for_record(server, seen, lambda r: r.get("event") == "ready", 60, f"the {subject} start")
        wait_for_record(server, seen, lambda r: r.get("event") == "loaded", 60, f"the {subject} page load")
        time.sleep(SETTLE_SECONDS)
        memory = proportional_memory(descendants(process.pid))
    finally:
        stop_tree(process)
    if subject == "notepad" and not ready["shell"]:
        raise RuntimeError("the editor page in the notepad has no __TESSAVIN__ object")
    return ready["domContentLoaded"] - started, memory


def measure(context: Context, runs: int) -> StartResults:
    results = StartResults()
    root = probed_page(context)
    with context.server(root, context.scratch / "start-records.jsonl") as server:
        # One start of each first, so that both find the libraries in the page cache.
        for subject in ("notepad", "bare"):
            one_start(context, server, subject)
        for run in range(runs):
            order = ("notepad", "bare") if run % 2 == 0 else ("bare", "notepad")
            for subject in order:
                ready, memory = one_start(context, server, subject)
                results.ready_ms[subject].append(ready)
                results.memory[subject].append(memory)
    return results
