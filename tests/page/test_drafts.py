"""Drafts in the real program: text typed half a second before the program is killed comes back
at the next start, a file's draft holds its edits, and two windows keep each other's drafts, each
draft coming back in one window only."""

import os
import signal
import time

from selenium.webdriver.common.by import By

from notepad_harness import wait_for
from page_actions import (
    click_editor,
    editor_lines,
    go_to_end_of_line,
    notices,
    stored_drafts,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
)

# The wall-clock time (ms) at which the text last changed, as the page saw it.
WATCH_TEXT = """
window.__lastInput = null;
document.addEventListener('input', () => (window.__lastInput = Date.now()), { capture: true });
"""


def kill_after_last_key(session, delay: float = 0.5) -> None:
    """SIGKILLs the program `delay` seconds after the text last changed."""
    assert session.program_pid, "the program's process was not found"
    last = wait_for(lambda: session.driver.execute_script("return window.__lastInput"), 10, "the typed text") / 1000
    time.sleep(max(0.0, last + delay - time.time()))
    os.kill(session.program_pid, signal.SIGKILL)


def drafts_offered(driver) -> bool:
    return driver.execute_script("return document.body.dataset.draftsOffered === 'true'")


def restore_offered_draft(driver, name: str) -> str:
    notice = wait_for_notice(driver, f"Texte non enregistré retrouvé\u00a0: «\u00a0{name}\u00a0»")
    driver.find_element(By.CSS_SELECTOR, ".notice-draft .notice-action").click()
    return notice


def test_text_typed_half_a_second_before_a_kill_comes_back(start_notepad):
    first = start_notepad()
    first.driver.execute_script(WATCH_TEXT)
    click_editor(first.driver)
    type_text(first.driver, "Tapé juste avant la panne")
    kill_after_last_key(first)

    # It comes back with the window's tabs.
    driver = start_notepad().driver
    wait_for_lines(driver, ["Tapé juste avant la panne"])
    assert title(driver) == "*Sans titre – Tessavin Notepad"


def test_a_file_draft_holds_the_edits_and_brings_them_back_on_the_file(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\r\ndeux\r\n" + b"ligne de remplissage\r\n" * 20_000)
    (files / "autre.txt").write_text("autre\n")
    first = start_notepad(str(path))
    wait_for(lambda: editor_lines(first.driver)[:2] == ["un", "deux"], 30, "the launch file")
    first.driver.execute_script(WATCH_TEXT)
    click_editor(first.driver)
    go_to_end_of_line(first.driver, 1)
    type_text(first.driver, " et demi")
    kill_after_last_key(first)

    # Started with a file, the window offers the drafts left.
    driver = start_notepad(str(files / "autre.txt")).driver
    wait_for(lambda: drafts_offered(driver), 30, "the drafts to be offered")
    [draft] = stored_drafts(driver)
    assert draft["name"] == "note.txt" and "changes" in draft
    assert len(str(draft["changes"])) < 200, "the draft holds the edit, not the file"
    restore_offered_draft(driver, "note.txt")
    wait_for(lambda: editor_lines(driver)[:2] == ["un et demi", "deux"], 30, "the file with the edit")
    assert title(driver) == "*note.txt – Tessavin Notepad"
    assert path.read_bytes().startswith(b"un\r\ndeux\r\n"), "the file itself is untouched"


def test_two_windows_keep_each_others_drafts(start_notepad, files):
    first = start_notepad()
    click_editor(first.driver)
    type_text(first.driver, "premier")
    wait_for(lambda: stored_drafts(first.driver) == [{"name": "Sans titre", "text": "premier"}], 10, "the first draft")

    # The first window is alive: the second leaves its draft alone.
    second = start_notepad()
    wait_for(lambda: drafts_offered(second.driver), 30, "the second window's look at the drafts")
    assert not notices(second.driver)
    click_editor(second.driver)
    type_text(second.driver, "second")
    wait_for(
        lambda: sorted(draft["text"] for draft in stored_drafts(second.driver)) == ["premier", "second"],
        10,
        "both drafts stored",
    )
    for session in (first, second):
        assert session.program_pid, "the program's process was not found"
        os.kill(session.program_pid, signal.SIGKILL)

    # The window active last comes back, and the other one's draft is offered beside it.
    driver = start_notepad().driver
    wait_for_lines(driver, ["second"])
    wait_for_notice(driver, "Texte non enregistré retrouvé\u00a0: «\u00a0Sans titre\u00a0»")
    wait_for(
        lambda: sorted(draft["text"] for draft in stored_drafts(driver)) == ["premier", "second"],
        10,
        "both drafts kept",
    )
    # Offered in two windows, it comes back in the one that restores it first, and only there.
    (files / "autre.txt").write_text("autre\n")
    other = start_notepad(str(files / "autre.txt")).driver
    restore_offered_draft(other, "Sans titre")
    wait_for_lines(other, ["premier"])
    restore_offered_draft(driver, "Sans titre")
    wait_for_notice(driver, "«\u00a0Sans titre\u00a0» a déjà été rouvert dans une autre fenêtre.")
    assert editor_lines(driver) == ["second"]
