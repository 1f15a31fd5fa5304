"""Row 9 in the real program: « Versions précédentes… » of a file whose history holds 1,000
versions, from the menu command to the list's first rows painted. The store is written on disk
beforehand in its documented format (docs/ARCHITECTURE.md, "The history of saved files"), as
1,000 saves would have left it, and each run is a fresh start of the program with the file."""

from __future__ import annotations

import ctypes
import hashlib
import json
import sys
import time
from pathlib import Path

from context import ROOT, Context, program_environment, wait_for
from notepad_harness import DriverSession

sys.path.insert(0, str(ROOT / "tests" / "page"))

from page_actions import wait_ready  # noqa: E402

VERSIONS = 1000
RUNS = 5
TEXT_SIZE = 4096
PATIENCE = 120

# From the menu command, on the page's clock: the list's rows in the open dialog, then the
# second animation frame (the first one painted them).
OPEN_AND_PAINT = """
const done = arguments[arguments.length - 1];
const shown = () => document.querySelectorAll('.version-dialog[open] option').length;
const start = performance.now();
const observer = new MutationObserver(() => {
  if (shown() === 0) return;
  observer.disconnect();
  requestAnimationFrame(() => requestAnimationFrame(() => done([performance.now() - start, shown()])));
});
observer.observe(document.body, { childList: true, subtree: true, attributes: true });
[...document.querySelectorAll('.menu-button')].find((button) => button.textContent === 'Fichier').click();
document.querySelector(".menu-item[data-command='versions']").click();
"""


def brotli_compress(data: bytes) -> bytes:
    """A Brotli stream at the store's settings (quality 3, window 24), by the library the core links."""
    library = ctypes.CDLL("libbrotlienc.so.1")
    out = ctypes.create_string_buffer(len(data) + 1024)
    size = ctypes.c_size_t(len(out))
    if not library.BrotliEncoderCompress(3, 24, 1, ctypes.c_size_t(len(data)), data, ctypes.byref(size), out):
        raise RuntimeError("Brotli compression failed")
    return out.raw[: size.value]


def write_store(home: Path, path: Path) -> None:
    """The history of `path` with VERSIONS texts, one a minute until now (all within the day kept whole)."""
    root = home / ".local" / "share" / "tessavin-notepad" / "history"
    now = int(time.time() * 1000)
    base = ("ligne de texte d’une version précédente\n" * (TEXT_SIZE // 40)).encode()
    versions = []
    for number in range(VERSIONS):
        text = f"version {number}\n".encode() + base
        digest = hashlib.sha256(text).hexdigest()
        stream = brotli_compress(text)
        folder = root / "objects" / digest[:2]
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"{digest}.br").write_bytes(stream)
        versions.append(
            {"id": digest, "time": now - (VERSIONS - number) * 60_000, "size": len(text), "stored": len(stream)}
        )
    (root / "files").mkdir(parents=True, exist_ok=True)
    index = root / "files" / f"{hashlib.sha256(str(path).encode()).hexdigest()}.json"
    index.write_text(json.dumps({"path": str(path), "versions": versions}), encoding="utf-8")


def measure_once(context: Context) -> float:
    home = context.fresh_home()
    path = home / "notes.txt"
    path.write_text("le texte actuel\n", encoding="utf-8")
    write_store(home, path)
    with DriverSession(
        context.notepad, program_environment(home, context.bus), [str(path)], timeout=PATIENCE
    ) as session:
        driver = session.driver
        wait_ready(driver, timeout=PATIENCE)
        wait_for(
            lambda: driver.execute_script("return document.body.dataset.sessionRestored === 'true'"),
            PATIENCE,
            "the start's session restore",
        )
        driver.set_script_timeout(PATIENCE)
        elapsed, rows = driver.execute_async_script(OPEN_AND_PAINT)
        if rows != VERSIONS:
            raise RuntimeError(f"the list shows {rows} versions, not {VERSIONS}")
        return elapsed


def measure(context: Context) -> list[float]:
    """Milliseconds from the command to the list painted, one a fresh start."""
    with context.server(context.page_dist, context.scratch / "history-records.jsonl"):
        return [measure_once(context) for _ in range(RUNS)]
