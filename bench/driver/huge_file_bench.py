"""Measures the read-only view of a file too big for the editor, in the real program, and `less`
and `grep -c` on the same file in the same run: the first screen of a log given at the start,
Ctrl+End, the count of a common word, and the memory then. A benchmark, not a test: it prints a
table and checks nothing.

    NOTEPAD_BINARY_DIR=build/ci NOTEPAD_PAGE_DIST=build/ci/page/dist \\
    NOTEPAD_EDITOR_URL=https://localhost:47443/notepad.php \\
    NOTEPAD_TRUSTED_CERT=build/certs/localhost-cert.pem \\
    xvfb-run -a /usr/bin/python3 bench/driver/huge_file_bench.py [SIZE_MB]
"""

import os
import pty
import select
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TESTS = Path(__file__).resolve().parents[2] / "tests"
sys.path[:0] = [str(TESTS / "support"), str(TESTS / "page"), str(Path(__file__).resolve().parent)]

import process_tree  # noqa: E402
from large_file_bench import print_table, served_page  # noqa: E402
from notepad_harness import DriverSession, program_environment, wait_for  # noqa: E402
from page_actions import shortcut, type_text, wait_ready  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

FIRST = "2027-01-03 00:00:00 DÉBUT du journal"
LAST = "2027-01-03 23:59:59 FIN du journal"
# Every line but the first and the last holds the word once.
WORD = "INFO"
LINE = "2027-01-03 12:00:00 INFO requête 4 servie en 12 ms par le serveur principal (200)\n"

LATEST_MARK = """
const marks = performance.getEntriesByName(arguments[0]);
return marks.length ? performance.timeOrigin + marks[marks.length - 1].startTime : null;
"""
LAST_SHOWN = """
return [...document.querySelectorAll('#huge-view .huge-line .huge-text')].map((text) => text.textContent);
"""


def make_log(path: Path, size_mb: int) -> int:
    """A log of about `size_mb` MB written in big blocks of one pattern; answers its line count."""
    block = LINE * (8 * 1024 * 1024 // len(LINE.encode()))
    data = block.encode()
    lines = 2
    with path.open("wb") as out:
        out.write((FIRST + "\n").encode())
        written = 0
        while written < size_mb * 1_000_000:
            out.write(data)
            written += len(data)
            lines += block.count("\n")
        out.write((LAST + "\n").encode())
    return lines


def view_data(driver, name: str):
    return driver.execute_script(f"return document.getElementById('huge-view').dataset.{name} ?? null")


def program(log: Path, lines: int, results: list) -> None:
    with served_page() as (binary_dir, bus), tempfile.TemporaryDirectory() as home:
        start = time.time()
        with DriverSession(
            binary_dir / "tessavin-notepad", program_environment(Path(home), bus), [str(log)], timeout=300
        ) as session:
            driver = session.driver
            wait_ready(driver, timeout=120)
            shown = wait_for(lambda: driver.execute_script(LATEST_MARK, "notepad:huge-shown"), 120, "the first screen")
            results.append(("program: start until the first screen", shown / 1000 - start, "s"))
            requested = driver.execute_script(LATEST_MARK, "notepad:huge-requested")
            results.append(("program: file requested until the first screen", shown - requested, "ms"))
            wait_for(lambda: view_data(driver, "indexed") == "true", 600, "the whole file indexed", interval=0.05)
            results.append(("program: start until every line is indexed", time.time() - start, "s"))
            if view_data(driver, "lines") != str(lines):
                raise RuntimeError(f"the view counts {view_data(driver, 'lines')} lines, not {lines}")

            before = driver.execute_script("return performance.timeOrigin + performance.now()")
            shortcut(driver, Keys.CONTROL, Keys.END)
            wait_for(lambda: (driver.execute_script(LAST_SHOWN) or [""])[-1] == LAST, 60, "the last line")
            drawn = driver.execute_script(LATEST_MARK, "notepad:huge-drawn")
            results.append(("program: Ctrl+End until the last line is painted", drawn - before, "ms"))

            shortcut(driver, Keys.CONTROL, "f")
            type_text(driver, WORD)
            before = driver.execute_script("return performance.timeOrigin + performance.now()")
            type_text(driver, Keys.ENTER)
            wait_for(lambda: view_data(driver, "count") is not None, 600, "the count", interval=0.05)
            counted = driver.execute_script(LATEST_MARK, "notepad:huge-counted")
            if view_data(driver, "count") != str(lines - 2):
                raise RuntimeError(f"counted {view_data(driver, 'count')} of {lines - 2}")
            results.append((f"program: count of « {WORD} »", counted - before, "ms"))
            tree = [session.program_pid, *process_tree.descendants(session.program_pid)]
            results.append(
                ("program: memory of its processes (PSS)", process_tree.proportional_memory(tree) / 1e6, "MB")
            )


def program_without_file(results: list) -> None:
    """The program's memory with no file, in the same run: what the log adds is the rest."""
    with served_page() as (binary_dir, bus), tempfile.TemporaryDirectory() as home:
        with DriverSession(binary_dir / "tessavin-notepad", program_environment(Path(home), bus), []) as session:
            wait_ready(session.driver, timeout=120)
            time.sleep(1)  # the page settles as it does with the log before it is measured
            tree = [session.program_pid, *process_tree.descendants(session.program_pid)]
            results.append(("program without a file: memory (PSS)", process_tree.proportional_memory(tree) / 1e6, "MB"))


def read_until(fd: int, text: bytes, timeout: float) -> None:
    seen = b""
    end = time.monotonic() + timeout
    while text not in seen:
        if time.monotonic() > end:
            raise RuntimeError(f"less never showed {text!r}")
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            seen = (seen + os.read(fd, 65536))[-65536:]


def less(log: Path, results: list) -> None:
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm", LINES="40", COLUMNS="120", LESSHISTFILE="-", LANG="C.UTF-8")
        os.execvp("less", ["less", str(log)])
    try:
        start = time.monotonic()
        read_until(fd, FIRST.encode(), 60)
        results.append(("less: start until the first screen", (time.monotonic() - start) * 1000, "ms"))
        start = time.monotonic()
        os.write(fd, b"G")
        read_until(fd, LAST.encode(), 600)
        results.append(("less: G until the last line is shown", (time.monotonic() - start) * 1000, "ms"))
        results.append(("less: memory (PSS)", process_tree.proportional_memory([pid]) / 1e6, "MB"))
    finally:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        os.close(fd)


def grep(log: Path, lines: int, results: list) -> None:
    start = time.monotonic()
    counted = subprocess.run(["grep", "-c", "-F", WORD, str(log)], capture_output=True, text=True, check=True)
    results.append((f"grep -c: count of « {WORD} »", (time.monotonic() - start) * 1000, "ms"))
    if int(counted.stdout) != lines - 2:
        raise RuntimeError(f"grep counted {counted.stdout.strip()} of {lines - 2}")


def main() -> None:
    size_mb = int(sys.argv[1]) if len(sys.argv) > 1 else 4000
    results: list = []
    with tempfile.TemporaryDirectory() as scratch:
        log = Path(scratch) / "journal.log"
        lines = make_log(log, size_mb)
        less(log, results)
        grep(log, lines, results)
        program(log, lines, results)
        program_without_file(results)
    print_table(
        f"A {size_mb} MB log ({lines} lines) in the view of huge files, less and grep -c", results, {"s": 3, "ms": 1}
    )


if __name__ == "__main__":
    main()
