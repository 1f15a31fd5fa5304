"""Row 5: the real editor page on big files, through large_file_bench.py beside this file,
which starts the program under WebDriver with the file.
Its table is read back here."""

from __future__ import annotations

import os
import re
import statistics
import subprocess
import sys

from context import EDITOR_PORT, ROOT, Context

SCRIPT = ROOT / "bench" / "driver" / "large_file_bench.py"
ROW = re.compile(r"^\| (?P<name>[^|]+?) \| (?P<value>-?[0-9.]+) (?P<unit>s|ms|MB) \|$")
REFUSED = re.compile(r"^Refused: (?P<text>.+)$")


ATTEMPTS = 3
# One driven start is noisy on a shared machine: each size is measured this many times, the
# empty file's reference included, alternating, and each measure's median is kept.
RUNS = 3


def measure_all(context: Context, sizes: tuple[int, ...]) -> dict[int, dict[str, float]]:
    """Each measure's median over RUNS runs per file size, all in milliseconds."""
    runs: dict[int, list[dict[str, float]]] = {size: [] for size in sizes}
    for _ in range(RUNS):
        for size in sizes:
            runs[size].append(measure(context, size))
    return {
        size: {name: statistics.median(run[name] for run in results) for name in results[0]}
        for size, results in runs.items()
    }


def measure_opened(context: Context, plan: dict[int, int]) -> dict[int, list[dict]]:
    """Each file size opened in a running program (`measure(..., opened=True)`), as many times
    as `plan` says: the list of its runs."""
    return {size: [measure(context, size, opened=True) for _ in range(count)] for size, count in plan.items()}


def measure(context: Context, mebibytes: int, opened: bool = False) -> dict[str, float]:
    """The measures of one run on a file of that size: times in milliseconds, memory in bytes,
    and under "refused" the page's message if it would not open the file. `opened`: the file is
    opened with Ctrl+O beside a typed document, not given at the start."""
    return retried(lambda: measure_once(context, mebibytes, opened), f"{SCRIPT.name} {mebibytes}")


def retried(run, label: str):
    """`run()`, started again when it fails, up to ATTEMPTS times: a driven start now and then
    loses its first script to the start page's navigation."""
    for attempt in range(1, ATTEMPTS + 1):
        try:
            return run()
        except RuntimeError as error:
            if attempt == ATTEMPTS:
                raise
            print(f"  {label}: failed, again ({str(error).strip().splitlines()[-1]})", file=sys.stderr, flush=True)
    raise AssertionError("unreachable")


def script_output(context: Context, arguments: list[str], timeout: float) -> str:
    """What a driven benchmark script beside this file prints, run on the context's build and page."""
    environment = dict(
        os.environ,
        NOTEPAD_BINARY_DIR=str(context.build),
        NOTEPAD_PAGE_DIST=str(context.page_dist),
        NOTEPAD_EDITOR_URL=f"https://localhost:{EDITOR_PORT}/notepad.php",
        NOTEPAD_TRUSTED_CERT=str(context.cert),
        TMPDIR=str(context.scratch),
    )
    output = subprocess.run(
        ["/usr/bin/python3", *arguments], env=environment, capture_output=True, text=True, timeout=timeout
    )
    if output.returncode != 0:
        raise RuntimeError(f"{' '.join(arguments)} failed:\n{output.stdout}\n{output.stderr}")
    return output.stdout


def table_measures(output: str) -> dict:
    """The rows of a script's table: times in milliseconds, memory in bytes, and under "refused"
    the page's message if it would not open the file."""
    measures: dict = {}
    for line in output.splitlines():
        if refused := REFUSED.match(line.strip()):
            measures["refused"] = refused["text"]
        match = ROW.match(line.strip())
        if match:
            value = float(match["value"])
            measures[match["name"]] = value * {"s": 1000, "MB": 1e6}.get(match["unit"], 1)
    return measures


def measure_once(context: Context, mebibytes: int, opened: bool = False) -> dict[str, float]:
    arguments = [str(SCRIPT), str(mebibytes), *(["--open"] if opened else [])]
    return table_measures(script_output(context, arguments, timeout=900))
