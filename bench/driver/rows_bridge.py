"""Rows 2 to 4, measured in a page served as the editor page of the real program: calls of
the program's commands against the engine's own fetch() to the same loopback server, and the
file commands against plain system calls on the same files."""

from __future__ import annotations

import json
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

from context import Context, wait_for_record
from process_tree import stop_tree
from sample_text import write_sample

PAGE = Path(__file__).resolve().parents[1] / "pages" / "bridge.html"
MIB = 1 << 20


@dataclass
class FilePlan:
    mebibytes: int
    read_runs: int
    write_runs: int


@dataclass
class BridgeResults:
    clock_step_ms: float = 0.0
    round_trip: dict[str, list[float]] = field(default_factory=dict)
    reads: dict[int, dict[str, list[float]]] = field(default_factory=dict)
    writes: dict[int, dict[str, list[float]]] = field(default_factory=dict)


def sample(context: Context, mebibytes: int) -> tuple[Path, int]:
    """The sample file of that size and its length in characters, made once per build folder
    in the folder that the page is served from."""
    path = served_folder(context) / f"text-{mebibytes}.txt"
    length_file = path.with_suffix(".length")
    if not (path.exists() and length_file.exists()):
        length_file.write_text(str(write_sample(path, mebibytes * MIB)))
    return path, int(length_file.read_text())


def served_folder(context: Context) -> Path:
    folder = context.build / "bench" / "served"
    folder.mkdir(parents=True, exist_ok=True)
    return folder


def served_root(context: Context, files: list[FilePlan], calls: int) -> Path:
    root = served_folder(context)
    written = context.scratch / "written"
    written.mkdir()
    shutil.copyfile(PAGE, root / "notepad.php")
    (root / "ping.txt").write_text("pong")
    plan = {"roundTrips": {"calls": calls, "batch": 100, "warmup": 50}, "files": []}
    for file in files:
        source, length = sample(context, file.mebibytes)
        name = source.name
        plan["files"].append(
            {
                "name": name,
                "size": file.mebibytes,
                "length": length,
                "path": str(source),
                "url": f"/{name}",
                "readRuns": file.read_runs,
                "writeRuns": file.write_runs,
                "writeTarget": str(written / name),
            }
        )
    (root / "plan.json").write_text(json.dumps(plan))
    return root


def system_reference(context: Context, files: list[FilePlan], results: BridgeResults) -> None:
    tool = str(context.tool("bench-file-io"))
    for file in files:
        source, _ = sample(context, file.mebibytes)

        def run(*args: str) -> list[float]:
            output = subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout
            return [float(line) for line in output.split()]

        results.reads[file.mebibytes]["system"] = run("read", str(source), str(file.read_runs))
        if file.write_runs:
            target = context.scratch / "written" / f"system-{file.mebibytes}.txt"
            results.writes[file.mebibytes]["system"] = run("write", str(source), str(target), str(file.write_runs))


def measure(context: Context, files: list[FilePlan], calls: int) -> BridgeResults:
    results = BridgeResults()
    root = served_root(context, files, calls)
    with context.server(root, context.scratch / "bridge-records.jsonl", isolated=True) as server:
        process = subprocess.Popen(
            [str(context.notepad)], env=context.environment(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL
        )
        try:
            started, seen = time.monotonic(), 0
            while True:
                record = wait_for_record(server, seen, lambda r: True, 400, "the page measured")
                seen = server.records().index(record, seen) + 1
                print(
                    f"  {time.monotonic() - started:5.0f} s  {record.get('row', 'done')} " f"{record.get('size', '')}",
                    file=sys.stderr,
                    flush=True,
                )
                if record.get("done"):
                    break
        finally:
            stop_tree(process)
        for record in server.records():
            if record.get("row") == "clock":
                results.clock_step_ms = record["step"]
            elif record.get("row") == "round-trip":
                results.round_trip = {"bridge": record["bridge"], "network": record["network"]}
            elif record.get("row") == "read":
                results.reads[record["size"]] = {"bridge": record["bridge"], "network": record["network"]}
            elif record.get("row") == "write":
                results.writes[record["size"]] = {"bridge": record["bridge"], "network": record["network"]}
    shutil.rmtree(context.scratch / "written", ignore_errors=True)
    (context.scratch / "written").mkdir()
    system_reference(context, files, results)
    return results
