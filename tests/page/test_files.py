"""Opening and saving files in the real program, checked byte for byte on disk."""

import os
import time
from urllib.parse import quote

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, focus_and_type, main_window_criteria, wait_for, window_ids, xdotool
from page_actions import (
    answer_file_dialog,
    click_editor,
    editor_lines,
    go_to_end_of_line,
    open_windows,
    open_with_dialog,
    quit_with_keys,
    shortcut,
    status,
    stored_drafts,
    stored_sessions,
    tallest_blank_band,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
)

BOM = b"\xef\xbb\xbf"


def test_launch_file_is_shown_with_its_format(start_notepad, files):
    (files / "bonjour.md").write_bytes(BOM + "# Bonjour\r\n\r\nle monde\r\n".encode())
    driver = start_notepad("bonjour.md").driver
    wait_for_lines(driver, ["# Bonjour", "", "le monde", ""])
    assert title(driver) == "bonjour.md – Tessavin Notepad"
    assert driver.execute_script("return document.getElementById('document-name').textContent") == "bonjour.md"
    assert [status(driver, field) for field in ("eol", "encoding", "language")] == [
        "CRLF",
        "UTF-8 avec BOM",
        "Markdown",
    ]


def test_a_launch_file_that_is_not_there_is_offered_and_written_at_the_first_save(start_notepad, files):
    driver = start_notepad("nouveau.txt").driver
    assert wait_for_notice(driver, "«\u00a0nouveau.txt\u00a0»") == "«\u00a0nouveau.txt\u00a0» n’existe pas."
    assert not (files / "nouveau.txt").exists()
    next(
        button for button in driver.find_elements(By.CSS_SELECTOR, ".notice .notice-action") if button.text == "Créer"
    ).click()
    # Not on disk yet: unsaved, as a person expects of a file still to be made.
    wait_for(lambda: title(driver) == "*nouveau.txt – Tessavin Notepad", 10, "the new document")
    assert not (files / "nouveau.txt").exists()
    click_editor(driver)
    type_text(driver, "première ligne")
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == "nouveau.txt – Tessavin Notepad", 10, "the first save")
    assert (files / "nouveau.txt").read_text() == "première ligne"


SAVE_CASES = [
    pytest.param(
        BOM + b"Premi\xc3\xa8re\r\nDeuxi\xc3\xa8me\r\n", BOM + "Première !\r\nDeuxième\r\n".encode(), id="crlf-with-bom"
    ),
    pytest.param(b"un\nsans fin de ligne", "un !\nsans fin de ligne".encode(), id="lf-no-final-newline"),
    pytest.param(b"un\r\ndeux\ntrois\r", b"un !\r\ndeux\ntrois\r", id="mixed"),
]


@pytest.mark.parametrize("original, expected", SAVE_CASES)
def test_edit_and_save_keeps_line_endings_and_mark(start_notepad, files, original, expected):
    path = files / "texte.txt"
    path.write_bytes(original)
    driver = start_notepad(str(path)).driver
    wait_for(lambda: editor_lines(driver)[0] in ("Première", "un"), 10, "the launch file")
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " !")
    wait_for(lambda: title(driver).startswith("*texte.txt"), 5, "the modified marker")
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == "texte.txt – Tessavin Notepad", 10, "the saved title")
    assert path.read_bytes() == expected


def test_big_file_arrives_in_parts_and_is_saved_back_byte_for_byte(start_notepad, files):
    # Three parts and more: CRLF lines, then LF lines with one lone CR, behind a mark.
    crlf = "".join(f"ligne {n} : café « guillemets »\r\n" for n in range(150_000)).encode()
    lf = "".join(f"suite {n} : naïve\n" for n in range(150_000)).encode()
    original = BOM + crlf + b"seul\r" + lf
    path = files / "gros.log"
    path.write_bytes(original)
    driver = start_notepad(str(path)).driver
    wait_for(
        lambda: status(driver, "activity") == "" and title(driver) == "gros.log – Tessavin Notepad",
        60,
        "the whole file",
    )
    assert [status(driver, field) for field in ("eol", "encoding")] == ["Mixte", "UTF-8 avec BOM"]
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: status(driver, "position").startswith("Ligne 300002,"), 10, "the last line")
    go_to_end_of_line(driver, 1)
    type_text(driver, " !")
    wait_for(lambda: title(driver).startswith("*gros.log"), 5, "the modified marker")
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == "gros.log – Tessavin Notepad", 30, "the saved title")
    assert path.read_bytes() == original.replace(
        b"ligne 0 : caf\xc3\xa9 \xc2\xab guillemets \xc2\xbb", "ligne 0 : café « guillemets » !".encode(), 1
    )


def test_ctrl_end_while_a_big_file_loads_ends_at_its_real_end_with_every_line_drawn(start_notepad, files):
    # A log as big as the ones this was seen on: dozens of parts, and too tall for the editor to
    # lay out at its real height, so that it scales the height of what is not on screen.
    path = files / "journal.log"
    lines = 2_200_000
    with path.open("w", encoding="utf-8", newline="") as out:
        for block in range(0, lines, 100_000):
            out.write(
                "".join(
                    f"{n:07d} une ligne de journal assez ordinaire, avec des accents : é à ç, et la suite\n"
                    for n in range(block, block + 100_000)
                )
            )
        out.write("fin du journal")
    notepad = start_notepad()
    driver = notepad.driver
    click_editor(driver)
    open_with_dialog(notepad, path)
    loading = lambda: "%" in status(driver, "activity")  # noqa: E731
    wait_for(loading, PATIENCE, "the file to arrive in parts")
    focus_and_type("ctrl+End", **main_window_criteria(notepad.program_pid))
    wait_for(lambda: not status(driver, "position").startswith("Ligne 1,"), 10, "the caret to move")
    assert loading(), "the file was whole before Ctrl+End: make it bigger"
    while loading():
        band, line = tallest_blank_band(notepad)
        assert band < 2 * line, f"a blank band of {band} pixels on screen while the file arrives"
    wait_for(lambda: title(driver) == "journal.log – Tessavin Notepad", PATIENCE, "the whole file")
    assert status(driver, "position") == f"Ligne {lines + 1}, colonne 15"
    band, line = tallest_blank_band(notepad)
    assert band < 2 * line, f"a blank band of {band} pixels on screen at the end"
    assert editor_lines(driver)[-1] == "fin du journal"


def test_save_as_through_the_native_dialog(start_notepad, files):
    notepad = start_notepad()
    driver = notepad.driver
    click_editor(driver)
    type_text(driver, "Nouvelle note")
    type_text(driver, Keys.ENTER)
    before = open_windows(notepad)
    shortcut(driver, Keys.CONTROL, Keys.SHIFT, "s")
    target = files / "note enregistrée.txt"
    answer_file_dialog(notepad, before, target)
    wait_for(lambda: title(driver) == "note enregistrée.txt – Tessavin Notepad", 15, "the saved title")
    assert target.read_bytes() == "Nouvelle note\n".encode()


def file_url(path: bytes) -> str:
    """What a person types into the file dialog's location field for a name that is not UTF-8:
    its address, every byte escaped."""
    return "file://" + quote(path)


def read(path: bytes) -> bytes | None:
    try:
        with open(path, "rb") as file:
            return file.read()
    except FileNotFoundError:
        return None


def open_only_file_with_dialog(session, every_file: bool = True) -> None:
    """Ctrl+O, then in the dialog: the program's current folder from the side bar, "Tous les
    fichiers" unless `every_file` is false (the text files' filter stays), and a double click on
    the folder's only file, as a person picks a name that cannot be typed. A click the dialog was
    not ready for is made again while it stays open."""
    before = open_windows(session)
    shortcut(session.driver, Keys.CONTROL, "o")
    criteria = {"pid": session.program_pid, "role": "^open-dialog$", "exclude": before}
    window = wait_for(lambda: next(iter(window_ids(**criteria)), None), PATIENCE, "the open dialog")
    every_file_steps = [("mousemove", "--window", window, "1020", "752", "click", "1"), ("key", "Down", "Return")]
    steps = [
        ("mousemove", "--window", window, "62", "134", "click", "1"),
        *(every_file_steps if every_file else []),
        ("mousemove", "--window", window, "276", "80", "click", "--repeat", "2", "1"),
    ]

    def opened() -> bool:
        for step in steps:
            if not window_ids(**criteria):
                return True
            xdotool(*step, check=False)
            time.sleep(0.7)
        return not window_ids(**criteria)

    wait_for(opened, PATIENCE, f"the open dialog {window} to open the file")


@pytest.mark.parametrize("name", [b"r\xe9glages.conf", b"Makefile", "config é.yaml".encode()])
def test_the_text_files_of_the_open_dialog_are_every_kind_of_text_by_its_real_name(start_notepad, files, name):
    with open(os.fsencode(files) + b"/" + name, "wb") as file:
        file.write(b"cl\xc3\xa9 = valeur\n")
    session = start_notepad()
    # Only a file the filter shows is there to be double-clicked.
    open_only_file_with_dialog(session, every_file=False)
    wait_for_lines(session.driver, ["clé = valeur", ""])


def test_a_name_that_is_not_utf8_is_saved_under_its_own_bytes_and_comes_back(start_notepad, files):
    folder = os.fsencode(files)
    latin = folder + b"/caf\xe9.txt"
    with open(latin, "wb") as file:
        file.write(b"au lait\n")
    first = start_notepad()
    driver = first.driver
    open_only_file_with_dialog(first)
    wait_for_lines(driver, ["au lait", ""])
    assert title(driver) == "caf\ufffd.txt \u2013 Tessavin Notepad"
    go_to_end_of_line(driver, 1)
    type_text(driver, " chaud")
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(
        lambda: title(driver) == "caf\ufffd.txt \u2013 Tessavin Notepad" and read(latin) == b"au lait chaud\n",
        PATIENCE,
        "the save under the same bytes",
    )

    # Save as into a folder whose name is not UTF-8 either.
    os.mkdir(folder + b"/dossier\xe9")
    shortcut(driver, Keys.CONTROL, "n")
    click_editor(driver)
    type_text(driver, "neuf")
    before = open_windows(first)
    shortcut(driver, Keys.CONTROL, Keys.SHIFT, "s")
    answer_file_dialog(first, before, file_url(folder + b"/dossier\xe9/note.txt"))
    wait_for(lambda: title(driver) == "note.txt \u2013 Tessavin Notepad", PATIENCE, "the saved title")
    assert read(folder + b"/dossier\xe9/note.txt") == b"neuf"
    assert sorted(os.listdir(folder)) == [b"caf\xe9.txt", b"dossier\xe9"], "no other file appeared"
    assert os.listdir(folder + b"/dossier\xe9") == [b"note.txt"]
    quit_with_keys(first)

    second = start_notepad()
    driver = second.driver
    wait_for(
        lambda: driver.execute_script("return document.body.dataset.sessionRestored === 'true'"),
        30,
        "the last session to come back",
    )
    paths = [quote(path, safe="/") for path in (latin, folder + b"/dossier\xe9/note.txt")]
    assert ["file://" + path for path in paths] in [record["paths"] for record in stored_sessions(driver)]
    wait_for(lambda: title(driver) == "note.txt \u2013 Tessavin Notepad", PATIENCE, "the last tab back")
    shortcut(driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for_lines(driver, ["au lait chaud", ""])
    assert title(driver) == "caf\ufffd.txt \u2013 Tessavin Notepad"


def test_open_keeps_modified_text_in_its_own_tab(start_notepad, files):
    other = files / "autre.txt"
    other.write_text("autre contenu\n")
    notepad = start_notepad()
    driver = notepad.driver
    click_editor(driver)
    type_text(driver, "brouillon")

    open_with_dialog(notepad, other)
    wait_for_lines(driver, ["autre contenu", ""])
    assert title(driver) == "autre.txt – Tessavin Notepad"
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")
    shortcut(driver, Keys.CONTROL, Keys.TAB)
    wait_for_lines(driver, ["brouillon"])
    assert title(driver) == "*Sans titre – Tessavin Notepad"


def sparse(size: int):
    """A file of `size` bytes that takes no disk (and must not be read)."""

    def make(path):
        with path.open("wb") as out:
            out.truncate(size)

    return make


def test_a_file_past_the_limit_that_is_not_text_is_refused_and_the_tabs_keep_their_text(start_notepad, files):
    # Past the editor's limit a file opens in the view of huge files (test_huge_files.py), which
    # still refuses what is not text: a sparse file is all NUL bytes.
    big = files / "énorme.log"
    sparse(2 * 1024**3)(big)
    why = "ce n’est pas un fichier texte"
    notepad = start_notepad()
    driver = notepad.driver
    click_editor(driver)
    type_text(driver, "brouillon")

    open_with_dialog(notepad, big)
    assert wait_for_notice(driver, "Impossible d’ouvrir énorme.log") == f"Impossible d’ouvrir énorme.log\u00a0: {why}."
    assert len(driver.find_elements(By.CSS_SELECTOR, ".tab")) == 1, "no tab opened for the refused file"
    assert editor_lines(driver) == ["brouillon"]
    assert title(driver) == "*Sans titre – Tessavin Notepad"


def test_failed_save_is_shown_and_keeps_the_text(start_notepad, files):
    folder = files / "dossier"
    folder.mkdir()
    (folder / "note.txt").write_text("avant\n")
    driver = start_notepad(str(folder / "note.txt")).driver
    wait_for_lines(driver, ["avant", ""])
    (folder / "note.txt").unlink()
    folder.rmdir()
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " et après")
    shortcut(driver, Keys.CONTROL, "s")
    notice = wait_for_notice(driver, "Impossible d’enregistrer note.txt")
    assert notice == "Impossible d’enregistrer note.txt\u00a0: son dossier n’existe pas (ou plus)."
    assert "(os error 2)" in driver.find_element(By.CSS_SELECTOR, ".notice .notice-detail").text
    assert title(driver).startswith("*note.txt")
    assert editor_lines(driver) == ["avant et après", ""]


def test_unsaved_text_comes_back_after_the_program_is_closed(start_notepad):
    first = start_notepad()
    click_editor(first.driver)
    type_text(first.driver, "Texte jamais enregistré")
    wait_for(
        lambda: stored_drafts(first.driver) == [{"name": "Sans titre", "text": "Texte jamais enregistré"}],
        10,
        "the draft to be stored",
    )
    first.__exit__()

    # It comes back with the window's tabs, without a question.
    driver = start_notepad().driver
    wait_for_lines(driver, ["Texte jamais enregistré"])
    assert title(driver).startswith("*Sans titre")
