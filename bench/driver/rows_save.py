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
# The history bench's: a save keeping the text it replaced and one without a store, the store of
# a 1 MB file saved 1,000 times (its counters), and list_versions over 1,000 versions.
WITH_HISTORY = "save_text_file/64MiB/history"
# The same save until the background worker has kept the text it replaced.
HISTORY_KEPT = "save_text_file/64MiB/history_then_kept"
WITHOUT_HISTORY = "save_text_file/64MiB/no_history"
STORE = "store/1MB_saved_1000_times/iterations:1"
LIST = "list_versions/1000"


def run_bench(context: Context, program: str, repetitions: int = REPETITIONS) -> list[dict]:
    """The iteration runs of one of the core benchmarks, as Google Benchmark reports them."""
    report = context.scratch / f"{program}.json"
    subprocess.run(
        [
            str(context.build / "bench" / "core" / program),
            f"--benchmark_out={report}",
            "--benchmark_out_format=json",
            f"--benchmark_repetitions={repetitions}",
        ],
        check=True,
        capture_output=True,
        cwd=context.scratch,
    )
    return [run for run in json.loads(report.read_text())["benchmarks"] if run.get("run_type") == "iteration"]


def milliseconds(runs: list[dict]) -> dict[str, list[float]]:
    """Milliseconds per iteration of each benchmark, one value per repetition."""
    times: dict[str, list[float]] = {}
    for run in runs:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        times.setdefault(run["run_name"].removesuffix("/real_time"), []).append(run["real_time"] * scale)
    return times


def measure(context: Context) -> dict[str, list[float]]:
    """Milliseconds per save of each way, one value per repetition."""
    return milliseconds(run_bench(context, "core_write_bench"))


def measure_history(context: Context) -> tuple[dict[str, list[float]], dict[str, float]]:
    """Milliseconds of each history benchmark, and the counters of the store of 1,000 saves."""
    runs = run_bench(context, "core_history_bench")
    store = next(run for run in runs if run["run_name"].startswith(STORE))
    return milliseconds(runs), {name: store[name] for name in ("store_bytes", "saved_bytes", "versions")}
