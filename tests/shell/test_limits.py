"""What a page's calls may cost: a foreign document's refused calls cost the shell nothing,
names are echoed short, one document's waiting calls and the window's watches are bounded, and
the editor brought back by the history works."""

from __future__ import annotations

import os
from pathlib import Path

import pytest

from conftest import OTHER_HTTPS_PORT, add_frame
from notepad_harness import wait_for
from process_tree import page_processes

# Bounds of shell/common/bridge_protocol.hpp and shell/src/file_watch.hpp.
CALLS_IN_FLIGHT = 1024
TEXT_CALLS_IN_FLIGHT = 64
WATCHES_PER_WINDOW = 64
WATCHES_PER_DOCUMENT = 16

FOREIGN_FRAME = f"https://localhost:{OTHER_HTTPS_PORT}/attack.html"
DATA_FRAME = "data:text/html,<p>a data: document</p>"


def refused(name: str) -> dict[str, str]:
    return {"error": f"Command {name} not allowed by ACL"}


def descriptors(pid: int) -> list[str]:
    """Where the process's open descriptors point (a call's memory file: "/memfd:tessavin-text")."""
    found = []
    for fd in Path(f"/proc/{pid}/fd").iterdir():
        try:
            found.append(os.readlink(fd))
        except OSError:  # closed meanwhile
            pass
    return found


# Starts every call of the loop at once, each with a member long enough to travel in a memory
# file; once all are answered, `window.__loop` holds how many got each answer.
CALL_LOOP = """
    const [count, path] = arguments;
    window.__loop = null;
    const content = 'x'.repeat(70000);
    const invoke = window.__TESSAVIN__.core.invoke;
    const calls = [];
    for (let index = 0; index < count; index += 1) {
      calls.push(invoke('write_text_file', {path, content}).then(
        (value) => 'answered: ' + JSON.stringify(value), (error) => String(error)));
    }
    Promise.all(calls).then((answers) => {
      const counts = {};
      for (const answer of answers) counts[answer] = (counts[answer] ?? 0) + 1;
      window.__loop = counts;
    });
"""


@pytest.mark.parametrize("frame", [FOREIGN_FRAME, DATA_FRAME], ids=["other origin", "data"])
def test_a_foreign_document_calling_in_a_loop_costs_the_shell_nothing(session, other_port_server, tmp_path, frame):
    driver = session.driver
    shell = session.program_pid
    [web_process] = page_processes(shell)
    held_before = len(descriptors(shell))
    target = tmp_path / "written.txt"

    driver.switch_to.frame(add_frame(driver, frame))
    driver.execute_script(CALL_LOOP, 10000, str(target))
    held = []

    def looped():
        held.append(len(descriptors(shell)))
        return driver.execute_script("return window.__loop")

    counts = wait_for(looped, 120, "the 10,000 calls' answers", 0.02)

    assert counts == {refused("write_text_file")["error"]: 10000}
    assert not target.exists()
    assert max(held) <= held_before + 10, held
    assert not [link for link in descriptors(shell) if "tessavin-text" in link]
    # The web process survived, and the editor still works.
    assert page_processes(shell) == [web_process]
    driver.switch_to.default_content()
    assert session.invoke("write_text_file", {"path": str(target), "content": "à moi"}) == {"ok": None}
    assert target.read_text() == "à moi"


# A name as the page wrote it, and as a refusal names it: at most its first 64 bytes, cut
# before a character that would not fit.
HUGE_NAME = ("'a'.repeat(64 * 1024 * 1024)", "a" * 64 + "…")
ACCENTED_NAME = ("'é'.repeat(40)", "é" * 32 + "…")  # 80 bytes, under the name bound
ACCENTED_SERVICE = ("'dialog.' + 'é'.repeat(40)", "dialog." + "é" * 28 + "…")
OFF_BY_ONE = ("'a'.repeat(63) + '€'", "a" * 63 + "…")
NAMES = [
    # (who calls, the name, the answer's text); the editor's long names reach the shell's check
    ("foreign", *HUGE_NAME, "not allowed by ACL"),
    ("foreign", *OFF_BY_ONE, "not allowed by ACL"),
    ("editor", *HUGE_NAME, "not allowed by ACL"),
    ("editor", *ACCENTED_NAME, "not found"),
    ("editor", *ACCENTED_SERVICE, "not allowed by ACL"),
]


def test_a_refusal_names_at_most_the_first_64_bytes_of_a_name(session, other_port_server):
    driver = session.driver
    foreign = add_frame(driver, FOREIGN_FRAME)
    for caller, expression, shown, ending in NAMES:
        driver.switch_to.default_content()
        if caller == "foreign":
            driver.switch_to.frame(foreign)
        answer = driver.execute_async_script(
            f"""
            const done = arguments[0];
            window.__TESSAVIN__.core.invoke({expression}, {{}}).then(
              (value) => done({{ok: value}}), (error) => done({{error: String(error)}}));
        """
        )
        assert answer == {"error": f"Command {shown} {ending}"}, (caller, expression)


def test_arguments_past_their_bound_are_refused_before_they_reach_the_shell(session, tmp_path):
    target = tmp_path / "big.txt"
    # A member inside an array stays in the JSON: 17 MiB of it.
    answer = session.driver.execute_async_script(
        """
        const [path, done] = arguments;
        window.__TESSAVIN__.core.invoke('write_text_file',
                                        {path, content: 'x', extra: ['y'.repeat(17 << 20)]})
          .then((value) => done({ok: value}), (error) => done({error: String(error)}));
    """,
        str(target),
    )
    assert answer == {"error": "invalid args for command `write_text_file`: " "the arguments are larger than 16 MiB"}
    assert not target.exists()


# (the call, its arguments, how many may wait, the rejection past them)
IN_FLIGHT = {
    "calls": ("app.name", "{}", CALLS_IN_FLIGHT, f"too many calls waiting for the shell ({CALLS_IN_FLIGHT} at most)"),
    "calls with long texts": (
        "write_text_file",
        "{path, content: 'x'.repeat(70000)}",
        TEXT_CALLS_IN_FLIGHT,
        f"too many calls with long texts waiting for the shell ({TEXT_CALLS_IN_FLIGHT} at most)",
    ),
}


@pytest.mark.parametrize("kind", list(IN_FLIGHT))
def test_calls_in_flight_past_the_bound_are_rejected_at_once(session, tmp_path, kind):
    name, args, bound, rejection = IN_FLIGHT[kind]
    path = tmp_path / "written.txt"
    # Sent in one go: no reply can come back before the loop ends.
    answers = session.driver.execute_async_script(
        f"""
        const [name, count, path, done] = arguments;
        const invoke = window.__TESSAVIN__.core.invoke;
        const calls = [];
        for (let index = 0; index < count; index += 1) {{
          calls.push(invoke(name, {args}).then(() => 'answered', (error) => String(error)));
        }}
        Promise.all(calls).then(done);
    """,
        name,
        bound + 44,
        str(path),
    )
    assert answers == ["answered"] * bound + [rejection] * 44
    # Answered, they no longer count.
    assert (
        session.driver.execute_async_script(
            f"""
        const [name, path, done] = arguments;
        window.__TESSAVIN__.core.invoke(name, {args}).then(() => done('answered'), done);
    """,
            name,
            str(path),
        )
        == "answered"
    )


# Watches that wait (the stamp given is the file's own) through a local frame's bridge.
WATCH = """
    const [frameIndex, path, count, done] = arguments;
    const frame = frameIndex < 0 ? window : document.querySelectorAll('iframe')[frameIndex]
        .contentWindow;
    const invoke = frame.__TESSAVIN__.core.invoke;
    const answers = [];
    invoke('file_stamp', {path}).then((stamp) => {
      for (let index = 0; index < count; index += 1) {
        invoke('watch_file', {path, stamp}).then(
          (value) => answers.push({ok: value}), (error) => answers.push({error: String(error)}));
      }
      // A call behind them: once it is answered, so is every refused watch before it.
      invoke('app.name').then(() => done(answers));
    });
"""


def test_watches_past_the_window_bound_are_refused(session, tmp_path):
    driver = session.driver
    watched = tmp_path / "surveillé.txt"
    watched.write_text("texte\n")
    frames = WATCHES_PER_WINDOW // WATCHES_PER_DOCUMENT  # the editor page and 3 frames
    for _ in range(frames):
        add_frame(driver, "/remote.html")

    for frame in range(-1, frames - 1):
        assert driver.execute_async_script(WATCH, frame, str(watched), WATCHES_PER_DOCUMENT) == []
    too_many = {
        "error": f"Surveillance impossible de {watched} : trop de fichiers surveillés "
        f"dans la fenêtre ({WATCHES_PER_WINDOW} au plus)"
    }
    assert driver.execute_async_script(WATCH, frames - 1, str(watched), 1) == [too_many]

    # A frame that goes takes its watches along: there is room again (in the last frame,
    # now one place earlier).
    driver.execute_script("document.querySelector('iframe').remove()")
    wait_for(
        lambda: driver.execute_async_script(WATCH, frames - 2, str(watched), 1) == [], 10, "a watch admitted again"
    )


def test_the_editor_brought_back_by_the_history_works(session, other_port_server, tmp_path):
    driver = session.driver
    editor = driver.current_url
    notes = tmp_path / "notes.txt"
    notes.write_text("première ligne\n")
    driver.execute_script("window.__before = 'the document before'")

    driver.execute_script("location.href = arguments[0]", FOREIGN_FRAME)
    session.wait_for_page(FOREIGN_FRAME)
    driver.execute_script("history.back()")
    session.wait_for_page(editor)

    # The editor is a new document: its calls are answered.
    assert driver.execute_script("return window.__before ?? null") is None
    assert session.invoke("app.name") == {"ok": "Tessavin Notepad"}
    opened = session.invoke("open_text_stream", {"path": str(notes)})["ok"]
    assert opened["text"] == "première ligne\n" and opened["done"]
