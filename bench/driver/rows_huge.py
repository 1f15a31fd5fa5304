"""Row 10: the read-only view of a file too big for the editor, through huge_file_bench.py beside
this file, which measures the program, `less` and `grep -c` on the same log in the same run.
Its table is read back here."""

from __future__ import annotations

from context import ROOT, Context
from rows_editor import retried, script_output, table_measures

SCRIPT = ROOT / "bench" / "driver" / "huge_file_bench.py"
SIZE_MB = 4000
RUNS = 3


def measure(context: Context) -> list[dict[str, float]]:
    """Each run's measures, on a log written afresh: times in milliseconds, memory in bytes."""
    arguments = [str(SCRIPT), str(SIZE_MB)]
    return [
        retried(lambda: table_measures(script_output(context, arguments, timeout=1800)), SCRIPT.name)
        for _ in range(RUNS)
    ]
