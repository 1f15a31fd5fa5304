"""Measures the notepad against the engine and the system it runs on, side by side in one
run, prints one table and writes it with the machine and date to a Markdown file.

    xvfb-run -a /usr/bin/python3 bench/driver/bench.py --build build/bench \\
        --page-dist build/bench/page-dist --cert build/certs/localhost-cert.pem \\
        --out bench/results.md

A benchmark, not a test: goals are reported as met or missed, never enforced.
"""

from __future__ import annotations

import argparse
import datetime
import os
import platform
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import rows_bridge
import rows_cpu
import rows_editor
import rows_history
import rows_huge
import rows_save
import rows_start
import rows_tabs
from context import Context, SessionBus
from table import Row, Summary, fmt, goal_status, markdown, ratio_text

SECTIONS = ("start", "bridge", "save", "editor", "cpu", "tabs", "history", "huge")
EDITOR_SIZES = (10, 50)
# Files opened with Ctrl+O in a running program, beside a typed document: how many runs of
# each size (the biggest ones take minutes a run). A file past the editor's limit opens in the
# view of huge files, measured by the huge rows.
OPENED_RUNS = {50: 3, 500: 2}
OPENED_GOAL_MIB = 500
CPU_BIG_MIB = 200
CPU_RUNS = 3


def machine() -> str:
    cpu = next(
        (
            line.split(":", 1)[1].strip()
            for line in Path("/proc/cpuinfo").read_text().splitlines()
            if line.startswith("model name")
        ),
        platform.processor(),
    )
    memory_kib = int(
        next(line.split()[1] for line in Path("/proc/meminfo").read_text().splitlines() if line.startswith("MemTotal:"))
    )
    webkit = subprocess.run(
        ["pkg-config", "--modversion", "webkit2gtk-4.1"], capture_output=True, text=True
    ).stdout.strip()
    return (
        f"{cpu}, {os.cpu_count()} cores, {memory_kib / 1024 / 1024:.1f} GiB memory, "
        f"WebKitGTK {webkit}, Linux {platform.release()}"
    )


def load_average() -> str:
    return Path("/proc/loadavg").read_text().split()[0]


def start_rows(results: rows_start.StartResults) -> list[Row]:
    ready = {who: Summary(values, "ms") for who, values in results.ready_ms.items()}
    memory = {who: Summary(values, "MB") for who, values in results.memory.items()}
    start_ratio = ready["notepad"].median / ready["bare"].median
    memory_ratio = memory["notepad"].median / memory["bare"].median
    return [
        Row(
            "1",
            "cold start: process start → editor page DOMContentLoaded",
            ready["notepad"].text(),
            f"bare WebKitGTK window, same page and server: {ready['bare'].text()}",
            ratio_text(ready["notepad"].median, ready["bare"].median),
            "≤ 1.0×",
            goal_status(start_ratio <= 1.0),
        ),
        Row(
            "1",
            "memory once loaded: PSS summed over the process and its web processes",
            memory["notepad"].text(),
            f"bare window: {memory['bare'].text()}",
            ratio_text(memory["notepad"].median, memory["bare"].median),
            "≤ 1.05×",
            goal_status(memory_ratio <= 1.05),
        ),
    ]


def bridge_rows(results: rows_bridge.BridgeResults) -> list[Row]:
    rows = []
    if results.round_trip:
        bridge = Summary(results.round_trip["bridge"], "ms")
        network = Summary(results.round_trip["network"], "ms")
        rows += [
            Row(
                "2",
                "call round trip: `open_from_arg` → null, sequential calls",
                bridge.text(),
                f"`fetch()` of a 4-byte file from the loopback server: {network.text()}",
                ratio_text(bridge.median, network.median),
                "median ≤ 0.2×",
                goal_status(bridge.median <= 0.2 * network.median),
            ),
            Row(
                "2",
                "call round trip, p99",
                f"{bridge.p99:.3f} ms",
                f"fetch() p99 {network.p99:.3f} ms",
                ratio_text(bridge.p99, network.p99),
                "p99 < 1 ms",
                goal_status(bridge.p99 < 1.0),
            ),
        ]
    for size, timings in sorted(results.reads.items()):
        bridge = Summary(timings["bridge"], "ms")
        goal = size == max(results.reads)
        rows += [
            Row(
                "3",
                f"read {size} MiB: `read_text_file`, call → string in the page",
                bridge.text(),
                f"`fetch().text()` of the file: {Summary(timings['network'], 'ms').text()}",
                ratio_text(bridge.median, Summary(timings["network"], "ms").median),
                "≤ 1.0×" if goal else "—",
                goal_status(bridge.median <= Summary(timings["network"], "ms").median) if goal else "—",
            ),
            Row(
                "3",
                f"read {size} MiB, against the system",
                "(same)",
                f"C `read()` + UTF-8 check: {Summary(timings['system'], 'ms').text()}",
                ratio_text(bridge.median, Summary(timings["system"], "ms").median),
                "—",
                "—",
            ),
        ]
    for size, timings in sorted(results.writes.items()):
        bridge = Summary(timings["bridge"], "ms")
        network = Summary(timings["network"], "ms")
        goal = size == max(results.writes)
        rows += [
            Row(
                "4",
                f"write {size} MiB: `write_text_file`, call → answer",
                bridge.text(),
                f"`fetch()` POST of the string to the loopback server: {network.text()}",
                ratio_text(bridge.median, network.median),
                "≤ 1.0×" if goal else "—",
                goal_status(bridge.median <= network.median) if goal else "—",
            ),
            Row(
                "4",
                f"write {size} MiB, against the system",
                "(same)",
                f"C `write()` + `fdatasync()`: {Summary(timings['system'], 'ms').text()}",
                ratio_text(bridge.median, Summary(timings["system"], "ms").median),
                "—",
                "—",
            ),
        ]
    return rows


def save_rows(times: dict[str, list[float]]) -> list[Row]:
    save = Summary(times[rows_save.SAVE], "ms")
    rewrite = Summary(times[rows_save.REWRITE], "ms")
    new_file = Summary(times[rows_save.NEW_FILE], "ms")
    label = "crash-safe save of 64 MiB over an existing file, in the core (backup copy, in-place rewrite, each synced)"
    return [
        Row(
            "4",
            label,
            save.text(),
            f"in-place rewrite + `fsync()`, no copy of the old text: {rewrite.text()}",
            ratio_text(save.median, rewrite.median),
            "—",
            "—",
        ),
        Row(
            "4",
            "crash-safe save of 64 MiB, against a new file",
            "(same)",
            f"`write()` + `fdatasync()` of a new file: {new_file.text()}",
            ratio_text(save.median, new_file.median),
            "—",
            "—",
        ),
    ]


def history_rows(times: dict[str, list[float]], store: dict[str, float]) -> list[Row]:
    kept = Summary(times[rows_save.WITH_HISTORY], "ms")
    bare = Summary(times[rows_save.WITHOUT_HISTORY], "ms")
    listed = Summary(times[rows_save.LIST], "ms")
    then_kept = Summary(times[rows_save.HISTORY_KEPT], "ms")
    ratio = kept.median / bare.median
    return [
        Row(
            "9",
            "`save_text_file` of 64 MiB over an existing file, keeping the text it replaced in the history (its backup moved into the store's pending area, synced), call → answer",
            kept.text(),
            f"the same save with no store to write to: {bare.text()}",
            ratio_text(kept.median, bare.median),
            "≤ 1.3×",
            goal_status(ratio <= 1.3),
        ),
        Row(
            "9",
            "the same save until the background worker has kept that text (hash, Brotli, synced, after the answer)",
            then_kept.text(),
            f"the same save with no store to write to: {bare.text()}",
            ratio_text(then_kept.median, bare.median),
            "—",
            "—",
        ),
        Row(
            "9",
            "history of a 1 MB file saved 1,000 times, one letter changed each time: the store's size",
            f"{fmt(store['store_bytes'], 'MB')} for {store['versions']:.0f} versions",
            f"the texts saved: {fmt(store['saved_bytes'], 'MB')}",
            ratio_text(store["store_bytes"], store["saved_bytes"]),
            "—",
            "—",
        ),
        Row(
            "9",
            "`list_versions` of a file with 1,000 versions, in the core (what the version list waits for before it paints)",
            listed.text(),
            "—",
            "—",
            "—",
            "—",
        ),
    ]


def version_list_rows(times: list[float]) -> list[Row]:
    painted = Summary(times, "ms")
    return [
        Row(
            "9",
            f"« Versions précédentes… » of a file with {rows_history.VERSIONS} versions (the store written on disk "
            "beforehand): menu command → the list's first rows painted (second animation frame), a fresh start each run",
            painted.text(),
            "—",
            "—",
            "≤ 100 ms",
            goal_status(painted.median <= 100),
        )
    ]


def editor_rows(runs: dict[int, dict[str, float]]) -> list[Row]:
    rows = []
    empty = runs[0]
    shown = "start with the file until it shows"
    complete = "start with the file until it is complete"
    for size in EDITOR_SIZES:
        if size not in runs:
            continue
        # The file's own share, inside the same session on the page's clock: from the page's
        # first request for the file to the mark after paint.
        own = runs[size]["file requested until it shows"]
        goal = size == max(EDITOR_SIZES)
        rows.append(
            Row(
                "5",
                f"editor: start with a {size} MB file until its first screen is painted (WebDriver session, median of {rows_editor.RUNS})",
                f"{runs[size][shown] / 1000:.2f} s, of which the file: **{own / 1000:.2f} s**",
                f"same with an empty file: {empty[shown] / 1000:.2f} s",
                ratio_text(runs[size][shown], empty[shown]),
                "file < 1 s" if goal else "—",
                goal_status(own < 1000) if goal else "—",
            )
        )
        own = runs[size]["file requested until it is complete"]
        rows.append(
            Row(
                "5",
                f"editor: start with a {size} MB file until all of it is in and editable (median of {rows_editor.RUNS})",
                f"{runs[size][complete] / 1000:.2f} s, of which the file: **{own / 1000:.2f} s**",
                f"same with an empty file: {empty[complete] / 1000:.2f} s",
                ratio_text(runs[size][complete], empty[complete]),
                "file < 0.5 s" if goal else "—",
                goal_status(own < 500) if goal else "—",
            )
        )
    big = runs.get(max(EDITOR_SIZES))
    if big:
        median = big["key press to frame, median"]
        rows.append(
            Row(
                "5",
                f"editor: typed key to screen in the {max(EDITOR_SIZES)} MB file "
                "(WebDriver key events; keydown → second animation frame; 40 keys a run, "
                f"{rows_editor.RUNS} runs: median of the runs' medians, and of their worst)",
                f"median {median:.0f} ms, worst {big['key press to frame, worst']:.0f} ms",
                f"same in the empty file: median {empty['key press to frame, median']:.0f} ms",
                ratio_text(median, empty["key press to frame, median"]),
                "≤ 1.1× the empty file, worst < 100 ms",
                goal_status(
                    median <= 1.1 * empty["key press to frame, median"] and big["key press to frame, worst"] < 100
                ),
            )
        )
    if big:
        rows += search_rows(big)
    return rows


def huge_rows(runs: list[dict[str, float]]) -> list[Row]:
    """The view of huge files against less and grep -c on the same log, each run on a fresh one."""
    size = f"{rows_huge.SIZE_MB / 1000:.0f} GB"

    def summary(name: str, unit: str = "ms") -> Summary:
        return Summary([run[name] for run in runs], unit)

    shown = summary("program: start until the first screen")
    less_shown = summary("less: start until the first screen")
    end = summary("program: Ctrl+End until the last line is painted")
    less_end = summary("less: G until the last line is shown")
    count = summary("program: count of « INFO »")
    grep = summary("grep -c: count of « INFO »")
    memory = summary("program: memory of its processes (PSS)", "MB")
    own = summary("program: file requested until the first screen")
    growth = Summary(
        [run["program: memory of its processes (PSS)"] - run["program without a file: memory (PSS)"] for run in runs],
        "MB",
    )
    less_memory = summary("less: memory (PSS)", "MB")
    indexed = summary("program: start until every line is indexed")
    return [
        Row(
            "10",
            f"huge file: start with a {size} log until its first screen is painted (read-only view)",
            f"{shown.text()}, of which the file: **{fmt(own.median, 'ms')}**",
            f"less, same log: {less_shown.text()}",
            ratio_text(shown.median, less_shown.median),
            "< 1 s",
            goal_status(shown.median < 1000),
        ),
        Row(
            "10",
            f"huge file: every line of the {size} log indexed, from the start (the scrollbar whole)",
            indexed.text(),
            "—",
            "—",
            "—",
            "—",
        ),
        Row(
            "10",
            "huge file: Ctrl+End until the last line is painted",
            end.text(),
            f"less G: {less_end.text()}",
            ratio_text(end.median, less_end.median),
            "—",
            "—",
        ),
        Row(
            "10",
            "huge file: count of a word on every line (« INFO »; PCRE2 with its JIT, the log in the page cache)",
            count.text(),
            f"grep -c -F: {grep.text()}",
            ratio_text(count.median, grep.median),
            "—",
            "—",
        ),
        Row(
            "10",
            "huge file: memory of the program's processes with the log open, at its end (PSS), "
            "and what the log adds to the program without a file (same run)",
            f"{memory.text()}, the log: **{fmt(growth.median, 'MB')}**",
            f"less: {less_memory.text()}",
            ratio_text(growth.median, less_memory.median),
            "the log adds < 1 % of its size (the index and the screen, not the text)",
            goal_status(growth.median < rows_huge.SIZE_MB * 1e6 / 100),
        ),
    ]


def opened_rows(opened: dict[int, list[dict]], empty: dict[str, float]) -> list[Row]:
    """Files opened with Ctrl+O in a running program: how soon they show and can be edited,
    what they add to the memory of the process tree, typing in them; or their refusal."""
    rows = []
    for size, runs in opened.items():
        file_bytes = size * 1024 * 1024
        label = f"{size} MB file opened with Ctrl+O beside a typed document"
        if "refused" in runs[0]:
            refused = Summary([run["file requested until refused"] for run in runs], "ms")
            rows.append(
                Row(
                    "5",
                    f"editor: {label}: refused before it is read, file request → message shown "
                    f"(page clock; the typed document kept its text)",
                    f"{refused.text()}: « {runs[0]['refused']} »",
                    "—",
                    "—",
                    "clear refusal, nothing lost",
                    "met",
                )
            )
            continue
        shown = Summary([run["file requested until it shows"] for run in runs], "ms")
        complete = Summary([run["file requested until it is complete"] for run in runs], "ms")
        growth = Summary([run["memory after opening"] - run["memory before opening"] for run in runs], "MB")
        goal = size == OPENED_GOAL_MIB
        if size >= OPENED_GOAL_MIB:
            rows += [
                Row(
                    "5",
                    f"editor: {label}: file request → first screen painted (page clock)",
                    shown.text(),
                    "—",
                    "—",
                    "< 1 s" if goal else "—",
                    goal_status(shown.median < 1000) if goal else "—",
                ),
                Row(
                    "5",
                    f"editor: {label}: file request → all of it in and editable (page clock)",
                    complete.text(),
                    "—",
                    "—",
                    "< 10 s" if goal else "—",
                    goal_status(complete.median < 10_000) if goal else "—",
                ),
            ]
        rows.append(
            Row(
                "5",
                f"editor: {label}: memory growth, PSS summed over the process tree "
                "(`smaps_rollup`), after opening − before, same session",
                growth.text(),
                f"the file: {file_bytes / 1e6:.0f} MB",
                ratio_text(growth.median, file_bytes),
                "≤ 2×",
                goal_status(growth.median <= 2 * file_bytes),
            )
        )
        if size < OPENED_GOAL_MIB:
            continue
        typing = Summary(
            [
                run["memory of the program's processes, peak while typing and drafting"] - run["memory after opening"]
                for run in runs
            ],
            "MB",
        )
        rows.append(
            Row(
                "5",
                f"editor: {label}: memory while typing 40 keys and drafting them, peak − after opening",
                typing.text(),
                f"the growth opening it: {fmt(growth.median, 'MB')}",
                ratio_text(typing.median, growth.median),
                "flat (≤ 5 % of the file)",
                goal_status(typing.median <= 0.05 * file_bytes),
            )
        )
        keys = Summary([run["key press to frame, median"] for run in runs], "ms")
        reference = empty["key press to frame, median"]
        rows.append(
            Row(
                "5",
                f"editor: typed key to screen in the {label} (keydown → second animation frame, "
                "median of 40 keys a run)",
                keys.text(),
                f"the empty file at the start: {reference:.0f} ms",
                ratio_text(keys.median, reference),
                "≤ 1.2×",
                goal_status(keys.median <= 1.2 * reference),
            )
        )
    return rows


def search_rows(big: dict[str, float]) -> list[Row]:
    """The search panel in the big file, each beside CodeMirror's own cursor doing the same."""

    def measure(prefix: str) -> tuple[str, float]:
        return next((name, value) for name, value in big.items() if name.startswith(prefix))

    size = max(EDITOR_SIZES)
    runs = f"median of {rows_editor.RUNS}"
    next_match = big["search: next match of a common word"]
    count = big["search: its matches counted and shown"]
    cursor_count = big["search: the same count by CodeMirror's cursor"]
    replace_name, replace = measure("search: replace all, ")
    _, cursor_replace = measure("search: the same by CodeMirror's cursor, ")
    matches = replace_name.rsplit(", ", 1)[1]
    return [
        Row(
            "7",
            f"search in the {size} MB file: next match of a common word, click → second frame (median of 9 clicks, {runs})",
            f"{next_match:.1f} ms",
            f"a typed key to screen in the same file: {big['key press to frame, median']:.0f} ms",
            ratio_text(next_match, big["key press to frame, median"]),
            "< 50 ms",
            goal_status(next_match < 50),
        ),
        Row(
            "7",
            f"search in the {size} MB file: all matches of a common word counted and shown in the panel ({runs})",
            f"{count:.0f} ms",
            f"counted by CodeMirror's search cursor: {cursor_count:.0f} ms",
            ratio_text(count, cursor_count),
            "< 500 ms",
            goal_status(count < 500),
        ),
        Row(
            "7",
            f"search in the {size} MB file: replace all, {matches}, one undo step, → second frame ({runs})",
            f"{replace:.0f} ms",
            f"CodeMirror's way (its cursor, then one transaction): {cursor_replace:.0f} ms",
            ratio_text(replace, cursor_replace),
            "< 2 s",
            goal_status(replace < 2000),
        ),
    ]


def tabs_rows(results: rows_tabs.TabsResults) -> list[Row]:
    tabs = Summary(results.memory_growth["tabs"], "MB")
    one = Summary(results.memory_growth["one"], "MB")
    switch = Summary(results.switch_ms, "ms")
    key = Summary(results.key_ms, "ms")
    frame = statistics.median(results.frame_ms)
    size = f"{rows_tabs.TAB_SIZE // rows_tabs.MB} MB"
    total = f"{rows_tabs.TAB_COUNT * rows_tabs.TAB_SIZE // rows_tabs.MB} MB"
    session = Summary(results.start_ms["session"], "ms")
    empty = Summary(results.start_ms["empty"], "ms")
    own = statistics.median(results.restore_ms["session"])
    mb = {label: f"{size / rows_tabs.MB:.1f} MB" for label, size in results.encoded_bytes.items()}
    return [
        Row(
            "8",
            f"{rows_tabs.TAB_COUNT} tabs of {size} each, dropped on the window: memory they add "
            "(PSS of the whole process tree, before and after, same session)",
            tabs.text(),
            f"the same {total} in one tab: {one.text()}",
            ratio_text(tabs.median, one.median),
            "—",
            "—",
        ),
        Row(
            "8",
            f"switching among the {rows_tabs.TAB_COUNT} tabs: Ctrl+Tab keydown → second animation frame "
            f"({rows_tabs.SWITCHES} switches a session, {len(results.frame_ms)} sessions)",
            f"median {switch.median:.0f} ms, worst {max(switch.values):.0f} ms",
            f"a typed key to screen in the same window: median {key.median:.0f} ms, worst {max(key.values):.0f} ms; "
            f"frame interval {frame:.1f} ms",
            ratio_text(switch.median, key.median),
            "within one frame of a typed key",
            goal_status(switch.median <= key.median + frame),
        ),
        Row(
            "8",
            f"start with a session of {rows_tabs.SESSION_TABS} tabs "
            f"({rows_tabs.SESSION_FILE_SIZE // 1000} KB files), process start → all back, the front one editable",
            f"{session.text()}, of which the session: **{fmt(own, 'ms')}**",
            f"empty start, same HOME layout, no session: {empty.text()}",
            ratio_text(session.median, empty.median),
            "—",
            "—",
        ),
    ] + [encoded_row(results, legacy, mb) for legacy in rows_tabs.LEGACY_FILES]


def encoded_row(results: rows_tabs.TabsResults, legacy: rows_tabs.Legacy, mb: dict[str, str]) -> Row:
    opened = Summary(results.encoded_ms[legacy.label], "ms")
    utf8 = Summary(results.encoded_ms[legacy.utf8_label], "ms")
    return Row(
        "8",
        f"open a {mb[legacy.label]} {legacy.label} file given at start: "
        f"file requested → all in and editable (page clock)",
        opened.text(),
        f"the same text in UTF-8 ({mb[legacy.utf8_label]}): {utf8.text()}",
        ratio_text(opened.median, utf8.median),
        "—",
        "—",
    )


def cpu_rows(results: rows_cpu.CpuResults) -> list[Row]:
    peer = rows_cpu.PEER
    ours = Summary([share * 100 for share in results.idle_share["notepad"]], "%")
    theirs = Summary([share * 100 for share in results.idle_share[peer]], "%")
    rows = [
        Row(
            "6",
            f"at rest for {rows_cpu.IDLE_SECONDS:.0f} s, empty file, window focused, caret blinking: "
            "processor time of the whole process tree, in % of a core",
            ours.text(),
            f"{peer}, same file and window state: {theirs.text()}",
            ratio_text(ours.median, theirs.median),
            "< 0.5 %",
            goal_status(ours.median < 0.5),
        )
    ]
    for label, times in results.per_key_ms.items():
        ours = Summary(times["notepad"], "ms")
        theirs = Summary(times[peer], "ms")
        bare = (
            f"; the engine alone (bare window drawn as the notepad draws, CodeMirror with line numbers, active "
            f"line, history and drawn selection, nothing else): {Summary(times[rows_cpu.BARE], 'ms').text()}"
            if times[rows_cpu.BARE]
            else ""
        )
        rows.append(
            Row(
                "6",
                f"processor time per typed character, {label} file ({rows_cpu.TYPED} keys through the X server, "
                f"one every {rows_cpu.KEY_INTERVAL * 1000:.0f} ms, whole process tree)",
                ours.text(),
                f"{peer}, same file and keys: {theirs.text()}{bare}",
                ratio_text(ours.median, theirs.median),
                "≤ 8 ms",
                goal_status(ours.median <= 8),
            )
        )
    ours = Summary([seconds * 1000 for seconds in results.jump_seconds["notepad"]], "ms")
    theirs = Summary([seconds * 1000 for seconds in results.jump_seconds[peer]], "ms")
    rows.append(
        Row(
            "6",
            f"Ctrl+End in the {CPU_BIG_MIB} MiB file (caret at its first screen) until the whole process tree is "
            f"idle again (under {rows_cpu.JUMP_QUIET_SHARE:.0%} of a core over {rows_cpu.JUMP_WINDOW * 1000:.0f} ms)",
            ours.text(),
            f"{peer}, same file and key: {theirs.text()}",
            ratio_text(ours.median, theirs.median),
            "≤ 0.5 s",
            goal_status(ours.median <= 500),
        )
    )
    return rows


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True)
    parser.add_argument("--page-dist", type=Path, required=True)
    parser.add_argument("--cert", type=Path, required=True)
    parser.add_argument("--out", type=Path)
    parser.add_argument("--starts", type=int, default=7, help="cold starts of each")
    parser.add_argument("--calls", type=int, default=2000, help="sequential calls in the round trip")
    parser.add_argument(
        "--round-trip-only",
        action="store_true",
        help="the bridge rows measure the call round trip only, not reads and "
        "writes (a partial run: printed, not written to --out)",
    )
    parser.add_argument(
        "--only", choices=SECTIONS, action="append", help="run only these rows (printed, not written to --out)"
    )
    options = parser.parse_args()
    sections = options.only or SECTIONS

    rows: list[Row] = []
    notes: list[str] = []
    load_before = load_average()
    with tempfile.TemporaryDirectory(prefix="notepad-bench-") as scratch, SessionBus() as bus:
        context = Context(
            options.build.resolve(), options.page_dist.resolve(), options.cert.resolve(), Path(scratch), bus
        )
        if "start" in sections:
            print("cold starts…", file=sys.stderr, flush=True)
            rows += start_rows(rows_start.measure(context, options.starts))
        if "bridge" in sections:
            print("calls, reads and writes in the page…", file=sys.stderr, flush=True)
            files = (
                []
                if options.round_trip_only
                else [rows_bridge.FilePlan(1, 15, 0), rows_bridge.FilePlan(16, 7, 7), rows_bridge.FilePlan(64, 5, 5)]
            )
            bridge = rows_bridge.measure(context, files, options.calls)
            rows += bridge_rows(bridge)
            notes.append(f"The page's clock (`performance.now()`) steps by {bridge.clock_step_ms:.3f} ms.")
        if "save" in sections:
            print("the crash-safe save…", file=sys.stderr, flush=True)
            rows += save_rows(rows_save.measure(context))
            rows += history_rows(*rows_save.measure_history(context))
        if "editor" in sections:
            print("the editor page on big files…", file=sys.stderr, flush=True)
            runs = rows_editor.measure_all(context, (0, *EDITOR_SIZES))
            rows += editor_rows(runs)
            rows += opened_rows(rows_editor.measure_opened(context, OPENED_RUNS), runs[0])
        if "cpu" in sections:
            if rows_cpu.available():
                print("processor time at rest and per key, against mousepad…", file=sys.stderr, flush=True)
                rows += cpu_rows(rows_cpu.measure(context, CPU_BIG_MIB, CPU_RUNS))
            else:
                notes.append(f"Row 6 left out: {rows_cpu.PEER} is not installed (scripts/setup.sh installs it).")
        if "history" in sections:
            print("the version list of a file with 1,000 versions…", file=sys.stderr, flush=True)
            rows += version_list_rows(rows_history.measure(context))
        if "tabs" in sections:
            print("twenty tabs, a start with a session, a Windows-1252 file…", file=sys.stderr, flush=True)
            rows += tabs_rows(rows_tabs.measure(context))
        if "huge" in sections:
            print(
                f"a {rows_huge.SIZE_MB} MB log in the view of huge files, against less and grep…",
                file=sys.stderr,
                flush=True,
            )
            rows += huge_rows(rows_huge.measure(context))

    notes.append(
        f"Load average (1 min) of the shared machine: {load_before} at the start, " f"{load_average()} at the end."
    )
    table = markdown(rows)
    print(table)
    # A partial run would replace the whole table with a few rows.
    if options.out and not options.only and not options.round_trip_only:
        write_results(options.out, table, notes)
    return 0


def write_results(path: Path, table: str, notes: list[str]) -> None:
    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    method = (Path(__file__).resolve().parent / "METHOD.md").read_text(encoding="utf-8")
    path.write_text(
        "# Benchmark results\n\n"
        f"Made by `make bench` on {when}.\n\n"
        f"Machine: {machine()}.\n\n"
        "Timings are min / **median** / max over n runs, or median and p99 over many calls; "
        "ratios are program median ÷ reference median.\n\n"
        f"{table}\n\n" + "".join(f"{note}\n" for note in notes) + "\n" + method,
        encoding="utf-8",
    )


if __name__ == "__main__":
    sys.exit(main())
