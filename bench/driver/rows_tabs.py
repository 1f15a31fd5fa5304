"""Row 8: many tabs in one window and a file in a legacy encoding, in the real program under
WebDriver. Twenty 1 MB tabs (memory they add, and switching between them) against the same
text in one tab; a start that brings back a session of five tabs against an empty start; and
a 50 MB Windows-1252 file and a 50 MB Shift_JIS file, each against the same text in UTF-8."""

from __future__ import annotations

import contextlib
import random
import shutil
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Iterator
from urllib.parse import quote

from context import ROOT, Context, program_environment, wait_for
from notepad_harness import DriverSession
from process_tree import alive, descendants, proportional_memory
from sample_text import write_sample

sys.path.insert(0, str(ROOT / "tests" / "page"))

from page_actions import (
    click_editor,
    drop_on_editor,
    notices,
    shortcut,
    status,
    stored_sessions,  # noqa: E402
    type_text,
    wait_ready,
)
from selenium.webdriver.common.keys import Keys  # noqa: E402

MB = 1000 * 1000
TAB_COUNT = 20
TAB_SIZE = 1 * MB
SWITCHES = 20
TYPED = 20
# Each of the two (twenty tabs, one tab) this many times, alternating.
MEMORY_RUNS = 2
# What a load leaves behind (a paint, a draft, a collection) is given this long before memory is read.
SETTLE_SECONDS = 3.0
SESSION_TABS = 5
SESSION_FILE_SIZE = 100 * 1000
SESSION_STARTS = 4
ENCODED_SIZE = 50 * MB
ENCODED_RUNS = 3


@dataclass(frozen=True)
class Legacy:
    label: str  # as the row names it
    codec: str  # Python's name for it
    shown: str  # the status bar's name of it
    file_name: str

    @property
    def utf8_label(self) -> str:
        return f"UTF-8 beside {self.label}"


LEGACY_FILES = (
    Legacy("Windows-1252", "cp1252", "Europe de l’Ouest (Windows-1252)", "ancien.txt"),
    Legacy("Shift_JIS", "shift_jis", "Japonais (Shift_JIS)", "japonais.txt"),
)
# Japanese words for the Shift_JIS file: kanji and kana of two bytes each, with ASCII between.
_JAPANESE_WORDS = (
    "日本語 テキスト ファイル 行 です ます 東京 開発 設定 エラー サーバー 応答 時間 記録 "
    "こんにちは ありがとう 確認 変更 保存 読み込み 、 。 「 」 id=4821 status=200 2026-12-13"
).split()
PATIENCE = 120

TABS = "return [...document.querySelectorAll('#tabbar [role=tab]')].map((tab) => tab.getAttribute('aria-selected'))"

# Every key from its keydown (the event's own time, before any handler ran) to the second animation
# frame after it, by kind: Ctrl+Tab switches tabs, a key without Ctrl is typed text. Captured on the
# window beside the page's shortcuts, which stop the event from going further down.
KEY_PROBE = """
window.__keyFrames = { switch: [], key: [] };
window.addEventListener('keydown', (event) => {
  const kind = event.ctrlKey ? (event.key === 'Tab' ? 'switch' : null) : event.key.length === 1 ? 'key' : null;
  if (kind === null) return;
  const now = performance.now();
  const pressed = event.timeStamp > 0 && event.timeStamp <= now ? event.timeStamp : now;
  requestAnimationFrame(() => requestAnimationFrame(() => window.__keyFrames[kind].push(performance.now() - pressed)));
}, { capture: true });
"""

FRAME_PROBE = """
const done = arguments[arguments.length - 1];
const times = [];
const step = (now) => (times.push(now) < 30 ? requestAnimationFrame(step) : done((times[29] - times[0]) / 29));
requestAnimationFrame(step);
"""

# A mark's time on the page's clock, or null while it is not there.
MARK = "return performance.getEntriesByName(arguments[0]).map((mark) => mark.startTime)[0] ?? null"


@dataclass
class TabsResults:
    # "tabs" (TAB_COUNT files) or "one" (the same bytes in one file) → PSS growth in bytes per run
    memory_growth: dict[str, list[float]] = field(default_factory=lambda: {"tabs": [], "one": []})
    switch_ms: list[float] = field(default_factory=list)
    key_ms: list[float] = field(default_factory=list)
    frame_ms: list[float] = field(default_factory=list)
    # "session" or "empty" → (process start → restored mark, on the wall clock; its own share on the page clock)
    start_ms: dict[str, list[float]] = field(default_factory=lambda: {"session": [], "empty": []})
    restore_ms: dict[str, list[float]] = field(default_factory=lambda: {"session": [], "empty": []})
    # a legacy file's label or its UTF-8 twin's → file requested → complete, page clock
    encoded_ms: dict[str, list[float]] = field(
        default_factory=lambda: {label: [] for legacy in LEGACY_FILES for label in (legacy.label, legacy.utf8_label)}
    )
    encoded_bytes: dict[str, int] = field(default_factory=dict)


@contextlib.contextmanager
def driven(context: Context, home: Path, args: list[str] = ()) -> Iterator[DriverSession]:
    """The program under WebDriver with `home`, once its page is ready."""
    with DriverSession(
        context.notepad, program_environment(home, context.bus), list(args), timeout=PATIENCE
    ) as session:
        wait_ready(session.driver, timeout=PATIENCE)
        # A file operation started before the last session is back would be refused.
        wait_for(
            lambda: session.driver.execute_script("return document.body.dataset.sessionRestored === 'true'"),
            PATIENCE,
            "the start's session restore",
        )
        yield session


def tree_memory(session: DriverSession) -> int:
    return proportional_memory(descendants(session.program_pid))


def drop_files(session: DriverSession, paths: list[Path], expected_tabs: int) -> None:
    """Drops the files on the window and waits until each has its tab, read whole."""
    driver = session.driver
    drop_on_editor(driver, {"text/uri-list": "".join(f"file://{quote(str(path))}\r\n" for path in paths)})
    front = f"{paths[-1].name} – "
    wait_for(
        lambda: len(driver.execute_script(TABS)) == expected_tabs
        and driver.execute_script(
            "return document.body.dataset.busy === 'false' && document.title.startsWith(arguments[0])", front
        ),
        PATIENCE,
        f"{expected_tabs} tabs open",
    )
    if notices(driver):
        raise RuntimeError(f"opening the dropped files said: {notices(driver)}")


def key_frames(session: DriverSession, kind: str, press, count: int) -> list[float]:
    """`count` keys pressed one at a time, each once the frame after the one before was timed."""
    driver = session.driver
    for number in range(1, count + 1):
        press()
        wait_for(
            lambda: len(driver.execute_script(f"return window.__keyFrames.{kind}")) >= number,
            30,
            f"the frame after key {number}",
        )
    return driver.execute_script(f"return window.__keyFrames.{kind}")


def memory_run(context: Context, files: list[Path], switches: bool, results: TabsResults) -> None:
    """One session: memory before and after opening `files`, then (for the tabs) switching and typing."""
    with driven(context, context.fresh_home()) as session:
        driver = session.driver
        time.sleep(SETTLE_SECONDS)
        before = tree_memory(session)
        drop_files(session, files, len(files))
        time.sleep(SETTLE_SECONDS)
        results.memory_growth["tabs" if len(files) > 1 else "one"].append(tree_memory(session) - before)
        if not switches:
            return
        click_editor(driver)
        results.frame_ms.append(driver.execute_async_script(FRAME_PROBE))
        driver.execute_script(KEY_PROBE)
        fronts = []

        def switch() -> None:
            shortcut(driver, Keys.CONTROL, Keys.TAB)
            fronts.append(driver.execute_script(TABS).index("true"))

        results.switch_ms += key_frames(session, "switch", switch, SWITCHES)
        # Ctrl+Tab goes one tab right each time, round the end.
        if fronts != [(fronts[0] + step) % len(files) for step in range(SWITCHES)]:
            raise RuntimeError(f"Ctrl+Tab brought these tabs to the front: {fronts}")
        click_editor(driver)
        results.key_ms += key_frames(session, "key", lambda: type_text(driver, "x"), TYPED)


def measure_tab_memory(context: Context, results: TabsResults) -> None:
    folder = context.scratch / "tabs"
    folder.mkdir()
    files = [folder / f"onglet-{number:02}.txt" for number in range(1, TAB_COUNT + 1)]
    for seed, path in enumerate(files):
        write_sample(path, TAB_SIZE, seed=seed)
    whole = folder / "tout.txt"
    whole.write_bytes(b"".join(path.read_bytes() for path in files))
    for run in range(MEMORY_RUNS):
        order = ((files, True), ([whole], False))
        for paths, switches in order if run % 2 == 0 else reversed(order):
            memory_run(context, paths, switches, results)


def session_homes(context: Context) -> dict[str, Path]:
    """Two HOMEs left by one run of the program each, quit with Ctrl+Q: one with a session of
    SESSION_TABS files, one whose window held nothing."""
    folder = context.scratch / "session-files"
    folder.mkdir()
    files = [folder / f"note-{number}.txt" for number in range(1, SESSION_TABS + 1)]
    for seed, path in enumerate(files):
        write_sample(path, SESSION_FILE_SIZE, seed=100 + seed)
    homes = {}
    for kind in ("session", "empty"):
        homes[kind] = context.scratch / f"home-{kind}-template"
        with driven(context, homes[kind]) as session:
            driver = session.driver
            if kind == "session":
                drop_files(session, files, SESSION_TABS)
                wait_for(
                    lambda: [str(path) for path in files] in [record["paths"] for record in stored_sessions(driver)],
                    PATIENCE,
                    "the session stored",
                )
            shortcut(driver, Keys.CONTROL, "q")
            wait_for(lambda: not alive(session.program_pid), PATIENCE, "the program to quit")
    return homes


def session_start(context: Context, template: Path, kind: str, results: TabsResults) -> None:
    home = context.scratch / "home-start"
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(template, home, symlinks=True)
    started = time.time() * 1000
    with driven(context, home) as session:
        driver = session.driver
        restored = wait_for(
            lambda: driver.execute_script(MARK, "notepad:session-restored"), PATIENCE, "the session restored"
        )
        requested, origin = driver.execute_script(
            "return [performance.getEntriesByName('notepad:file-requested')[0].startTime, performance.timeOrigin]"
        )
        expected = SESSION_TABS if kind == "session" else 1
        tabs = driver.execute_script(TABS)
        editable = driver.execute_script("return document.querySelector('.cm-content').contentEditable === 'true'")
        if len(tabs) != expected or not editable or notices(driver):
            raise RuntimeError(
                f"the {kind} start shows {len(tabs)} tabs (editable: {editable}), " f"notices {notices(driver)}"
            )
    results.start_ms[kind].append(origin + restored - started)
    results.restore_ms[kind].append(restored - requested)


def measure_session_start(context: Context, results: TabsResults) -> None:
    homes = session_homes(context)
    for run in range(SESSION_STARTS):
        order = ("session", "empty") if run % 2 == 0 else ("empty", "session")
        for kind in order:
            session_start(context, homes[kind], kind, results)


def japanese_text(size: int, seed: int = 7) -> str:
    """Lines of Japanese words and a little ASCII, about `size` bytes in Shift_JIS."""
    chooser = random.Random(seed)
    lines = []
    written = 0
    while written < size:
        line = " ".join(chooser.choices(_JAPANESE_WORDS, k=chooser.randint(1, 24)))
        lines.append(line)
        written += len(line.encode("shift_jis")) + 1
    return "\n".join(lines) + "\n"


def legacy_text(context: Context, legacy: Legacy) -> str:
    """The generated text of a legacy file, a little more than ENCODED_SIZE bytes in its encoding."""
    if legacy.codec == "shift_jis":
        return japanese_text(ENCODED_SIZE * 21 // 20)
    sample = context.scratch / "encoded-sample.txt"
    # Its accents take two bytes or more in UTF-8, one in Windows-1252: a little more than enough.
    write_sample(sample, ENCODED_SIZE * 21 // 20, seed=7)
    text = sample.read_text(encoding="utf-8")
    sample.unlink()
    return text


def encoded_files(context: Context, legacy: Legacy) -> dict[str, Path]:
    """The same generated text, ENCODED_SIZE bytes in a legacy encoding and again in UTF-8."""
    encoded = legacy_text(context, legacy).encode(legacy.codec)
    encoded = encoded[: encoded.rindex(b"\n", 0, ENCODED_SIZE) + 1]
    encoded += b"\n" * (ENCODED_SIZE - len(encoded))
    files = {legacy.label: context.scratch / legacy.file_name, legacy.utf8_label: context.scratch / "utf8.txt"}
    files[legacy.label].write_bytes(encoded)
    files[legacy.utf8_label].write_bytes(encoded.decode(legacy.codec).encode("utf-8"))
    return files


def encoded_run(context: Context, label: str, shown: str, path: Path, results: TabsResults) -> None:
    with driven(context, context.fresh_home(), [str(path)]) as session:
        driver = session.driver
        complete = wait_for(
            lambda: driver.execute_script(MARK, "notepad:file-complete"), PATIENCE, f"the {label} file complete"
        )
        requested = driver.execute_script(MARK, "notepad:file-requested")
        found = status(driver, "encoding")
        if found != shown:
            raise RuntimeError(f"the {label} file was read as {found!r}")
    results.encoded_ms[label].append(complete - requested)


def measure_encoded(context: Context, results: TabsResults) -> None:
    for legacy in LEGACY_FILES:
        print(f"  a {legacy.label} file…", file=sys.stderr, flush=True)
        files = encoded_files(context, legacy)
        shown = {legacy.label: legacy.shown, legacy.utf8_label: "UTF-8"}
        results.encoded_bytes.update({label: path.stat().st_size for label, path in files.items()})
        for run in range(ENCODED_RUNS):
            order = list(files.items()) if run % 2 == 0 else list(reversed(files.items()))
            for label, path in order:
                encoded_run(context, label, shown[label], path, results)
        for path in files.values():
            path.unlink()


def measure(context: Context) -> TabsResults:
    results = TabsResults()
    with context.server(context.page_dist, context.scratch / "tabs-records.jsonl"):
        print("  twenty tabs…", file=sys.stderr, flush=True)
        measure_tab_memory(context, results)
        print("  starts with a session…", file=sys.stderr, flush=True)
        measure_session_start(context, results)
        measure_encoded(context, results)
    return results
