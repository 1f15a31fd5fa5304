"""Row 5: the real editor page on big files, through the page helpers' own benchmark
(tests/page/large_file_bench.py), which starts the program under WebDriver with the file.
Its table is read back here."""

from __future__ import annotations

import os
import re
import statistics
import subprocess
import sys

from context import EDITOR_PORT, ROOT, Context

SCRIPT = ROOT / "tests" / "page" / "large_file_bench.py"
ROW = re.compile(r"^\| (?P<name>[^|]+?) \| (?P<value>[0-9.]+) (?P<unit>s|ms) \|$")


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
    return {size: {name: statistics.median(run[name] for run in results) for name in results[0]}
            for size, results in runs.items()}


def measure(context: Context, mebibytes: int) -> dict[str, float]:
    """The measures of one run on a file of that size, all in milliseconds. A driven start
    now and then loses its first script to the start page's navigation: that run is
    started again."""
    for attempt in range(1, ATTEMPTS + 1):
        try:
            return measure_once(context, mebibytes)
        except RuntimeError as error:
            if attempt == ATTEMPTS:
                raise
            print(f"  {SCRIPT.name} {mebibytes}: failed, again ({str(error).strip().splitlines()[-1]})",
                  file=sys.stderr, flush=True)
    raise AssertionError("unreachable")


def measure_once(context: Context, mebibytes: int) -> dict[str, float]:
    environment = dict(os.environ,
                       NOTEPAD_BINARY_DIR=str(context.build),
                       NOTEPAD_PAGE_DIST=str(context.page_dist),
                       NOTEPAD_EDITOR_URL=f"https://localhost:{EDITOR_PORT}/notepad.php",
                       NOTEPAD_TRUSTED_CERT=str(context.cert),
                       TMPDIR=str(context.scratch))
    output = subprocess.run(["/usr/bin/python3", str(SCRIPT), str(mebibytes)], env=environment,
                            capture_output=True, text=True, timeout=400)
    if output.returncode != 0:
        raise RuntimeError(f"{SCRIPT.name} {mebibytes} failed:\n{output.stdout}\n{output.stderr}")
    measures = {}
    for line in output.stdout.splitlines():
        match = ROW.match(line.strip())
        if match:
            value = float(match["value"])
            measures[match["name"]] = value * 1000 if match["unit"] == "s" else value
    return measures
