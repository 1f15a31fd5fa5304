"""What every measurement needs: the built programs, the certificate, the editor page, a
scratch folder, and the shared test harness for the server and the program's environment."""

from __future__ import annotations

import sys
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path
from typing import Any, Callable

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "support"))

from notepad_harness import (  # noqa: E402,F401
    EDITOR_PORT,
    DevServer,
    HarnessError,
    SessionBus,
    program_environment,
    wait_for,
)


@dataclass
class Context:
    build: Path  # the build folder with tessavin-notepad, tessavin-devserver and bench/
    page_dist: Path  # the built editor page
    cert: Path
    scratch: Path
    bus: SessionBus

    @property
    def key(self) -> Path:
        return self.cert.with_name("localhost-key.pem")

    @property
    def notepad(self) -> Path:
        return self.build / "tessavin-notepad"

    @property
    def plain_editor(self) -> Path:
        """CodeMirror alone, the engine's reference for typing (bench/pages/plain-editor)."""
        return self.build / "plain-editor"

    def tool(self, name: str) -> Path:
        return self.build / "bench" / name

    def server(self, root: Path, record: Path, isolated: bool = False) -> DevServer:
        """The page server on the program's editor address; `isolated` pages get a clock
        with a fine step (about 20 µs instead of 1 ms)."""
        server = DevServer(
            self.build / "tessavin-devserver", root, EDITOR_PORT, cert=self.cert, key=self.key, record=record
        )
        if isolated:
            server.command.append("--isolated")
        return server

    def fresh_home(self) -> Path:
        return Path(tempfile.mkdtemp(prefix="home-", dir=self.scratch))

    def environment(self) -> dict[str, str]:
        return program_environment(self.fresh_home(), self.bus)


def wait_for_record(
    server: DevServer, seen: int, accept: Callable[[dict[str, Any]], bool], timeout: float, what: str
) -> dict[str, Any]:
    """The first record after the first `seen` ones that `accept` takes; a record carrying
    an error ends the wait at once."""

    def found():
        for record in server.records()[seen:]:
            if "error" in record:
                raise HarnessError(f"the page failed while {what}: {record['error']}")
            if accept(record):
                return record
        return None

    return wait_for(found, timeout, what, interval=0.02)


def now_ms() -> float:
    return time.time() * 1000
