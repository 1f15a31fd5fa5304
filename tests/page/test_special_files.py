"""Files that do not answer at once: a named pipe where the last session had a text file, one
opened from the page, a file another program is saving. Nothing holds the window: it comes up,
takes real keys while a read waits, and says in French why a pipe was not read."""

import fcntl
import json
import os
from pathlib import Path

from notepad_harness import PATIENCE, focus_and_type, main_window_criteria, wait_for
from page_actions import click_editor, go_to_end_of_line, quit_with_keys, wait_for_lines, wait_for_notice
from test_tabs import open_file, restored, wait_for_session, wait_for_tabs


def test_a_session_file_that_became_a_pipe_leaves_the_next_start_responsive(start_notepad, files):
    pipe, notes = files / "journal.txt", files / "notes.txt"
    pipe.write_text("avant\n")
    notes.write_text("bêta\n")
    first = start_notepad()
    open_file(first, pipe)
    open_file(first, notes)
    wait_for_session(first.driver, [str(pipe), str(notes)])
    quit_with_keys(first)
    # Nothing will ever write into it: a read that waits for a writer would hold the window for good.
    pipe.unlink()
    os.mkfifo(pipe)

    second = start_notepad()
    restored(second.driver)
    refusal = f"Lecture impossible de {pipe} : ce n’est pas un fichier ordinaire (tube nommé)"
    assert wait_for_notice(second.driver, "Lecture impossible") == refusal
    wait_for_tabs(second.driver, ["[notes.txt]"])
    click_editor(second.driver)
    go_to_end_of_line(second.driver, 1)
    criteria = main_window_criteria(second.program_pid)
    focus_and_type(text=" et gamma", **criteria)
    wait_for_lines(second.driver, ["bêta et gamma", ""])

    # Asked for by the page itself, the pipe is refused the same way, and the window goes on.
    assert second.invoke("open_text_stream", {"path": str(pipe)}) == {"error": refusal}
    assert second.invoke("read_text_file", {"path": str(pipe)}) == {"error": refusal}
    focus_and_type(text=" !", **criteria)
    wait_for_lines(second.driver, ["bêta et gamma !", ""])
    assert notes.read_text() == "bêta\n"


def open_in(pid: int, path: Path) -> bool:
    """Whether the process holds `path` open."""
    fds = Path(f"/proc/{pid}/fd")
    return any(os.path.realpath(fd) == str(path) for fd in fds.iterdir())


def test_a_read_waiting_for_another_programs_save_leaves_the_window_taking_keys(start_notepad, files):
    notes, locked = files / "notes.txt", files / "verrouillé.txt"
    notes.write_text("bêta\n")
    locked.write_text("attendu\n")
    session = start_notepad(str(notes))
    wait_for_lines(session.driver, ["bêta", ""])
    click_editor(session.driver)
    go_to_end_of_line(session.driver, 1)
    with open(locked, "rb") as held:
        # Another program's save in progress: a read waits for it to end.
        fcntl.flock(held, fcntl.LOCK_EX)
        session.start_call(f"window.__TESSAVIN__.core.invoke('read_text_file', {{path: {json.dumps(str(locked))}}})")
        wait_for(lambda: open_in(session.program_pid, locked), PATIENCE, "the read to wait for the lock")
        # Real keys while the read waits: were it on the main loop, they would wait with it, until
        # the read gave up on the lock.
        focus_and_type(text=" et gamma", **main_window_criteria(session.program_pid))
        wait_for_lines(session.driver, ["bêta et gamma", ""])
    assert session.call_result() == {"ok": "attendu\n"}
