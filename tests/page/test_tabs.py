"""Several documents in one window, by keys as a person works: each tab keeps its text and its
undo, a modified tab asks before it closes, the window's tabs come back after a restart and after
a kill, two windows keep their own tabs and drafts, and files dropped from the desktop open as tabs."""

import contextlib
import os
import signal

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import process_tree
from notepad_harness import (PATIENCE, HarnessError, close_window_like_its_button, main_window_criteria, wait_for,
                             window_ids)
from page_actions import (answer_file_dialog, choose_in_dialog, click_editor, drop_on_editor, editor_lines,
                          go_to_end_of_line, notices, open_windows, shortcut, status, stored_drafts, stored_sessions,
                          title, type_text, wait_for_lines, wait_for_notice)

# Each tab as the bar shows it: its name, * when modified, in brackets the one in front.
TABS = """
return [...document.querySelectorAll('#tabbar [role=tab]')].map((tab) => {
  const name = tab.querySelector('.tab-name').textContent + (tab.classList.contains('modified') ? '*' : '');
  return tab.getAttribute('aria-selected') === 'true' ? `[${name}]` : name;
});
"""

def tabs(driver) -> list[str]:
    return driver.execute_script(TABS)


def wait_for_tabs(driver, expected: list[str]) -> None:
    try:
        wait_for(lambda: tabs(driver) == expected, PATIENCE, f"the tabs {expected!r}")
    except HarnessError as error:
        raise HarnessError(f"{error}; the bar shows {tabs(driver)!r} over {editor_lines(driver)!r}, "
                           f"notices {notices(driver)!r}") from None


def open_file(session, path) -> None:
    """Ctrl+O and the file typed into the real file dialog; returns once the file is open (a person
    waits for it too: another file command meanwhile is refused)."""
    before = open_windows(session)
    shortcut(session.driver, Keys.CONTROL, "o")
    answer_file_dialog(session, before, path)
    wait_for(lambda: session.driver.execute_script(
        "return document.body.dataset.busy === 'false' && document.title.endsWith(arguments[0] + ' – Tessavin Notepad')",
        path.name), PATIENCE, f"{path.name} open")


def restored(driver) -> None:
    wait_for(lambda: driver.execute_script("return document.body.dataset.sessionRestored === 'true'"), 30,
             "the last session to come back")


def wait_for_session(driver, paths: list[str]) -> None:
    """Waits until this window's record in the page's storage holds `paths`."""
    wait_for(lambda: paths in [record["paths"] for record in stored_sessions(driver)], PATIENCE,
             f"the session {paths!r} stored")


def editing_a_file(start_notepad, files, text: str):
    """A window with a.txt ("alpha") open and `text` just typed at the end of its line; b.txt
    ("bêta") lies beside it."""
    (files / "a.txt").write_text("alpha\n")
    (files / "b.txt").write_text("bêta\n")
    first = start_notepad()
    open_file(first, files / "a.txt")
    click_editor(first.driver)
    go_to_end_of_line(first.driver, 1)
    type_text(first.driver, text)
    return first


def kill_tree(session) -> None:
    """SIGKILLs the program with its web and network processes, all at once."""
    assert session.program_pid, "the program's process was not found"
    for pid in process_tree.descendants(session.program_pid):
        with contextlib.suppress(ProcessLookupError):
            os.kill(pid, signal.SIGKILL)


def test_two_files_in_tabs_keep_their_own_text_and_undo(start_notepad, files):
    (files / "a.txt").write_text("alpha\n")
    (files / "b.txt").write_text("bêta\n")
    notepad = start_notepad()
    driver = notepad.driver
    open_file(notepad, files / "a.txt")
    wait_for_tabs(driver, ["[a.txt]"])
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " un")
    open_file(notepad, files / "b.txt")
    wait_for_tabs(driver, ["a.txt*", "[b.txt]"])
    go_to_end_of_line(driver, 1)
    type_text(driver, " deux")
    wait_for_tabs(driver, ["a.txt*", "[b.txt*]"])
    tooltips = driver.execute_script("return [...document.querySelectorAll('#tabbar [role=tab]')].map((tab) => tab.title)")
    assert tooltips == [f"{files / 'a.txt'} (modifié)", f"{files / 'b.txt'} (modifié)"]

    steps = [
        # (keys, the tabs after, the text in front)
        ((Keys.CONTROL, Keys.TAB), ["[a.txt*]", "b.txt*"], ["alpha un", ""]),
        ((Keys.CONTROL, "z"), ["[a.txt]", "b.txt*"], ["alpha", ""]),
        ((Keys.CONTROL, Keys.PAGE_DOWN), ["a.txt", "[b.txt*]"], ["bêta deux", ""]),
        ((Keys.CONTROL, Keys.SHIFT, Keys.TAB), ["[a.txt]", "b.txt*"], ["alpha", ""]),
        ((Keys.CONTROL, "y"), ["[a.txt*]", "b.txt*"], ["alpha un", ""]),
        ((Keys.CONTROL, Keys.PAGE_UP), ["a.txt*", "[b.txt*]"], ["bêta deux", ""]),
        ((Keys.CONTROL, "z"), ["a.txt*", "[b.txt]"], ["bêta", ""]),
    ]
    for keys, expected_tabs, lines in steps:
        shortcut(driver, *keys)
        wait_for_tabs(driver, expected_tabs)
        wait_for_lines(driver, lines)
    assert title(driver) == "b.txt – Tessavin Notepad"

    # A file already open comes to the front instead of opening twice; Ctrl+T opens an empty tab.
    open_file(notepad, files / "a.txt")
    wait_for_tabs(driver, ["[a.txt*]", "b.txt"])
    shortcut(driver, Keys.CONTROL, "t")
    wait_for_tabs(driver, ["a.txt*", "[Sans titre]", "b.txt"])
    type_text(driver, "nouveau")
    wait_for_lines(driver, ["nouveau"])
    assert status(driver, "position") == "Ligne 1, colonne 8"


# The text of the first line at the top of the editor's visible area.
TOP_LINE = """
const top = document.querySelector('.cm-scroller').getBoundingClientRect().top;
return [...document.querySelectorAll('.cm-line')].find((line) => line.getBoundingClientRect().bottom > top + 1)?.textContent;
"""


def test_a_tab_comes_back_where_it_was_with_the_settings_changed_meanwhile(start_notepad, files):
    path = files / "long.txt"
    path.write_text("".join(f"ligne {number}\n" for number in range(1, 3001)))
    driver = start_notepad(str(path)).driver
    wait_for(lambda: status(driver, "position").startswith("Ligne 1,"), PATIENCE, "the file open")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: driver.execute_script(TOP_LINE) not in (None, "ligne 1"), PATIENCE, "the end of the file in view")
    top = driver.execute_script(TOP_LINE)

    # In another tab: word wrap on and a bigger font.
    shortcut(driver, Keys.CONTROL, "t")
    wait_for_tabs(driver, ["long.txt", "[Sans titre]"])
    shortcut(driver, Keys.ALT, "z")
    shortcut(driver, Keys.CONTROL, "+")
    shortcut(driver, Keys.CONTROL, Keys.TAB)
    wait_for_tabs(driver, ["[long.txt]", "Sans titre"])
    wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, ".cm-lineWrapping"), PATIENCE, "word wrap in the tab shown")
    wait_for(lambda: driver.execute_script(TOP_LINE) == top, PATIENCE, f"{top!r} on top again")
    assert status(driver, "position") == "Ligne 3001, colonne 1"
    # The keys go to the tab in front, at its caret.
    type_text(driver, "fin")
    wait_for(lambda: editor_lines(driver)[-1:] == ["fin"], PATIENCE, "the text typed at the end")
    wait_for_tabs(driver, ["[long.txt*]", "Sans titre"])

    # Tabs closed in the background (middle button) and in front leave one editor on the page.
    driver.execute_script("""
      document.querySelectorAll('#tabbar [role=tab]')[1].dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true }));
    """)
    wait_for_tabs(driver, ["[long.txt*]"])
    shortcut(driver, Keys.CONTROL, "t")
    wait_for_tabs(driver, ["long.txt*", "[Sans titre]"])
    shortcut(driver, Keys.CONTROL, "w")
    wait_for_tabs(driver, ["[long.txt*]"])
    assert driver.execute_script("return document.querySelectorAll('.cm-editor').length") == 1
    assert editor_lines(driver)[-1:] == ["fin"]


def test_closing_a_modified_tab_asks_first(start_notepad, files):
    path = files / "note.txt"
    path.write_text("note\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["note", ""])
    shortcut(driver, Keys.CONTROL, "n")
    wait_for_tabs(driver, ["note.txt", "[Sans titre]"])
    type_text(driver, "brouillon")
    shortcut(driver, Keys.CONTROL, Keys.TAB)
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " modifiée")
    wait_for_tabs(driver, ["[note.txt*]", "Sans titre*"])

    for answer, expected in [("cancel", ["[note.txt*]", "Sans titre*"]), ("save", ["[Sans titre*]"])]:
        shortcut(driver, Keys.CONTROL, "w")
        choose_in_dialog(driver, answer)
        wait_for_tabs(driver, expected)
    assert path.read_text() == "note modifiée\n"
    wait_for_lines(driver, ["brouillon"])

    shortcut(driver, Keys.CONTROL, "w")
    choose_in_dialog(driver, "discard")
    # The last tab closed leaves an empty document, and the discarded text no draft.
    wait_for_tabs(driver, ["[Sans titre]"])
    wait_for_lines(driver, [""])
    wait_for(lambda: stored_drafts(driver) == [], 10, "the discarded draft gone")

    # Unmodified tabs close without a question, from the keyboard or with the middle button.
    shortcut(driver, Keys.CONTROL, "t")
    wait_for_tabs(driver, ["Sans titre", "[Sans titre]"])
    shortcut(driver, Keys.CONTROL, "w")
    wait_for_tabs(driver, ["[Sans titre]"])
    shortcut(driver, Keys.CONTROL, "t")
    driver.execute_script("""
      document.querySelector('#tabbar [role=tab]').dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true }));
    """)
    wait_for_tabs(driver, ["[Sans titre]"])
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")


def test_the_tabs_come_back_after_quit_and_after_a_kill(start_notepad, files):
    for name, text in [("a.txt", "alpha\n"), ("b.txt", "bêta\n"), ("c.txt", "gamma\n")]:
        (files / name).write_text(text)
    first = start_notepad()
    for name in ("a.txt", "b.txt", "c.txt"):
        open_file(first, files / name)
    wait_for_tabs(first.driver, ["a.txt", "b.txt", "[c.txt]"])
    shortcut(first.driver, Keys.CONTROL, Keys.PAGE_UP)
    click_editor(first.driver)
    go_to_end_of_line(first.driver, 1)
    type_text(first.driver, " pas enregistré")
    shortcut(first.driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for_tabs(first.driver, ["[a.txt]", "b.txt*", "c.txt"])
    # Quitter closes the window without a question: the unsaved text waits in its draft.
    shortcut(first.driver, Keys.CONTROL, "q")
    wait_for(lambda: not process_tree.alive(first.program_pid), PATIENCE, "the program to end")

    second = start_notepad()
    restored(second.driver)
    wait_for_tabs(second.driver, ["[a.txt]", "b.txt*", "c.txt"])
    wait_for_lines(second.driver, ["alpha", ""])
    shortcut(second.driver, Keys.CONTROL, Keys.TAB)
    wait_for_lines(second.driver, ["bêta pas enregistré", ""])
    # One undo step takes the restored edits back out.
    shortcut(second.driver, Keys.CONTROL, "z")
    wait_for_lines(second.driver, ["bêta", ""])
    shortcut(second.driver, Keys.CONTROL, "y")
    go_to_end_of_line(second.driver, 1)
    type_text(second.driver, " !")
    wait_for(lambda: [(draft["name"], "!" in str(draft["changes"])) for draft in stored_drafts(second.driver)]
             == [("b.txt", True)], 10, "one draft, with the last key in")
    wait_for_session(second.driver, [str(files / name) for name in ("a.txt", "b.txt", "c.txt")])
    kill_tree(second)
    (files / "c.txt").unlink()

    third = start_notepad()
    restored(third.driver)
    wait_for_tabs(third.driver, ["a.txt", "[b.txt*]", "c.txt"])
    wait_for_lines(third.driver, ["bêta pas enregistré !", ""])
    assert wait_for_notice(third.driver, "« c.txt »") == "« c.txt » n’existe plus sur le disque."
    gone = third.driver.execute_script("return document.querySelectorAll('#tabbar [role=tab]')[2].title")
    assert gone == f"{files / 'c.txt'} (n’existe plus sur le disque)"
    assert (files / "b.txt").read_text() == "bêta\n"


def test_the_close_button_keeps_the_session_and_the_last_keys(start_notepad, files):
    first = editing_a_file(start_notepad, files, " et la fin")
    # Closed at once after the last key: the page writes its draft and marks its session closed
    # before the window goes, as Quitter does.
    [window] = window_ids(**main_window_criteria(first.program_pid))
    close_window_like_its_button(window)
    wait_for(lambda: not process_tree.alive(first.program_pid), PATIENCE, "the program to end")

    # Started with a file, a window leaves the other sessions where they are.
    second = start_notepad(str(files / "b.txt"))
    wait_for_lines(second.driver, ["bêta", ""])
    assert {"paths": [str(files / "a.txt")], "closed": True} in stored_sessions(second.driver)
    [draft] = stored_drafts(second.driver)
    assert draft["name"] == "a.txt" and " et la fin" in str(draft["changes"])
    assert (files / "a.txt").read_text() == "alpha\n"


def test_two_windows_keep_their_own_tabs_and_drafts(start_notepad, files):
    first = editing_a_file(start_notepad, files, " premier")
    wait_for_session(first.driver, [str(files / "a.txt")])

    # The first window is open: the second one leaves its tabs and draft alone.
    second = start_notepad()
    restored(second.driver)
    wait_for_tabs(second.driver, ["[Sans titre]"])
    open_file(second, files / "b.txt")
    click_editor(second.driver)
    go_to_end_of_line(second.driver, 1)
    type_text(second.driver, " second")
    typed = {"a.txt": "' premier'", "b.txt": "' second'"}
    wait_for(lambda: sorted(draft["name"] for draft in stored_drafts(second.driver)
                            if typed.get(draft["name"], "?") in str(draft["changes"])) == ["a.txt", "b.txt"], 10,
             "both drafts stored, all typed")
    wait_for_session(second.driver, [str(files / "b.txt")])
    assert not notices(second.driver)
    for session in (first, second):
        kill_tree(session)

    # Each start takes one window's tabs back, the one active last first.
    third = start_notepad()
    restored(third.driver)
    wait_for_tabs(third.driver, ["[b.txt*]"])
    wait_for_lines(third.driver, ["bêta second", ""])
    fourth = start_notepad()
    restored(fourth.driver)
    wait_for_tabs(fourth.driver, ["[a.txt*]"])
    wait_for_lines(fourth.driver, ["alpha premier", ""])
    for driver in (third.driver, fourth.driver):
        wait_for(lambda: driver.execute_script("return document.body.dataset.draftsOffered === 'true'"), 30,
                 "the drafts looked at")
        assert not [text for text in notices(driver) if text.startswith("Texte non enregistré")]


@pytest.mark.parametrize("uri_list", [
    "file://{folder}/gliss%C3%A9.txt\r\n",
    "# du gestionnaire de fichiers\r\nfile://{folder}/gliss%C3%A9.txt\r\nfile://{folder}/autre.txt\r\n",
], ids=["one-file", "two-files"])
def test_files_dropped_from_the_desktop_open_as_tabs_and_save_back(start_notepad, files, uri_list):
    dropped = files / "glissé.txt"
    dropped.write_bytes(b"caf\xe9\r\n")
    (files / "autre.txt").write_text("autre\n")
    driver = start_notepad().driver
    restored(driver)
    click_editor(driver)
    type_text(driver, "déjà là")
    drop_on_editor(driver, {"text/uri-list": uri_list.format(folder=files)})
    if "autre" in uri_list:
        wait_for_tabs(driver, ["Sans titre*", "glissé.txt", "[autre.txt]"])
        shortcut(driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for_tabs(driver, ["Sans titre*", "[glissé.txt]"] + (["autre.txt"] if "autre" in uri_list else []))
    # Read like Open reads: in its own encoding, and saved back to the same file.
    wait_for_lines(driver, ["café", ""])
    assert status(driver, "encoding") == "Europe de l’Ouest (Windows-1252)"
    go_to_end_of_line(driver, 1)
    type_text(driver, " noir")
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == "glissé.txt – Tessavin Notepad", 15, "the saved title")
    assert dropped.read_bytes() == b"caf\xe9 noir\r\n"


def test_text_dropped_from_another_program_is_inserted(start_notepad):
    driver = start_notepad().driver
    restored(driver)
    for types in ({"text/plain": "du texte"}, {"text/uri-list": "https://example.org/", "text/plain": "https://example.org/"}):
        shortcut(driver, Keys.CONTROL, "t")
        drop_on_editor(driver, types)
        wait_for_lines(driver, [types["text/plain"]])
    wait_for_tabs(driver, ["Sans titre", "Sans titre*", "[Sans titre*]"])
