"""Several documents in one window, by keys as a person works: each tab keeps its text and its
undo, a modified tab asks before it closes, the window's tabs come back after a restart and after
a kill, two windows keep their own tabs and drafts, and files dropped from the desktop open as tabs."""

import contextlib
import os
import signal

from pathlib import Path

import pytest
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import process_tree
from notepad_harness import (
    PATIENCE,
    DriverSession,
    HarnessError,
    SessionBus,
    close_window_like_its_button,
    focus_and_type,
    main_window_criteria,
    program_environment,
    wait_for,
    wait_for_window,
    window_ids,
    xdotool,
)
from page_actions import (
    answer_file_dialog,
    choose_in_dialog,
    click_editor,
    drop_on_editor,
    editor_lines,
    go_to_end_of_line,
    notices,
    open_windows,
    quit_with_keys,
    shortcut,
    status,
    stored_drafts,
    stored_sessions,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
    wait_ready,
)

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
        raise HarnessError(
            f"{error}; the bar shows {tabs(driver)!r} over {editor_lines(driver)!r}, " f"notices {notices(driver)!r}"
        ) from None


def open_file(session, path) -> None:
    """Ctrl+O and the file typed into the real file dialog; returns once the file is open (a person
    waits for it too: another file command meanwhile is refused)."""
    before = open_windows(session)
    shortcut(session.driver, Keys.CONTROL, "o")
    answer_file_dialog(session, before, path)
    wait_for(
        lambda: session.driver.execute_script(
            "return document.body.dataset.busy === 'false' && document.title.endsWith(arguments[0] + ' – Tessavin Notepad')",
            path.name,
        ),
        PATIENCE,
        f"{path.name} open",
    )


def restored(driver) -> None:
    wait_for(
        lambda: driver.execute_script("return document.body.dataset.sessionRestored === 'true'"),
        30,
        "the last session to come back",
    )


def wait_for_session(driver, paths: list[str]) -> None:
    """Waits until this window's record in the page's storage holds `paths`."""
    wait_for(
        lambda: paths in [record["paths"] for record in stored_sessions(driver)],
        PATIENCE,
        f"the session {paths!r} stored",
    )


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
    tooltips = driver.execute_script(
        "return [...document.querySelectorAll('#tabbar [role=tab]')].map((tab) => tab.title)"
    )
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
    driver.execute_script(
        """
      document.querySelectorAll('#tabbar [role=tab]')[1].dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true }));
    """
    )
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
    driver.execute_script(
        """
      document.querySelector('#tabbar [role=tab]').dispatchEvent(new MouseEvent('auxclick', { button: 1, bubbles: true }));
    """
    )
    wait_for_tabs(driver, ["[Sans titre]"])
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")


def test_a_closed_tab_reopens_with_its_unsaved_text_its_caret_and_its_undo(start_notepad, files):
    path = files / "note.txt"
    path.write_text("un\ndeux\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["un", "deux", ""])
    reopen_item = "return document.querySelector('.menu-item[data-command=reopenClosedTab]')?.disabled"
    menu = next(button for button in driver.find_elements(By.CSS_SELECTOR, ".menu-button") if button.text == "Fichier")
    menu.click()
    assert driver.execute_script(reopen_item) is True, "greyed out while no tab was closed"
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()
    click_editor(driver)
    go_to_end_of_line(driver, 2)
    type_text(driver, " trois")
    wait_for_tabs(driver, ["[note.txt*]"])

    shortcut(driver, Keys.CONTROL, "w")
    choose_in_dialog(driver, "discard")
    wait_for_tabs(driver, ["[Sans titre]"])
    shortcut(driver, Keys.CONTROL, Keys.SHIFT, "t")
    # Modified still, in place of the empty document, the caret where it was.
    wait_for_tabs(driver, ["[note.txt*]"])
    wait_for_lines(driver, ["un", "deux trois", ""])
    wait_for(lambda: status(driver, "position") == "Ligne 2, colonne 11", 5, "the caret back after « trois »")
    type_text(driver, " !")
    wait_for_lines(driver, ["un", "deux trois !", ""])
    for _ in range(2):
        shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["un", "deux", ""])
    wait_for_tabs(driver, ["[note.txt]"])
    assert path.read_text() == "un\ndeux\n"
    menu.click()
    assert driver.execute_script(reopen_item) is True, "greyed out once the only closed tab is back"
    ActionChains(driver).send_keys(Keys.ESCAPE).perform()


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
    quit_with_keys(first)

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
    wait_for(
        lambda: [(draft["name"], "!" in str(draft["changes"])) for draft in stored_drafts(second.driver)]
        == [("b.txt", True)],
        10,
        "one draft, with the last key in",
    )
    wait_for_session(second.driver, [str(files / name) for name in ("a.txt", "b.txt", "c.txt")])
    kill_tree(second)
    (files / "c.txt").unlink()

    third = start_notepad()
    restored(third.driver)
    wait_for_tabs(third.driver, ["a.txt", "[b.txt*]", "c.txt"])
    wait_for_lines(third.driver, ["bêta pas enregistré !", ""])
    assert wait_for_notice(third.driver, "«\u00a0c.txt\u00a0»") == "«\u00a0c.txt\u00a0» n’existe plus sur le disque."
    gone = third.driver.execute_script("return document.querySelectorAll('#tabbar [role=tab]')[2].title")
    assert gone == f"{files / 'c.txt'} (n’existe plus sur le disque)"
    assert (files / "b.txt").read_text() == "bêta\n"


# The text of the line on top of the editor, and where the selection is, as the status bar says.
TOP_LINE = """
const box = document.querySelector('.cm-content').getBoundingClientRect();
const scroller = document.querySelector('.cm-scroller').getBoundingClientRect();
return document.elementFromPoint(box.left + 20, scroller.top + 8)?.closest('.cm-line')?.textContent;
"""


SELECTED = "Ligne 150, colonne 10 (7 sélectionnés)"


def test_each_tab_comes_back_with_its_selection_and_the_line_on_top(start_notepad, files):
    (files / "long.txt").write_text("".join(f"ligne {number}\n" for number in range(1, 301)))
    (files / "court.txt").write_text("un\ndeux\ntrois\n")
    first = start_notepad()
    restored(first.driver)
    for name in ("long.txt", "court.txt"):
        open_file(first, files / name)
    shortcut(first.driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for_tabs(first.driver, ["[long.txt]", "court.txt"])
    shortcut(first.driver, Keys.CONTROL, "g")
    type_text(first.driver, "150:3" + Keys.ENTER)
    shortcut(first.driver, Keys.SHIFT, Keys.END)
    wait_for(lambda: status(first.driver, "position") == SELECTED, 10, "the selection")
    top = first.driver.execute_script(TOP_LINE)
    assert top and top != "ligne 1"
    shortcut(first.driver, Keys.CONTROL, Keys.PAGE_DOWN)
    go_to_end_of_line(first.driver, 2)
    wait_for(lambda: status(first.driver, "position") == "Ligne 2, colonne 5", 10, "the caret in court.txt")
    quit_with_keys(first)

    second = start_notepad()
    restored(second.driver)
    wait_for_tabs(second.driver, ["long.txt", "[court.txt]"])
    wait_for(lambda: status(second.driver, "position") == "Ligne 2, colonne 5", 10, "court.txt's caret back")
    shortcut(second.driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for(lambda: status(second.driver, "position") == SELECTED, 10, "long.txt's selection back")
    wait_for(lambda: second.driver.execute_script(TOP_LINE) == top, 10, f"{top!r} on top again")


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


# What two windows typed: the repr of each file's added text, as its draft holds it.
TYPED = {"a.txt": "' premier'", "b.txt": "' second'"}


def editing_in_two_windows(start_notepad, files):
    """A first window with a.txt edited, then a second one with b.txt edited, both drafts stored."""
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
    wait_for(lambda: typed_drafts(second.driver, TYPED) == ["a.txt", "b.txt"], 10, "both drafts stored, all typed")
    wait_for_session(second.driver, [str(files / "b.txt")])
    return first, second


def test_two_windows_keep_their_own_tabs_and_drafts(start_notepad, files):
    first, second = editing_in_two_windows(start_notepad, files)
    assert not notices(second.driver)
    for session in (first, second):
        kill_tree(session)

    # Each start takes one window's tabs back, the one active last first; the other window's
    # draft is offered meanwhile, and comes back in one window only.
    third = start_notepad()
    restored(third.driver)
    wait_for_tabs(third.driver, ["[b.txt*]"])
    wait_for_lines(third.driver, ["bêta second", ""])
    wait_for_notice(third.driver, "Texte non enregistré retrouvé\u00a0: «\u00a0a.txt\u00a0»")
    fourth = start_notepad()
    restored(fourth.driver)
    wait_for_tabs(fourth.driver, ["[a.txt*]"])
    wait_for_lines(fourth.driver, ["alpha premier", ""])
    drafts_looked_at(fourth.driver)
    assert not [text for text in notices(fourth.driver) if text.startswith("Texte non enregistré")]
    restore_offer(third.driver)
    wait_for_notice(third.driver, "«\u00a0a.txt\u00a0» a déjà été rouvert dans une autre fenêtre.")
    wait_for_tabs(third.driver, ["[b.txt*]"])


def quit_by_keys(session) -> None:
    """Ctrl+Q typed into the window, then the program's end."""
    focus_and_type("ctrl+q", **main_window_criteria(session.program_pid))
    wait_for(lambda: not process_tree.alive(session.program_pid), PATIENCE, "the program to end")


def drafts_looked_at(driver) -> None:
    wait_for(
        lambda: driver.execute_script("return document.body.dataset.draftsOffered === 'true'"),
        30,
        "the drafts looked at",
    )


def restore_offer(driver) -> None:
    """Restaurer, in the notice that offers drafts left."""
    wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, ".notice-draft .notice-action"), PATIENCE, "the drafts offered"
    )[0].click()


def typed_drafts(driver, typed: dict[str, str]) -> list[str]:
    """The names of the stored drafts that hold their text of `typed` (name: the text's repr)."""
    return sorted(
        draft["name"] for draft in stored_drafts(driver) if typed.get(draft["name"], "?") in str(draft["changes"])
    )


def test_ctrl_shift_n_starts_a_window_of_its_own_that_outlives_the_first(start_notepad, home):
    first = start_notepad()
    restored(first.driver)
    locks = home / ".local/share/tessavin-notepad/window-locks"
    focus_and_type("ctrl+shift+n", **main_window_criteria(first.program_pid))
    window = wait_for_window(name="^Tessavin Notepad$", role="^$", exclude=window_ids(pid=first.program_pid))
    pid = int(xdotool("getwindowpid", window))
    try:
        # Another start of the program, no child of the first: its page holds a window of its own.
        assert pid not in process_tree.descendants(first.program_pid)
        assert Path(f"/proc/{pid}/exe").resolve() == Path(f"/proc/{first.program_pid}/exe").resolve()
        wait_for(lambda: len(list(locks.glob("*.lock"))) == 2, PATIENCE, "two windows holding their locks")
        quit_with_keys(first)
        assert process_tree.alive(pid) and window_ids(pid=pid) == [window]
    finally:
        family = process_tree.descendants(pid)
        process_tree.stop_pid(pid)
        for process in family[1:]:
            process_tree.stop_pid(process)


def test_the_drafts_of_a_window_closed_first_are_offered_at_the_next_start(start_notepad, files):
    first, second = editing_in_two_windows(start_notepad, files)
    # Both windows closed, the second first: a person who then works with one window only.
    quit_by_keys(second)
    quit_by_keys(first)

    third = start_notepad()
    restored(third.driver)
    wait_for_tabs(third.driver, ["[a.txt*]"])
    wait_for_notice(third.driver, "Texte non enregistré retrouvé\u00a0: «\u00a0b.txt\u00a0»")
    restore_offer(third.driver)
    wait_for_tabs(third.driver, ["a.txt*", "[b.txt*]"])
    wait_for_lines(third.driver, ["bêta second", ""])
    wait_for(lambda: typed_drafts(third.driver, TYPED) == ["a.txt", "b.txt"], 10, "the drafts the third window's")
    assert len(stored_drafts(third.driver)) == 2, "no draft left behind twice"

    # A second window now finds the closed window's tab in the third one: it does not open it again.
    fourth = start_notepad()
    restored(fourth.driver)
    drafts_looked_at(fourth.driver)
    wait_for_tabs(fourth.driver, ["[Sans titre]"])
    assert not notices(fourth.driver)


# What a window says before it opens a.txt while another one holds unsaved edits to it.
EDITED_ELSEWHERE = "«\u00a0a.txt\u00a0» est déjà ouvert avec des modifications dans une autre fenêtre."


def question_shown(driver) -> str | None:
    """The text of the page's question, once one is open."""
    try:
        return driver.execute_script(
            "return document.querySelector('#choice-dialog[open] .dialog-message')?.textContent"
        )
    except WebDriverException:  # the start page leaving for the editor
        return None


def test_opening_a_file_edited_in_another_window_asks_first(start_notepad, files):
    first = editing_a_file(start_notepad, files, " premier")
    wait_for(lambda: typed_drafts(first.driver, TYPED) == ["a.txt"], 10, "the typed draft")
    second = start_notepad()
    restored(second.driver)
    window = main_window_criteria(second.program_pid)
    # Return keeps it closed; going on is a choice of its own.
    for keys, expected in [(["Return"], ["[Sans titre]"]), (["shift+Tab", "Return"], ["[a.txt]"])]:
        before = open_windows(second)
        focus_and_type("ctrl+o", **window)
        answer_file_dialog(second, before, files / "a.txt")
        wait_for(lambda: question_shown(second.driver) == EDITED_ELSEWHERE, PATIENCE, "the question")
        focus_and_type(*keys, **window)
        wait_for(
            lambda: not second.driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"),
            PATIENCE,
            "the question answered",
        )
        wait_for_tabs(second.driver, expected)
    wait_for_lines(second.driver, ["alpha", ""])
    assert (files / "a.txt").read_text() == "alpha\n"
    wait_for_lines(first.driver, ["alpha premier", ""])


def test_a_file_edited_in_another_window_asks_first_as_the_file_a_window_starts_with(start_notepad, home, files):
    first = editing_a_file(start_notepad, files, " premier")
    wait_for(lambda: typed_drafts(first.driver, TYPED) == ["a.txt"], 10, "the typed draft")
    # As the file manager starts one: the program with the file, the question before the page is ready.
    program = Path(os.environ["NOTEPAD_BINARY_DIR"]) / "tessavin-notepad"
    with SessionBus() as bus, DriverSession(program, program_environment(home, bus), [str(files / "a.txt")]) as second:
        assert wait_for(lambda: question_shown(second.driver), PATIENCE, "the question") == EDITED_ELSEWHERE
        focus_and_type("Escape", **main_window_criteria(second.program_pid))
        wait_ready(second.driver)
        wait_for_tabs(second.driver, ["[Sans titre]"])
    wait_for_lines(first.driver, ["alpha premier", ""])


@pytest.mark.parametrize(
    "uri_list",
    [
        "file://{folder}/gliss%C3%A9.txt\r\n",
        "# du gestionnaire de fichiers\r\nfile://{folder}/gliss%C3%A9.txt\r\nfile://{folder}/autre.txt\r\n",
    ],
    ids=["one-file", "two-files"],
)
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
    for types in (
        {"text/plain": "du texte"},
        {"text/uri-list": "https://example.org/", "text/plain": "https://example.org/"},
    ):
        shortcut(driver, Keys.CONTROL, "t")
        drop_on_editor(driver, types)
        wait_for_lines(driver, [types["text/plain"]])
    wait_for_tabs(driver, ["Sans titre", "Sans titre*", "[Sans titre*]"])
