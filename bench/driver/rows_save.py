"""The crash-safe save in the core, against saves that keep no copy of the old text: what
the backup copy and the syncs cost over a 64 MiB file."""

from __future__ import annotations

import json
import subprocess

from context import Context

REPETITIONS = 5
# The core benchmark's names: its save, and the two bare ways of writing the same bytes.
SAVE = "write_text_file/64MiB"
REWRITE = "bare_rewrite/64MiB"
NEW_FILE = "bare_write/64MiB"


def measure(context: Context) -> dict[str, list[float]]:
    """Milliseconds per save of each way, one value per repetition."""
    report = context.scratch / "save-bench.json"
    subprocess.run(
        [str(context.build / "bench" / "core" / "core_write_bench"), f"--benchmark_out={report}",
         "--benchmark_out_format=json", f"--benchmark_repetitions={REPETITIONS}"],
        check=True, capture_output=True, cwd=context.scratch)
    times: dict[str, list[float]] = {}
    for run in json.loads(report.read_text())["benchmarks"]:
        if run.get("run_type") == "iteration":
            scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
            name = run["run_name"].removesuffix("/real_time")
            times.setdefault(name, []).append(run["real_time"] * scale)
    return times
