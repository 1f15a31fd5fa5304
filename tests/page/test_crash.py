"""The web process killed under the window (as an out-of-memory kill would): the window loads the
editor again as the same window, with every tab and the text typed up to the last draft write,
still holding its window's lock; a file in front at two kills in a row within a minute stays
closed, its unsaved text kept.

The window killed under is the program started directly and typed into with real keys: a
WebDriver session ends with its page's web process. Another window of the same HOME, under
WebDriver, looks at the storage they share."""

import contextlib
import os
import signal
from pathlib import Path

import pytest

import process_tree
from notepad_harness import (
    PATIENCE,
    Notepad,
    SessionBus,
    focus_and_type,
    main_window_criteria,
    program_environment,
    wait_for,
)
from page_actions import _from_storage, editor_lines, notices, shortcut, wait_for_lines
from selenium.webdriver.common.keys import Keys
from test_tabs import tabs, wait_for_tabs


@pytest.fixture
def window_to_crash(page_server, home, files, monkeypatch):
    """Starts the notepad directly, with its arguments, and waits for its window; returns its Notepad."""
    program = Path(os.environ["NOTEPAD_BINARY_DIR"]) / "tessavin-notepad"
    monkeypatch.chdir(files)
    with SessionBus() as bus, contextlib.ExitStack() as started:

        def start(*args: str) -> Notepad:
            notepad = started.enter_context(Notepad(program, program_environment(home, bus), args, cwd=files))
            notepad.main_window()
            return notepad

        yield start


def keys(window: Notepad, *pressed: str, text: str | None = None) -> None:
    """Types `text` and presses `pressed` in the window, as a person does."""
    focus_and_type(*pressed, text=text, **main_window_criteria(window.pid))


def web_process(window: Notepad) -> int:
    """The window's web process (below its sandbox launcher); a process just started for the
    service worker is told apart once its worker thread runs."""
    [pid] = wait_for(
        lambda: len(found := process_tree.page_processes(window.pid)) == 1 and found,
        PATIENCE,
        "the window's one web process",
    )
    return pid


def records(driver) -> list[dict]:
    """The windows' session records: {id, paths, active, updatedAt, closed}; [] while another
    window's transaction keeps the storage (an aborted transaction)."""
    return _from_storage(
        driver,
        "windows",
        """
          const transaction = database.transaction('windows');
          transaction.onabort = () => done([]);
          const all = transaction.objectStore('windows').getAll();
          all.onsuccess = () => done(all.result.map((record) => ({
            id: record.id, paths: record.tabs.map((tab) => tab.path), active: record.active,
            updatedAt: record.updatedAt, closed: record.closed })));
          all.onerror = () => done([]);
        """,
    )


def drafts(driver) -> dict[str, str]:
    """The drafts in the storage by id: the text kept whole, or the edits of a file as JSON; {}
    while another window's transaction keeps the storage."""
    return _from_storage(
        driver,
        "draft-chunks",
        """
          const transaction = database.transaction(['drafts', 'draft-chunks']);
          const chunks = transaction.objectStore('draft-chunks');
          const found = {};
          transaction.objectStore('drafts').getAll().onsuccess = (event) => {
            for (const draft of event.target.result) {
              if (draft.kind === 'edits') {
                found[draft.id] = JSON.stringify(draft.changes);
                continue;
              }
              found[draft.id] = '';
              for (const number of draft.chunks) {
                chunks.get([draft.id, number]).onsuccess = (got) => (found[draft.id] += got.target.result.text);
              }
            }
          };
          transaction.oncomplete = () => done(found);
          transaction.onerror = () => done({});
          transaction.onabort = () => done({});
        """,
    )


def window_record(driver, paths: list, active: int, after: float = 0, window: str | None = None) -> dict:
    """Waits for a window's record (`window`'s, if given) of `paths` with tab `active` in front,
    written after `after`."""
    return wait_for(
        lambda: next(
            (
                record
                for record in records(driver)
                if record["paths"] == paths
                and record["active"] == active
                and record["updatedAt"] > after
                and window in (None, record["id"])
            ),
            None,
        ),
        PATIENCE,
        f"a record of {paths!r}, tab {active} in front, written after {after}",
    )


def window_drafts(driver, window: str, expected: dict[str, str], after: int = 0) -> dict[str, str]:
    """Waits until the drafts of `window` hold exactly the texts of `expected` (a file's edits: a
    part of their JSON), all under tab numbers above `after`; returns {id: kept}."""

    def held():
        own = {id: kept for id, kept in drafts(driver).items() if id.split(".")[0] == window}
        texts = sorted(own.values())
        wanted = sorted(expected.values())
        if len(texts) != len(wanted) or any(int(id.split(".")[1]) <= after for id in own):
            return None
        return own if all(any(text in kept for kept in texts) for text in wanted) else None

    return wait_for(held, PATIENCE, f"the drafts of {window} to hold {expected!r} after tab {after}")


def last_tab(ids) -> int:
    return max(int(id.split(".")[1]) for id in ids)


def test_a_killed_web_process_gives_the_window_back_with_its_tabs_and_typed_text(window_to_crash, start_notepad, files):
    path = files / "notes.txt"
    path.write_text("alpha\n")
    window = window_to_crash(str(path))
    observer = start_notepad()
    before = window_record(observer.driver, [str(path)], 0)
    keys(window, text="debut ")
    keys(window, "ctrl+t")
    keys(window, text="tape avant la panne")
    before = window_record(observer.driver, [str(path), None], 1)
    typed = window_drafts(observer.driver, before["id"], {"notes.txt": '"debut "', "Sans titre": "tape avant la panne"})

    os.kill(web_process(window), signal.SIGKILL)
    # The same window, its tabs back (the record is written again once they are), each tab's
    # text now in the draft of its new tab.
    after = window_record(observer.driver, [str(path), None], 1, before["updatedAt"])
    assert after["id"] == before["id"]
    window_drafts(
        observer.driver, before["id"], {"notes.txt": '"debut "', "Sans titre": "tape avant la panne"}, last_tab(typed)
    )
    assert observer.invoke("held_windows", {"windows": [before["id"]]}) == {"ok": [before["id"]]}, "still open"

    # A start meanwhile leaves the window's tabs and drafts alone.
    other = start_notepad().driver
    wait_for(
        lambda: other.execute_script("return document.body.dataset.draftsOffered === 'true'"),
        PATIENCE,
        "the second start's look at the sessions and drafts",
    )
    assert (tabs(other), notices(other)) == (["[Sans titre]"], [])

    # The window takes keys again, and its tabs come back whole once it is closed.
    keys(window, "ctrl+End")
    keys(window, text=" encore")
    window_drafts(
        observer.driver,
        before["id"],
        {"notes.txt": '"debut "', "Sans titre": "tape avant la panne encore"},
        last_tab(typed),
    )
    keys(window, "ctrl+q")
    window.process.wait(PATIENCE)
    driver = start_notepad().driver
    wait_for_tabs(driver, ["notes.txt*", "[Sans titre*]"])
    wait_for_lines(driver, ["tape avant la panne encore"])
    # A tab switch waits for the session to be back (an operation under way refuses it).
    wait_for(
        lambda: driver.execute_script(
            "return document.body.dataset.sessionRestored === 'true' && document.body.dataset.busy === 'false'"
        ),
        PATIENCE,
        "the session back",
    )
    shortcut(driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for_lines(driver, ["debut alpha", ""])
    assert path.read_text() == "alpha\n", "the file itself is untouched"


def test_a_file_in_front_at_two_kills_in_a_row_stays_closed_and_its_text_is_kept(window_to_crash, start_notepad, files):
    path = files / "notes.txt"
    path.write_text("un\n")
    window = window_to_crash(str(path))
    observer = start_notepad().driver
    window_record(observer, [str(path)], 0)
    keys(window, "ctrl+t")
    keys(window, text="a cote")
    keys(window, "ctrl+Prior")
    keys(window, text="deux ")
    record = window_record(observer, [str(path), None], 0)
    typed = window_drafts(observer, record["id"], {"notes.txt": '"deux "', "Sans titre": "a cote"})

    # Once: everything comes back, the file in front again.
    os.kill(web_process(window), signal.SIGKILL)
    record = window_record(observer, [str(path), None], 0, record["updatedAt"])
    typed = window_drafts(observer, record["id"], {"notes.txt": '"deux "', "Sans titre": "a cote"}, last_tab(typed))

    # Twice within a minute with the same file in front: it is not opened again, its unsaved
    # text is kept (and offered in the window), the other tab is back.
    os.kill(web_process(window), signal.SIGKILL)
    window_record(observer, [None], 0, record["updatedAt"])
    kept = drafts(observer)
    [file_draft] = [id for id, text in typed.items() if '"deux "' in text]
    assert kept[file_draft] == typed[file_draft], "the file's draft is kept as it was"
    assert path.read_text() == "un\n"
    keys(window, "ctrl+End")
    keys(window, text=" encore")
    window_drafts(observer, record["id"], {"notes.txt": '"deux "', "Sans titre": "a cote encore"})


def test_a_window_whose_editor_keeps_ending_closes_and_its_text_comes_back_at_the_next_start(
    window_to_crash, start_notepad
):
    window = window_to_crash()
    observer = start_notepad().driver
    keys(window, text="tenace")
    typed = wait_for(
        lambda: next((id for id, text in drafts(observer).items() if text == "tenace"), None),
        PATIENCE,
        "the typed text's draft",
    )
    record = window_record(observer, [None], 0, window=typed.split(".")[0])
    # Five ends within a minute: the editor comes back each time.
    for _ in range(5):
        os.kill(web_process(window), signal.SIGKILL)
        record = window_record(observer, [None], 0, record["updatedAt"], record["id"])
    # The sixth: no endless loop, the window closes.
    os.kill(web_process(window), signal.SIGKILL)
    assert window.process.wait(PATIENCE) == 0
    driver = start_notepad().driver
    wait_for_tabs(driver, ["[Sans titre*]"])
    wait_for_lines(driver, ["tenace"])
