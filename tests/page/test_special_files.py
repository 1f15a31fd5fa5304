"""Files that are not files: a named pipe where the last session had a text file, and one opened
from the page. Nothing waits for a writer: the window comes up, takes real keys, and says in
French why the pipe was not read."""

import os

from selenium.webdriver.common.keys import Keys

import process_tree
from notepad_harness import PATIENCE, focus_and_type, main_window_criteria, wait_for
from page_actions import click_editor, go_to_end_of_line, shortcut, wait_for_lines, wait_for_notice
from test_tabs import open_file, restored, wait_for_session, wait_for_tabs


def test_a_session_file_that_became_a_pipe_leaves_the_next_start_responsive(start_notepad, files):
    pipe, notes = files / "journal.txt", files / "notes.txt"
    pipe.write_text("avant\n")
    notes.write_text("bêta\n")
    first = start_notepad()
    open_file(first, pipe)
    open_file(first, notes)
    wait_for_session(first.driver, [str(pipe), str(notes)])
    shortcut(first.driver, Keys.CONTROL, "q")
    wait_for(lambda: not process_tree.alive(first.program_pid), PATIENCE, "the program to end")
    # Nothing will ever write into it: reading it the old way waited forever, window and all.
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
