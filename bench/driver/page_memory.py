"""What a big launch file costs the web process that holds the page, against the engine's ceiling:
the process's peak and settled memory while the file comes in, and after typing in it. The
measurement behind the biggest file the editor opens (bench/README.md, "The biggest file").

    NOTEPAD_BINARY_DIR=build/ci NOTEPAD_PAGE_DIST=build/ci/page/dist \\
    NOTEPAD_EDITOR_URL=https://localhost:47443/notepad.php \\
    NOTEPAD_TRUSTED_CERT=build/certs/localhost-cert.pem \\
    xvfb-run -a /usr/bin/python3 bench/driver/page_memory.py SIZE_MB [--beyond-latin1] [--replace-all]

The file is large_file_bench.py's log (CRLF, accents, all in Latin-1); with --beyond-latin1 one
line in 20,000 also holds a typographic apostrophe, so that every part the page receives has a
character beyond Latin-1; with --replace-all a word on every line is replaced at the end, an
edit that makes the whole text again. A benchmark, not a test: it prints a table and checks nothing.
"""

import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from large_file_bench import FILE_MARKS, KEY_LATENCY_PROBE, served_page  # noqa: E402
from notepad_harness import DriverSession, program_environment, wait_for  # noqa: E402
from page_actions import click_editor, shortcut, type_text, wait_ready  # noqa: E402
import process_tree  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

LINE = "Une ligne de journal assez ordinaire, avec des accents : é à ç, numéro {}\r\n"
BEYOND = "L’entrée {} porte une apostrophe hors de Latin-1\r\n"
BEYOND_EVERY = 20_000  # lines: under a 4 MiB part's (about 52,000 of these)
KEYS_ACROSS_POLLS = 65


# The file shown whole (large_file_bench.py's marks), or the notice that refused it.
OUTCOME = """
const notice = document.querySelector('.notice .notice-text');
if (notice) return { notice: notice.textContent };
const marks = (() => { MARKS })();
return marks && { marks };
""".replace(
    "MARKS", FILE_MARKS
)


# Replace all in the search panel, timed until the frame after it: milliseconds.
REPLACE_ALL = """
const [search, replace, done] = arguments;
const panel = document.querySelector('.cm-search');
const [searchField, replaceField] = panel.querySelectorAll('.cm-textfield');
for (const [field, value] of [[searchField, search], [replaceField, replace]]) {
  field.value = value;
  field.dispatchEvent(new KeyboardEvent('keyup'));
}
const start = performance.now();
panel.querySelector('button[name=replaceAll]').click();
requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now() - start)));
"""


def make_file(path: Path, size_mb: int, beyond_latin1: bool) -> int:
    with path.open("w", encoding="utf-8", newline="") as out:
        written, number = 0, 0
        while written < size_mb * 1000 * 1000:
            text = (BEYOND if beyond_latin1 and number % BEYOND_EVERY == 0 else LINE).format(number)
            out.write(text)
            written += len(text.encode())
            number += 1
    return number


def web_processes(pid: int) -> list[int]:
    found = []
    for process in process_tree.descendants(pid):
        try:
            if Path(f"/proc/{process}/comm").read_text().strip().startswith("WebKitWebProces"):
                found.append(process)
        except OSError:
            pass
    return found


def peak_resident_bytes(pid: int) -> int:
    """The most the process ever held in memory (VmHWM), shared pages included."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) * 1024
    return 0


def private_bytes(pid: int) -> int:
    """Anonymous and file-backed private memory the process dirtied: what the engine's memory
    limit counts (its footprint), in bytes."""
    total = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith(("Private_Dirty:", "Swap:")):
                total += int(line.split()[1]) * 1024
    except OSError:
        pass
    return total


class Peak:
    """Samples the web processes' private memory every 100 ms until stopped."""

    def __init__(self, program_pid: int) -> None:
        self.program_pid = program_pid
        self.peak = 0
        self.running = True
        self.thread = threading.Thread(target=self._sample, daemon=True)
        self.thread.start()

    def now(self) -> int:
        return max((private_bytes(pid) for pid in web_processes(self.program_pid)), default=0)

    def _sample(self) -> None:
        while self.running:
            self.peak = max(self.peak, self.now())
            time.sleep(0.1)

    def stop(self) -> int:
        self.running = False
        self.thread.join()
        return self.peak


def typed_latencies(driver, count: int, pause: float) -> list:
    """`count` keys typed at the caret, `pause` seconds apart: each one's time to the screen, in ms."""
    driver.execute_script("window.__keyLatencies = []")
    for _ in range(count):
        type_text(driver, "x")
        time.sleep(pause)
    return wait_for(
        lambda: (values := driver.execute_script("return window.__keyLatencies")) and len(values) >= count and values,
        300,
        "the key timings",
    )


def main() -> None:
    arguments = [argument for argument in sys.argv[1:] if not argument.startswith("--")]
    size_mb = int(arguments[0]) if arguments else 524
    beyond_latin1 = "--beyond-latin1" in sys.argv
    results = []
    with tempfile.TemporaryDirectory() as scratch:
        big = Path(scratch) / "gros.log"
        lines = make_file(big, size_mb, beyond_latin1)
        with served_page() as (binary_dir, bus):
            with DriverSession(
                binary_dir / "tessavin-notepad",
                program_environment(Path(scratch) / "home", bus),
                [str(big)],
                timeout=600,
            ) as session:
                driver = session.driver
                peak = Peak(session.program_pid)
                wait_ready(driver, timeout=300)
                outcome = wait_for(lambda: driver.execute_script(OUTCOME), 900, "the big file or a refusal")
                if "notice" in outcome:
                    print(f"Refused: {outcome['notice']}")
                    peak.stop()
                    return
                results.append(("file requested until it is complete", outcome["marks"][3] / 1000, "s"))
                results.append(("web process, peak while the file came in", peak.stop() / 1e6, "MB"))
                time.sleep(5)
                results.append(("web process, settled", peak.now() / 1e6, "MB"))
                peak = Peak(session.program_pid)
                click_editor(driver)
                shortcut(driver, Keys.CONTROL, Keys.END)
                driver.execute_script(KEY_LATENCY_PROBE)
                latencies = typed_latencies(driver, 20, pause=0)
                time.sleep(5)
                results.append(("web process, peak while typing 20 keys at the end", peak.stop() / 1e6, "MB"))
                results.append(("key press to frame, median", statistics.median(latencies), "ms"))
                results.append(("key press to frame, worst", max(latencies), "ms"))
                # The engine's memory pressure handler looks every 30 s: a key a second across two looks.
                latencies = typed_latencies(driver, KEYS_ACROSS_POLLS, pause=1)
                results.append((f"a key a second for {KEYS_ACROSS_POLLS} s, worst", max(latencies), "ms"))
                results.append(("web process, after them", peak.now() / 1e6, "MB"))
                if "--replace-all" in sys.argv:
                    peak = Peak(session.program_pid)
                    shortcut(driver, Keys.CONTROL, "f")
                    took = driver.execute_async_script(REPLACE_ALL, "journal", "JOURNAL")
                    time.sleep(5)
                    results.append(("replace all of a word on every line", took / 1000, "s"))
                    results.append(("web process, peak while replacing", peak.stop() / 1e6, "MB"))
                    results.append(("web process, after replacing", peak.now() / 1e6, "MB"))
                results.append(
                    (
                        "web process, peak resident (VmHWM)",
                        max(peak_resident_bytes(pid) for pid in web_processes(session.program_pid)) / 1e6,
                        "MB",
                    )
                )

    kind = "one line in 20,000 beyond Latin-1" if beyond_latin1 else "all in Latin-1"
    print(f"\nWeb process with a {size_mb} MB log ({lines} lines, CRLF, {kind})\n")
    print("| measure | value |\n|---|---|")
    for name, value, unit in results:
        print(f"| {name} | {value:.{2 if unit == 's' else 0}f} {unit} |")


if __name__ == "__main__":
    main()
