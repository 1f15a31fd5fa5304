"""Native dialogs driven for real: the alert message box and the open and save dialogs."""

import time

import pytest

from notepad_harness import focus_and_type, wait_for, wait_for_window, window_ids


def dialog_window(session, role):
    return wait_for_window(pid=session.program_pid, role=role)


def wait_until_closed(session, role):
    wait_for(lambda: not window_ids(pid=session.program_pid, role=role), 10,
             f"the {role} window to close")


def type_path_and_confirm(session, role, path):
    window = dialog_window(session, role)
    # Open the location field first: a typed first character opens it too, but keys typed
    # while it appears can be lost.
    focus_and_type(window, "ctrl+l")
    time.sleep(0.3)
    focus_and_type(window, text=str(path))
    # The chooser completes typed paths asynchronously, and a Return may only close its
    # completion list: confirm until the dialog is gone.
    for _ in range(3):
        time.sleep(0.5)
        if not window_ids(pid=session.program_pid, role=role):
            return
        focus_and_type(window, "Return")


def test_alert_shows_a_message_box_and_returns_at_once(session):
    started = time.monotonic()
    returned = session.driver.execute_script("return window.alert('Bonjour depuis la page')")
    assert returned is None
    assert time.monotonic() - started < 5
    box = dialog_window(session, "message")
    assert window_ids(pid=session.program_pid, role="message", name="^Tessavin Notepad$") == [box]
    focus_and_type(box, "Return")
    wait_until_closed(session, "message")


def test_dialog_message_answers_null_when_the_box_is_closed(session):
    session.start_call("window.__TESSAVIN__.dialog.message('Terminé', {title: 'Tessavin'})")
    focus_and_type(dialog_window(session, "message"), "Return")
    assert session.call_result() == {"ok": None}


@pytest.mark.parametrize("call", ["core.invoke('pick_open_path')",
                                  "core.invoke('pick_save_path', {defaultName: 'a.txt'})",
                                  "dialog.open()", "dialog.save()"])
def test_cancelling_a_file_dialog_answers_null(session, call):
    session.start_call(f"window.__TESSAVIN__.{call}")
    role = "save-dialog" if "save" in call else "open-dialog"
    focus_and_type(dialog_window(session, role), "Escape")
    assert session.call_result() == {"ok": None}
    wait_until_closed(session, role)


def test_pick_open_path_answers_the_typed_path(session, home):
    chosen = home / "chosen notes.md"
    chosen.write_text("# notes\n")
    session.start_call("window.__TESSAVIN__.core.invoke('pick_open_path')")
    # A path from the program's HOME: completion in a crowded folder would race the typing.
    type_path_and_confirm(session, "open-dialog", "~/chosen notes.md")
    assert session.call_result() == {"ok": str(chosen)}


def test_pick_save_path_proposes_the_default_name(session, tmp_path):
    session.start_call(
        "window.__TESSAVIN__.core.invoke('pick_save_path', {defaultName: 'brouillon'})")
    focus_and_type(dialog_window(session, "save-dialog"), "Return")
    # Confirmed as proposed: the program's working folder and the name, no extension added.
    assert session.call_result() == {"ok": str(tmp_path / "brouillon")}


def test_pick_save_path_answers_the_typed_path(session, home):
    (home / "sous-dossier").mkdir()
    session.start_call("window.__TESSAVIN__.core.invoke('pick_save_path')")
    type_path_and_confirm(session, "save-dialog", "~/sous-dossier/texte.txt")
    assert session.call_result() == {"ok": str(home / "sous-dossier/texte.txt")}


def test_pick_save_path_with_a_wrong_default_name_shows_no_dialog(session):
    assert session.invoke("pick_save_path", {"defaultName": 5}) == {
        "error": "invalid args `defaultName` for command `pick_save_path`: "
                 "invalid type: integer `5`, expected a string or null"}
    assert window_ids(pid=session.program_pid, role="save-dialog") == []


def test_two_dialogs_at_once_each_get_their_own_answer(session, tmp_path):
    session.driver.execute_script("""
        window.__answers = [];
        const keep = (value) => window.__answers.push(value);
        window.__TESSAVIN__.core.invoke('pick_open_path').then(keep, keep);
    """)
    first = dialog_window(session, "open-dialog")
    session.start_call("window.__TESSAVIN__.core.invoke('pick_save_path', {defaultName: 'b'})")
    focus_and_type(dialog_window(session, "save-dialog"), "Return")
    assert session.call_result() == {"ok": str(tmp_path / "b")}
    focus_and_type(first, "Escape")
    wait_for(lambda: session.driver.execute_script("return window.__answers.length") == 1, 10,
             "the open dialog's answer")
    assert session.driver.execute_script("return window.__answers") == [None]
