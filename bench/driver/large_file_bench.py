"""Measures the editor page on a 50 MB file in the real program: opening, typing,
scrolling and saving, and what the draft of the typed keys costs (bytes stored, memory of
the program's processes). A benchmark, not a test: it prints a table and checks nothing.

    NOTEPAD_BINARY_DIR=build/ci NOTEPAD_PAGE_DIST=build/ci/page/dist \\
    NOTEPAD_EDITOR_URL=https://localhost:47443/notepad.php \\
    NOTEPAD_TRUSTED_CERT=build/certs/localhost-cert.pem \\
    xvfb-run -a /usr/bin/python3 bench/driver/large_file_bench.py [SIZE_MB] [--open]

With --open the program starts without a file and the file is opened with Ctrl+O beside a
typed document: the memory of the process tree is taken before and after, and a file the
editor refuses is timed to its message.
"""

import contextlib
import os
import statistics
import sys
import tempfile
import threading
import time
from pathlib import Path
from urllib.parse import urlsplit

# The page tests' harness and actions drive the program here too.
TESTS = Path(__file__).resolve().parents[2] / "tests"
sys.path[:0] = [str(TESTS / "support"), str(TESTS / "page")]

import process_tree  # noqa: E402
from notepad_harness import DevServer, DriverSession, SessionBus, program_environment, wait_for  # noqa: E402
from page_actions import (
    click_editor,
    editor_lines,
    open_with_dialog,
    shortcut,
    status,
    title,  # noqa: E402
    type_text,
    wait_ready,
)
from selenium.webdriver.common.keys import Keys  # noqa: E402

FRAME_PROBE = """
const done = arguments[arguments.length - 1];
const times = [];
const step = (now) => (times.push(now) < 30 ? requestAnimationFrame(step) : done((times[29] - times[0]) / 29));
requestAnimationFrame(step);
"""

# Time from a key press until the page is free again, and until the next frame after it.
KEY_LATENCY_PROBE = """
window.__keyLatencies = [];
window.__taskLatencies = [];
document.querySelector('.cm-content').addEventListener('keydown', () => {
  const pressed = performance.now();
  setTimeout(() => window.__taskLatencies.push(performance.now() - pressed), 0);
  requestAnimationFrame(() => requestAnimationFrame(() => window.__keyLatencies.push(performance.now() - pressed)));
});
"""

# Wall-clock times (ms since the epoch) at which the page marked the file shown and complete,
# and the time each took from the page's request for the file, on the page's own clock (the
# last marks: a start without a launch file marks its request too).
FILE_MARKS = """
const at = (name) => performance.getEntriesByName(name).at(-1)?.startTime;
const [requested, shown, complete] = ['requested', 'shown', 'complete'].map((name) => at(`notepad:file-${name}`));
if (complete === undefined) return null;
return [performance.timeOrigin + shown, performance.timeOrigin + complete, shown - requested, complete - requested];
"""

SCROLL_PROBE = """
const done = arguments[arguments.length - 1];
const scroller = document.querySelector('.cm-scroller');
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
(async () => {
  const times = [];
  for (let step = 1; step <= 20; step++) {
    const start = performance.now();
    scroller.scrollTop = (scroller.scrollHeight * step) / 21;
    await frame();
    await frame();
    times.push(performance.now() - start);
  }
  done(times);
})();
"""

# The search panel in the file: the next match of a common word, the count of all its matches
# shown in the panel, and replacing all matches of a rarer phrase; each beside what CodeMirror's
# own cursor takes for the same count and the same replacing. The query object is read from the
# editor's state (CodeMirror does not export its search state), its class makes the others.
SEARCH_PROBE = """
const [word, phrase, replacement, done] = arguments;
const view = document.querySelector('.cm-content').cmTile.root.view;
const panel = () => document.querySelector('.cm-search');
const label = () => panel().querySelector('.cm-search-count')?.textContent ?? '';
const query = () => view.state.values.find((value) => value && value.query && value.query.spec).query.spec;
const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const settle = (ok) => new Promise((resolve) => { const check = () => (ok() ? resolve() : setTimeout(check, 2)); check(); });
const set = (field, value) => { field.value = value; field.dispatchEvent(new KeyboardEvent('keyup')); };
const cursorMatches = (spec) => { let count = 0; for (const cursor = spec.getCursor(view.state); !cursor.next().done; ) count++; return count; };
(async () => {
  const results = {};
  const [searchField, replaceField] = panel().querySelectorAll('.cm-textfield');
  let start = performance.now();
  set(searchField, word);
  await settle(() => /^\\d/.test(label()));
  results.count = performance.now() - start;
  results.counted = label();
  // Before the cursor's count below, whose millions of objects leave the collector busy for a while.
  const nexts = [];
  for (let step = 0; step < 9; step++) {
    start = performance.now();
    panel().querySelector('button[name=next]').click();
    await frames();
    nexts.push(performance.now() - start);
  }
  results.next = nexts.sort((a, b) => a - b)[4];
  start = performance.now();
  results.cursorCount = cursorMatches(query());
  results.cursorCountTime = performance.now() - start;
  set(searchField, phrase);
  set(replaceField, replacement);
  await settle(() => /^\\d/.test(label()));
  const before = view.state.doc;
  start = performance.now();
  panel().querySelector('button[name=replaceAll]').click();
  await frames();
  results.replaceAll = performance.now() - start;
  results.replaced = view.state.doc !== before;
  // CodeMirror's own way, back again: every match from its cursor, then one transaction.
  const back = new (query().constructor)({ search: replacement, replace: phrase, caseSensitive: true });
  start = performance.now();
  const changes = [];
  for (const cursor = back.getCursor(view.state); !cursor.next().done; )
    changes.push({ from: cursor.value.from, to: cursor.value.to, insert: phrase });
  view.dispatch({ changes, userEvent: 'input.replace.all' });
  await frames();
  results.cursorReplaceAll = performance.now() - start;
  results.cursorReplaced = changes.length;
  done(results);
})().catch((error) => done({ error: String(error) }));
"""

# The first notice the page shows from now on, and when (the page's clock).
NOTICE_WATCH = """
window.__notice = null;
new MutationObserver((changes, observer) => {
  const text = document.querySelector('.notice .notice-text');
  if (!text) return;
  window.__notice = { text: text.textContent, at: performance.now() };
  observer.disconnect();
}).observe(document.body, { childList: true, subtree: true });
"""

# The file shown whole (FILE_MARKS), or the notice that refused it and how long after the request.
OUTCOME = """
const notice = window.__notice;
if (notice) {
  const requested = performance.getEntriesByName('notepad:file-requested').at(-1)?.startTime;
  return { notice: notice.text, refused: notice.at - requested };
}
const marks = (() => { MARKS })();
return marks && { marks };
""".replace(
    "MARKS", FILE_MARKS
)

# The text typed in the first tab before the big file is opened beside it.
KEPT = "brouillon gardé"

# Whether a draft is stored, without reading it into the page.
DRAFT_STORED = """
const done = arguments[arguments.length - 1];
const request = indexedDB.open('tessavin-notepad');
request.onerror = () => done(false);
request.onsuccess = () => {
  const database = request.result;
  if (!database.objectStoreNames.contains('drafts')) return done(false);
  const count = database.transaction('drafts').objectStore('drafts').count();
  count.onsuccess = () => done(count.result > 0);
  count.onerror = () => done(false);
};
"""

# The size of the stored drafts in characters: their records, and the text of their chunks.
DRAFT_SIZE = """
const done = arguments[arguments.length - 1];
const request = indexedDB.open('tessavin-notepad');
request.onsuccess = () => {
  const database = request.result;
  const stores = [...database.objectStoreNames].filter((name) => name === 'drafts' || name === 'draft-chunks');
  const transaction = database.transaction(stores);
  let size = 0;
  transaction.objectStore('drafts').getAll().onsuccess = (event) => {
    for (const { text, ...rest } of event.target.result) size += JSON.stringify(rest).length + (text?.length ?? 0);
  };
  if (stores.includes('draft-chunks')) {
    transaction.objectStore('draft-chunks').getAll().onsuccess = (event) => {
      for (const chunk of event.target.result) size += chunk.text.length;
    };
  }
  transaction.oncomplete = () => done(size);
};
"""


def pss_mb(pid: int) -> float:
    """The proportional memory of the program and every process below it, in MB."""
    return process_tree.proportional_memory(process_tree.descendants(pid)) / 1e6


def settled_pss_mb(pid: int, seconds: float = 2.0) -> float:
    """The tree's memory once the work in flight has ended: what a moment of rest leaves."""
    time.sleep(seconds)
    return pss_mb(pid)


class MemoryPeak:
    """Samples the memory of the process tree of `pid` until stopped; `peak` in MB."""

    def __init__(self, pid: int) -> None:
        self.pid = pid
        self.peak = pss_mb(pid)
        self.running = True
        self.thread = threading.Thread(target=self._sample, daemon=True)
        self.thread.start()

    def _sample(self) -> None:
        while self.running:
            self.peak = max(self.peak, pss_mb(self.pid))
            time.sleep(0.05)

    def stop(self) -> float:
        self.running = False
        self.thread.join()
        return self.peak


def folder_mb(folder: Path) -> float:
    return sum(path.stat().st_size for path in folder.rglob("*") if path.is_file()) / 1e6


def make_file(path: Path, size_mb: int) -> int:
    line = "Une ligne de journal assez ordinaire, avec des accents : é à ç, numéro {}\r\n"
    with path.open("w", encoding="utf-8", newline="") as out:
        written, number = 0, 0
        while written < size_mb * 1024 * 1024:
            text = line.format(number)
            out.write(text)
            written += len(text.encode())
            number += 1
    return number


def typing(driver, pid: int, storage: Path, results: list) -> None:
    """40 keys typed at the caret, each timed to the screen, and what drafting them costs."""
    stored_before = folder_mb(storage)
    memory_before = pss_mb(pid)
    memory = MemoryPeak(pid)
    driver.execute_script(KEY_LATENCY_PROBE)
    for _ in range(40):
        type_text(driver, "x")
    latencies = wait_for(
        lambda: (values := driver.execute_script("return window.__keyLatencies")) and len(values) >= 40 and values,
        30,
        "the key timings",
    )
    results.append(("key press to frame, median", statistics.median(latencies), "ms"))
    results.append(("key press to frame, worst", max(latencies), "ms"))
    handled = driver.execute_script("return window.__taskLatencies")
    results.append(("key press handled, median", statistics.median(handled), "ms"))
    wait_for(lambda: driver.execute_async_script(DRAFT_STORED), 120, "the draft of the keys")
    time.sleep(3)  # what writing the draft costs in memory may show a moment later
    memory_peak = memory.stop()
    results.append(("draft of the 40 keys, stored", driver.execute_async_script(DRAFT_SIZE) / 1000, "kB"))
    results.append(("storage folder growth with the draft", folder_mb(storage) - stored_before, "MB"))
    results.append(("memory of the program's processes before typing", memory_before, "MB"))
    results.append(("memory of the program's processes, peak while typing and drafting", memory_peak, "MB"))


def to_the_end_and_save(driver, lines: int, results: list) -> None:
    begin = time.monotonic()
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: status(driver, "position").startswith(f"Ligne {lines + 1},"), 30, "the last line")
    results.append(("Ctrl+End to the status update", (time.monotonic() - begin) * 1000, "ms"))
    begin = time.monotonic()
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: not title(driver).startswith("*"), 300, "the save")
    results.append(("save", time.monotonic() - begin, "s"))


def launched(session, big: Path, size_mb: int, lines: int, start: float, results: list) -> None:
    """The file given at the start: opening, typing, scrolling, searching and saving it."""
    driver = session.driver
    wait_ready(driver, timeout=120)
    shown, complete, own_shown, own_complete = wait_for(lambda: driver.execute_script(FILE_MARKS), 300, "the big file")
    if not title(driver).startswith(big.name):
        raise RuntimeError(f"the page shows {title(driver)!r}, not the file")
    results.append(("start with the file until it shows", shown / 1000 - start, "s"))
    results.append(("start with the file until it is complete", complete / 1000 - start, "s"))
    results.append(("file requested until it shows", own_shown / 1000, "s"))
    results.append(("file requested until it is complete", own_complete / 1000, "s"))

    click_editor(driver)
    idle_frame = driver.execute_async_script(FRAME_PROBE)
    results.append(("idle frame interval (reference)", idle_frame, "ms"))
    typing(driver, session.program_pid, big.parent / "home/.local/share/tessavin-notepad", results)

    scrolls = driver.execute_async_script(SCROLL_PROBE)
    results.append(("jump-scroll to frame, median", statistics.median(scrolls), "ms"))
    results.append(("jump-scroll to frame, worst", max(scrolls), "ms"))

    if size_mb > 0:
        shortcut(driver, Keys.CONTROL, "f")
        found = driver.execute_async_script(SEARCH_PROBE, "ligne", "numéro 1", "NUMÉRO 1")
        if "error" in found or not found["replaced"]:
            raise RuntimeError(f"the search in the page failed: {found}")
        phrases = sum(1 for number in range(lines) if str(number).startswith("1"))
        if found["cursorReplaced"] != phrases:
            raise RuntimeError(f"replaced {found['cursorReplaced']} of {phrases} phrases")
        results.append(("search: next match of a common word", found["next"], "ms"))
        results.append(("search: its matches counted and shown", found["count"], "ms"))
        results.append(("search: the same count by CodeMirror's cursor", found["cursorCountTime"], "ms"))
        results.append((f"search: replace all, {phrases} matches", found["replaceAll"], "ms"))
        results.append((f"search: the same by CodeMirror's cursor, {phrases} matches", found["cursorReplaceAll"], "ms"))
        shortcut(driver, Keys.ESCAPE)
        click_editor(driver)
    to_the_end_and_save(driver, lines, results)


def opened(session, big: Path, lines: int, results: list) -> None:
    """The file opened with Ctrl+O beside a typed document, in the same session: the memory of
    the process tree before and after, typing in it, or the refusal and how soon it came. Either
    way the typed document must keep its text."""
    driver = session.driver
    wait_ready(driver, timeout=120)
    click_editor(driver)
    type_text(driver, KEPT)
    memory_before = settled_pss_mb(session.program_pid, 3)
    results.append(("memory before opening", memory_before, "MB"))
    driver.execute_script(NOTICE_WATCH)
    open_with_dialog(session, big)
    outcome = wait_for(lambda: driver.execute_script(OUTCOME), 600, "the big file or a refusal")
    if "notice" in outcome:
        results.append(("file requested until refused", outcome["refused"], "ms"))
        print(f"Refused: {outcome['notice']}")
    else:
        shown, complete, own_shown, own_complete = outcome["marks"]
        if not title(driver).startswith(big.name):
            raise RuntimeError(f"the page shows {title(driver)!r}, not the file")
        results.append(("file requested until it shows", own_shown / 1000, "s"))
        results.append(("file requested until it is complete", own_complete / 1000, "s"))
        memory_after = settled_pss_mb(session.program_pid, 3)
        results.append(("memory after opening", memory_after, "MB"))
        click_editor(driver)
        typing(driver, session.program_pid, big.parent / "home/.local/share/tessavin-notepad", results)
        to_the_end_and_save(driver, lines, results)
        shortcut(driver, Keys.CONTROL, Keys.TAB)
    wait_for(lambda: editor_lines(driver) == [KEPT], 30, "the typed document, whole")


@contextlib.contextmanager
def served_page():
    """The built page on the editor's address (NOTEPAD_* settings) and a session bus: yields the
    build folder and the bus."""
    binary_dir = Path(os.environ["NOTEPAD_BINARY_DIR"])
    cert = Path(os.environ["NOTEPAD_TRUSTED_CERT"])
    port = urlsplit(os.environ["NOTEPAD_EDITOR_URL"]).port
    with DevServer(
        binary_dir / "tessavin-devserver",
        Path(os.environ["NOTEPAD_PAGE_DIST"]),
        port,
        cert=cert,
        key=cert.with_name("localhost-key.pem"),
    ), SessionBus() as bus:
        yield binary_dir, bus


def main() -> None:
    arguments = [argument for argument in sys.argv[1:] if argument != "--open"]
    size_mb = int(arguments[0]) if arguments else 50
    results = []
    with tempfile.TemporaryDirectory() as scratch:
        big = Path(scratch) / "gros.log"
        lines = make_file(big, size_mb)
        with served_page() as (binary_dir, bus):
            start = time.time()
            launch = [] if "--open" in sys.argv else [str(big)]
            with DriverSession(
                binary_dir / "tessavin-notepad", program_environment(Path(scratch) / "home", bus), launch, timeout=300
            ) as session:
                if launch:
                    launched(session, big, size_mb, lines, start, results)
                else:
                    opened(session, big, lines, results)

    print_table(f"Editor page with a {size_mb} MB file ({lines} lines, CRLF, accents)", results)


def print_table(heading: str, results: list, digits: dict[str, int] | None = None) -> None:
    """The measures as the rows_*.py modules read them back: `digits` after the point per unit."""
    digits = digits or {"s": 2, "ms": 0}
    print(f"\n{heading}\n")
    print("| measure | value |\n|---|---|")
    for name, value, unit in results:
        print(f"| {name} | {value:.{digits.get(unit, 1)}f} {unit} |")


if __name__ == "__main__":
    main()
