"""Printing through the real print dialog, to GTK's file printer: the whole document reaches
the PDF, however little of it the editor shows."""

import re

import pytest

from notepad_harness import (
    PATIENCE,
    focus_and_type,
    pdf_text,
    print_dialog_criteria,
    print_to_the_file_printer,
    wait_for,
    window_ids,
)

# A document of 300 numbered lines, one of them far wider than a page and one with tabs.
LONG_LINE = " ".join(f"mot{number}" for number in range(200))
LINES = [f"ligne {number:03d}" for number in range(1, 301)]
LINES[150] = f"ligne 151 {LONG_LINE} fin151"
LINES[200] = "ligne 201\tavec\tdes tabulations"


def print_dialog(session):
    return print_dialog_criteria(session.program_pid)


def start_printing(session):
    session.driver.execute_script("window.__text = arguments[0]", "\n".join(LINES))
    session.start_call(
        "window.__TESSAVIN__.core.invoke('print_document', {title: 'notes.txt', "
        "text: window.__text, family: 'Monospace', size: 9})"
    )


def test_the_file_printer_gets_every_line_with_the_name_and_page_numbers(session, home):
    start_printing(session)
    print_to_the_file_printer(session.program_pid)
    assert session.call_result() == {"ok": True}

    printed = wait_for(lambda: (home / "notes.pdf").exists() and pdf_text(home / "notes.pdf"), PATIENCE, "the PDF")
    pages = printed.split("\f")[:-1]
    assert len(pages) > 1
    for number, page in enumerate(pages, start=1):
        assert "notes.txt" in page
        assert f"Page {number} sur {len(pages)}" in page
    found = [int(number) for number in re.findall(r"^\s*ligne (\d{3})", printed, re.MULTILINE)]
    assert found == list(range(1, 301))
    # The wide line is wrapped, not cut: each of its words is there.
    words = re.findall(r"mot\d+|fin151", printed)
    assert words == LONG_LINE.split() + ["fin151"]
    assert re.search(r"ligne 201\s+avec\s+des tabulations", printed)


def test_cancelling_answers_false_and_a_second_print_waits_for_the_first(session, home):
    start_printing(session)
    focus_and_type(**print_dialog(session))
    assert session.invoke("print_document", {"title": "b.txt", "text": "b"}) == {
        "error": "Impression impossible : une impression est déjà en cours"
    }
    focus_and_type("Escape", **print_dialog(session))
    assert session.call_result() == {"ok": False}
    wait_for(lambda: not window_ids(**print_dialog(session)), PATIENCE, "the dialog to close")
    assert not list(home.glob("*.pdf"))


@pytest.mark.parametrize(
    "args, error",
    [
        (
            {"text": "a"},
            "invalid args `title` for command `print_document`: " "command print_document missing required key title",
        ),
        (
            {"title": "a", "text": "a", "family": "Serif", "size": "12"},
            "invalid args `size` for command `print_document`: "
            'invalid type: string "12", expected a font size in points',
        ),
    ],
)
def test_wrong_arguments_show_no_dialog(session, args, error):
    assert session.invoke("print_document", args) == {"error": error}
    assert not window_ids(**print_dialog(session))
