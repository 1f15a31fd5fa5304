"""Native dialogs driven for real: the alert message box and the open and save dialogs."""

import json
import re
from pathlib import Path

import pytest

from notepad_harness import PATIENCE, answer_file_dialog, focus_and_type, wait_for, wait_for_window, window_ids

ALREADY_SHOWN = "Boîte de dialogue impossible : une autre boîte de dialogue est déjà ouverte"

# The titles the shell gives its dialogs when the call names none.
DEFAULT_TITLES = {"message": "Tessavin Notepad", "open-dialog": "Ouvrir", "save-dialog": "Enregistrer"}


def dialog(session, role, title=None):
    """Criteria of the program's dialog with `role` and its title (see window_ids)."""
    return {"pid": session.program_pid, "role": f"^{role}$", "name": f"^{re.escape(title or DEFAULT_TITLES[role])}$"}


def wait_until_closed(session, role):
    wait_for(
        lambda: not window_ids(pid=session.program_pid, role=f"^{role}$"), PATIENCE, f"the {role} window to close", 0.1
    )


def test_alert_shows_a_message_box_and_returns_at_once(session):
    returned = session.driver.execute_script("return window.alert('Bonjour depuis la page')")
    assert returned is None
    # The call has returned and nothing has closed the box: it did not wait for it (a time
    # limit would say the same less surely on a busy machine).
    box = wait_for_window(**dialog(session, "message"))
    assert window_ids(pid=session.program_pid, role="message") == [box]
    focus_and_type("Return", **dialog(session, "message"))
    wait_until_closed(session, "message")


def test_dialog_message_answers_null_when_the_box_is_closed(session):
    session.start_call("window.__TESSAVIN__.dialog.message('Terminé', {title: 'Tessavin'})")
    focus_and_type("Return", **dialog(session, "message", "Tessavin"))
    assert session.call_result() == {"ok": None}


@pytest.mark.parametrize(
    "call",
    [
        "core.invoke('pick_open_path')",
        "core.invoke('pick_save_path', {defaultName: 'a.txt'})",
        "dialog.open()",
        "dialog.save()",
    ],
)
def test_cancelling_a_file_dialog_answers_null(session, call):
    session.start_call(f"window.__TESSAVIN__.{call}")
    role = "save-dialog" if "save" in call else "open-dialog"
    focus_and_type("Escape", **dialog(session, role))
    assert session.call_result() == {"ok": None}
    wait_until_closed(session, role)


def test_pick_open_path_answers_the_typed_path(session, home):
    chosen = home / "chosen notes.md"
    chosen.write_text("# notes\n")
    session.start_call("window.__TESSAVIN__.core.invoke('pick_open_path')")
    # A path from the program's HOME: completion in a crowded folder would race the typing.
    answer_file_dialog("~/chosen notes.md", **dialog(session, "open-dialog"))
    assert session.call_result() == {"ok": str(chosen)}


def test_pick_open_paths_picks_a_file_without_extension_in_the_folder_given(session, home):
    folder = home / "documents"
    folder.mkdir()
    readme = folder / "LISEZMOI"
    readme.write_text("à lire d’abord\n")
    session.start_call("window.__TESSAVIN__.core.invoke('pick_open_paths', " f"{{folder: {json.dumps(str(folder))}}})")
    # A bare name is looked for in the folder the dialog starts in.
    answer_file_dialog("LISEZMOI", **dialog(session, "open-dialog"))
    assert session.call_result() == {"ok": [str(readme)]}


def test_pick_save_path_proposes_the_default_name(session, tmp_path):
    session.start_call("window.__TESSAVIN__.core.invoke('pick_save_path', {defaultName: 'brouillon'})")
    focus_and_type("Return", **dialog(session, "save-dialog"))
    # Confirmed as proposed: the program's working folder and the name, no extension added.
    assert session.call_result() == {"ok": str(tmp_path / "brouillon")}


def test_pick_save_path_answers_the_typed_path(session, home):
    (home / "sous-dossier").mkdir()
    session.start_call("window.__TESSAVIN__.core.invoke('pick_save_path')")
    answer_file_dialog("~/sous-dossier/texte.txt", **dialog(session, "save-dialog"))
    assert session.call_result() == {"ok": str(home / "sous-dossier/texte.txt")}


def test_pick_save_path_with_a_wrong_default_name_shows_no_dialog(session):
    assert session.invoke("pick_save_path", {"defaultName": 5}) == {
        "error": "invalid args `defaultName` for command `pick_save_path`: "
        "invalid type: integer `5`, expected a string or null"
    }
    assert window_ids(pid=session.program_pid, role="save-dialog") == []


# Every dialog operation, called while a dialog is shown: each is refused at once.
OTHER_DIALOGS = [["pick_open_paths", {}]] * 299 + [
    ["pick_open_path", {}],
    ["pick_save_path", {}],
    ["pick_save_path_in", {}],
    ["dialog.open", {}],
    ["dialog.save", {}],
    ["dialog.message", {"message": "encore"}],
]


def threads(pid):
    return len(list(Path(f"/proc/{pid}/task").iterdir()))


def test_a_dialog_asked_for_while_one_is_shown_is_refused_at_once(session, tmp_path):
    session.start_call("window.__TESSAVIN__.core.invoke('pick_open_paths', {multiple: true})")
    shown = wait_for_window(**dialog(session, "open-dialog"))
    threads_shown = threads(session.program_pid)
    # In batches under the bound of a document's calls waiting for the shell.
    answers = session.driver.execute_async_script(
        """
        const [calls, done] = arguments;
        const invoke = window.__TESSAVIN__.core.invoke;
        const counts = {};
        (async () => {
          for (let start = 0; start < calls.length; start += 100) {
            const batch = calls.slice(start, start + 100).map(([name, args]) =>
              invoke(name, args).then((value) => 'answered', (error) => String(error)));
            for (const answer of await Promise.all(batch)) {
              counts[answer] = (counts[answer] ?? 0) + 1;
            }
          }
          done(counts);
        })();
    """,
        OTHER_DIALOGS,
    )
    assert answers == {ALREADY_SHOWN: len(OTHER_DIALOGS)}
    for role in DEFAULT_TITLES:
        expected = [shown] if role == "open-dialog" else []
        assert window_ids(pid=session.program_pid, role=f"^{role}$") == expected
    # No thread was started for them (a few may come and go for the dialog itself).
    assert threads(session.program_pid) <= threads_shown + 8

    focus_and_type("Escape", **dialog(session, "open-dialog"))
    assert session.call_result() == {"ok": None}
    # Closed, it lets the next one be shown.
    session.start_call("window.__TESSAVIN__.core.invoke('pick_save_path', {defaultName: 'b'})")
    focus_and_type("Return", **dialog(session, "save-dialog"))
    assert session.call_result() == {"ok": str(tmp_path / "b")}
