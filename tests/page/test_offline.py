"""The editor page once shown starts again without its server, from the copy its service worker
keeps, and a newer build served later replaces that copy whole; a page never shown still gives
the engine's error."""

import hashlib
import json
import shutil
from pathlib import Path
from urllib.parse import urlsplit

import pytest
from selenium.webdriver.common.keys import Keys

from notepad_harness import (
    DevServer,
    DriverSession,
    HarnessError,
    SessionBus,
    ctest_setting,
    program_environment,
    wait_for,
)
from page_actions import (
    click_editor,
    go_to_end_of_line,
    quit_with_keys,
    shortcut,
    title,
    type_text,
    wait_for_lines,
    wait_ready,
)

NEWER_MARK = "plus récente"

# What the window shows: the build named in its page and in its script (both, or it is a mix).
SHOWN_BUILD = """
return [document.querySelector('meta[name="build"]')?.content ?? null,
        document.documentElement.dataset.build ?? null,
        typeof window.__TESSAVIN__?.core?.invoke];
"""

# The service worker's state once it is done, and the caches of the origin.
KEPT = """
const done = arguments[arguments.length - 1];
navigator.serviceWorker.getRegistration().then(async (registration) => done({
  active: registration?.active?.state ?? null,
  pending: Boolean(registration?.installing || registration?.waiting),
  caches: await caches.keys(),
}), (error) => done({ error: String(error) }));
"""


def worker_of(dist: Path) -> tuple[dict, str]:
    """The build the service worker of `dist` keeps (its first line), and the rest of its script."""
    first_line, rest = (dist / "service-worker.js").read_text().split("\n", 1)
    return json.loads(first_line.removeprefix("const pageBuild = ").removesuffix(";")), rest


def build_version(dist: Path) -> str:
    return worker_of(dist)[0]["version"]


def newer_build(dist: Path, to: Path) -> Path:
    """The built page with a mark in its HTML and in a script of a new name, and the service
    worker of that build, as the next `npm run build` of a changed page would give."""
    shutil.copytree(dist, to)
    build, rest = worker_of(to)
    [script] = [entry for entry in build["files"] if entry["path"].endswith(".js")]
    old_script = to / script["path"]
    new_script = old_script.with_name("index-newer.js")
    new_script.write_text(old_script.read_text() + f"\ndocument.documentElement.dataset.build = '{NEWER_MARK}';\n")
    old_script.unlink()
    page = to / "notepad.php"
    html = page.read_text().replace(old_script.name, new_script.name)
    page.write_text(html.replace("<head>", f'<head>\n    <meta name="build" content="{NEWER_MARK}" />', 1))

    files = sorted(
        (
            {"path": str(path.relative_to(to)), "sha256": hashlib.sha256(path.read_bytes()).hexdigest()}
            for path in [page, *(to / "assets").iterdir()]
        ),
        key=lambda entry: entry["path"],
    )
    build = {"version": "newer" + build["version"][5:], "files": files}
    (to / "service-worker.js").write_text(f"const pageBuild = {json.dumps(build)};\n{rest}")
    return to


@pytest.fixture
def serve():
    cert = Path(ctest_setting("NOTEPAD_TRUSTED_CERT"))

    def server(root: Path) -> DevServer:
        return DevServer(
            Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-devserver",
            root,
            urlsplit(ctest_setting("NOTEPAD_EDITOR_URL")).port,
            cert=cert,
            key=cert.with_name("localhost-key.pem"),
        )

    return server


def wait_until_kept(driver, version: str) -> None:
    """Waits until the service worker of `version` is the active one, its build kept whole and
    alone in the cache."""
    expected = {"active": "activated", "pending": False, "caches": [f"tessavin-page-{version}"]}
    seen = [None]

    def kept() -> bool:
        seen[0] = driver.execute_async_script(KEPT)
        return seen[0] == expected

    try:
        wait_for(kept, 60, f"build {version} to be kept", interval=0.2)
    except HarnessError as error:
        raise HarnessError(f"{error}; last seen: {seen[0]}") from None


def test_the_page_shown_once_works_without_its_server_and_a_newer_build_replaces_it(serve, tmp_path, home, files):
    program = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
    older = Path(ctest_setting("NOTEPAD_PAGE_DIST"))
    newer = newer_build(older, tmp_path / "newer")
    note = files / "note.txt"
    note.write_bytes(b"hors ligne\r\n")

    with SessionBus() as bus:

        def start(*args: str) -> DriverSession:
            session = DriverSession(program, program_environment(home, bus), args, cwd=files)
            session.__enter__()
            wait_ready(session.driver)
            return session

        sessions = []
        try:
            # Never shown yet: the engine's own error, as without a worker.
            sessions.append(never := DriverSession(program, program_environment(home, bus), (), cwd=files))
            never.__enter__()
            wait_for(
                lambda: "Connection refused" in never.driver.execute_script("return document.body?.innerText ?? ''"),
                60,
                "the engine's error page",
            )
            never.__exit__()

            with serve(older):
                sessions.append(first := start())
                assert first.driver.execute_script(SHOWN_BUILD) == [None, None, "function"]
                wait_until_kept(first.driver, build_version(older))
                quit_with_keys(first)

            # No server: the launch file is shown, edited and saved by the kept page, bridge and all.
            sessions.append(offline := start("note.txt"))
            assert offline.driver.execute_script(SHOWN_BUILD) == [None, None, "function"]
            wait_for_lines(offline.driver, ["hors ligne", ""])
            click_editor(offline.driver)
            go_to_end_of_line(offline.driver, 1)
            type_text(offline.driver, " aussi")
            shortcut(offline.driver, Keys.CONTROL, "s")
            wait_for(lambda: title(offline.driver) == "note.txt – Tessavin Notepad", 30, "the saved title")
            assert note.read_bytes() == b"hors ligne aussi\r\n"
            quit_with_keys(offline)

            # A newer build served: it is the page shown, and the kept copy becomes it, whole.
            with serve(newer):
                sessions.append(online := start())
                assert online.driver.execute_script(SHOWN_BUILD) == [NEWER_MARK, NEWER_MARK, "function"]
                # The window closed offline came back: its session is the same storage.
                wait_for_lines(online.driver, ["hors ligne aussi", ""])
                wait_until_kept(online.driver, build_version(newer))
                quit_with_keys(online)

            sessions.append(last := start())
            assert last.driver.execute_script(SHOWN_BUILD) == [NEWER_MARK, NEWER_MARK, "function"]
            wait_for_lines(last.driver, ["hors ligne aussi", ""])
        finally:
            for session in sessions:
                session.__exit__()
