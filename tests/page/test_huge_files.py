"""A log far past the editor's limit opens read-only in a view of its own: its first screen, its
end and a search near its end, through the real program; a file of too many lines opened
with the file dialog, a part of it extracted into an ordinary tab; smaller files chosen for the
view, each in a tab of its own (title, status bar, closing, the session after a restart); lines
selected with the keyboard copied whole by the program, read back from the X clipboard."""

import os
import shutil

import pytest
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import (
    answer_file_dialog,
    click_editor,
    editor_lines,
    menu_command,
    notices,
    open_windows,
    open_with_dialog,
    quit_with_keys,
    shortcut,
    title,
    type_text,
    wait_for_notice,
)
from test_clipboard import read_selection
from test_tabs import restored, tabs, wait_for_tabs

# Past the editor's 560 MB: what the view exists for, yet quick to write.
LOG_SIZE = 1_200_000_000
FIRST = "2027-01-03 00:00:00 DÉBUT du journal"
NEAR_END = "2027-01-03 23:59:58 ERREUR aiguille-unique près de la fin"
LAST = "2027-01-03 23:59:59 FIN du journal"
BLOCK_LINE = "2027-01-03 12:00:00 INFO requête servie en 12 ms par le serveur principal\n"


def write_log(path) -> int:
    """Writes the log in big blocks of one pattern and answers its line count."""
    block = BLOCK_LINE * (4 * 1024 * 1024 // len(BLOCK_LINE.encode()))
    block_bytes = block.encode()
    lines = 1
    with path.open("wb") as out:
        out.write((FIRST + "\n").encode())
        written = len(FIRST) + 1
        while written < LOG_SIZE:
            out.write(block_bytes)
            written += len(block_bytes)
            lines += block.count("\n")
        out.write(f"{NEAR_END}\n{LAST}\n".encode())
    return lines + 2


@pytest.fixture
def big_log(tmp_path):
    free = shutil.disk_usage(tmp_path).free
    if free < 2 * LOG_SIZE:
        pytest.skip(f"{free / 1e9:.1f} GB free beside the tests, {2 * LOG_SIZE / 1e9:.1f} GB needed for the log")
    path = tmp_path / "journal.log"
    try:
        yield path, write_log(path)
    finally:
        path.unlink(missing_ok=True)


def shown_lines(driver) -> dict[int, str]:
    return {
        int(number): text
        for number, text in driver.execute_script(
            "return [...document.querySelectorAll('#huge-view .huge-line')]"
            ".map((line) => [line.dataset.line, line.querySelector('.huge-text').textContent])"
        )
    }


def view_data(driver, name: str):
    return driver.execute_script(f"return document.getElementById('huge-view').dataset.{name} ?? null")


def status_text(driver, field: str) -> str | None:
    """A field of the status bar as written (its narrow no-break spaces kept), None when hidden."""
    return driver.execute_script(
        "const field = document.getElementById(`status-${arguments[0]}`); return field.hidden ? null : field.textContent.trim()",
        field,
    )


def open_in_view(session, path) -> None:
    """« Ouvrir en lecture seule (grand fichier)… » and the file typed into the real file dialog."""
    before = open_windows(session)
    menu_command(session.driver, "Fichier", "openHuge")
    answer_file_dialog(session, before, path)
    wait_for(lambda: title(session.driver) == f"{path.name} – Tessavin Notepad", PATIENCE, f"{path.name} in front")
    wait_for(lambda: 1 in shown_lines(session.driver), PATIENCE, f"the first lines of {path.name}")


def held_by_program(session, path) -> bool:
    """Whether the program holds the file open, as the system sees it."""
    folder = f"/proc/{session.program_pid}/fd"
    held = []
    for fd in os.listdir(folder):
        try:
            held.append(os.readlink(f"{folder}/{fd}"))
        except OSError:  # closed meanwhile
            pass
    return str(path) in held


def numbered(name: str, count: int) -> list[str]:
    return [f"{name} ligne {number}" for number in range(1, count + 1)]


def test_a_log_past_the_limit_opens_read_only_to_its_end_and_finds_a_line_near_it(start_notepad, big_log):
    path, lines = big_log
    notepad = start_notepad(str(path))
    driver = notepad.driver

    wait_for(lambda: shown_lines(driver).get(1) == FIRST, PATIENCE, "the first line on screen")
    note = driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-note").text
    assert note.startswith("Lecture seule") and "Extraire les lignes" in note
    assert tabs(driver) == ["[journal.log]"], "the huge file in the tab of the empty document"

    # The end is where the index ends: once it is whole, Ctrl+End shows the file's last line.
    wait_for(lambda: view_data(driver, "indexed") == "true", 120, "the whole file indexed")
    assert view_data(driver, "lines") == str(lines)
    driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-lines").click()
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: shown_lines(driver).get(lines) == LAST, PATIENCE, "the last line on screen")
    assert shown_lines(driver).get(lines - 1) == NEAR_END

    # What is copied is the lines' text as the file has it, without the line numbers.
    shortcut(driver, Keys.SHIFT, Keys.UP)
    shortcut(driver, Keys.CONTROL, "c")
    wait_for(
        lambda: read_selection("clipboard") == f"{NEAR_END}\n{LAST}".encode(),
        PATIENCE,
        "the two last lines on the clipboard",
    )

    shortcut(driver, Keys.CONTROL, Keys.HOME)
    wait_for(lambda: 1 in shown_lines(driver), PATIENCE, "the first line again")
    shortcut(driver, Keys.CONTROL, "f")
    type_text(driver, "aiguille-unique")
    type_text(driver, Keys.ENTER)
    wait_for(lambda: view_data(driver, "match") == str(lines - 1), 120, "the match near the end")
    marked = driver.find_elements(By.CSS_SELECTOR, "#huge-view mark.huge-match")
    assert [mark.text for mark in marked] == ["aiguille-unique"]
    wait_for(lambda: view_data(driver, "count") == "1", 120, "the count of matches")


def test_too_many_lines_for_the_editor_open_in_the_view_and_a_part_extracted_is_editable(start_notepad, files):
    # 28 million short lines: 28 MB the editor would hold as 1.5 GB.
    many = files / "lignes.log"
    many.write_bytes(b"x\n" * 28_000_000)
    notepad = start_notepad()
    driver = notepad.driver
    click_editor(driver)
    type_text(driver, "brouillon")

    open_with_dialog(notepad, many)
    wait_for(lambda: shown_lines(driver).get(1) == "x", PATIENCE, "the first line on screen")
    wait_for(lambda: view_data(driver, "lines") == "28000000", 120, "every line indexed")

    driver.find_element(By.CSS_SELECTOR, "#huge-view [data-action=extract]").click()
    fields = driver.find_elements(By.CSS_SELECTOR, "#huge-view .huge-ask input")
    for field, value in zip(fields, ["27999998", "28000000"]):
        field.clear()
        field.send_keys(value)
    type_text(driver, Keys.ENTER)
    wait_for(lambda: editor_lines(driver) == ["x", "x", "x"], PATIENCE, "the extract in a tab of its own")
    assert not driver.find_element(By.ID, "huge-view").is_displayed()
    assert tabs(driver) == ["Sans titre*", "lignes.log", "[lignes.log (lignes 27999998 à 28000000)*]"]
    type_text(driver, "y")
    assert editor_lines(driver)[0] == "yx", "the extract is an ordinary document"


def test_files_in_the_view_are_tabs_of_their_own_and_come_back_after_a_restart(start_notepad, files):
    journal, other, gone = files / "journal.log", files / "autre.log", files / "parti.log"
    journal.write_text("\n".join(numbered("journal", 5000)) + "\n")
    other.write_text("\n".join(numbered("autre", 300)) + "\n")
    gone.write_text("\n".join(numbered("parti", 10)) + "\n")
    first = start_notepad()
    driver = first.driver
    for path in (journal, other, gone):
        open_in_view(first, path)
    wait_for_tabs(driver, ["journal.log", "autre.log", "[parti.log]"])
    assert all("lecture seule" in tab.text for tab in driver.find_elements(By.CSS_SELECTOR, ".tab"))
    assert (status_text(driver, "position"), status_text(driver, "encoding")) == ("Ligne 1 sur 10", "UTF-8")
    assert status_text(driver, "read-only") == "Lecture seule"
    assert status_text(driver, "eol") is None and status_text(driver, "language") is None

    # Each tab shows its own file and stands where it was left.
    shortcut(driver, Keys.CONTROL, Keys.PAGE_UP)
    wait_for(lambda: title(driver) == "autre.log – Tessavin Notepad", PATIENCE, "autre.log in front")
    wait_for(lambda: shown_lines(driver).get(1) == "autre ligne 1", PATIENCE, "autre.log's lines")
    assert status_text(driver, "position") == "Ligne 1 sur 300"
    # Ctrl+W closes the tab in front, and the program lets go of its file.
    assert held_by_program(first, other)
    shortcut(driver, Keys.CONTROL, "w")
    wait_for_tabs(driver, ["journal.log", "[parti.log]"])
    wait_for(lambda: not held_by_program(first, other), PATIENCE, "autre.log let go")
    wait_for(lambda: shown_lines(driver).get(1) == "parti ligne 1", PATIENCE, "parti.log's lines again")

    shortcut(driver, Keys.CONTROL, Keys.TAB)
    wait_for(lambda: title(driver) == "journal.log – Tessavin Notepad", PATIENCE, "journal.log in front")
    shortcut(driver, Keys.CONTROL, "g")
    type_text(driver, "4000" + Keys.ENTER)
    wait_for(lambda: status_text(driver, "position") == "Ligne 4\u202f000 sur 5\u202f000", PATIENCE, "line 4 000")
    assert shown_lines(driver).get(4000) == "journal ligne 4000"
    type_text(driver, Keys.DOWN)
    wait_for(lambda: status_text(driver, "position") == "Ligne 4\u202f001 sur 5\u202f000", PATIENCE, "line 4 001")
    top = min(shown_lines(driver))
    quit_with_keys(first)

    gone.unlink()
    second = start_notepad()
    driver = second.driver
    restored(driver)
    wait_for_tabs(driver, ["[journal.log]", "parti.log"])
    wait_for(lambda: shown_lines(driver).get(4001) == "journal ligne 4001", PATIENCE, "journal.log where it was")
    assert min(shown_lines(driver)) == top
    assert status_text(driver, "position") == "Ligne 4\u202f001 sur 5\u202f000"
    # A file gone meanwhile keeps its tab, which says so, as any other.
    wait_for_notice(driver, "«\u00a0parti.log\u00a0» n’existe plus sur le disque.")
    assert driver.find_elements(By.CSS_SELECTOR, ".tab.gone")


def wait_for_clipboard(expected: bytes, what: str) -> None:
    wait_for(
        lambda: read_selection("clipboard") == expected,
        PATIENCE,
        f"{what} on the clipboard, not {(read_selection('clipboard') or b'')[-60:]!r}",
    )


def test_lines_selected_with_the_keyboard_are_copied_whole_however_many_and_long(start_notepad, files):
    # Past the 64 KiB a line shows of itself, and more lines than the screen holds.
    lines = numbered("ligne", 200)
    lines[2] = "début " + "é" * 40_000 + " fin"
    path = files / "long.log"
    path.write_text("\n".join(lines) + "\n")
    notepad = start_notepad()
    driver = notepad.driver
    open_in_view(notepad, path)

    # The cut is marked on screen, beside what the line shows.
    mark = driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-line[data-line='3'] .huge-cut")
    body = driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-lines")
    assert mark.is_displayed() and "coupée" in mark.text
    assert mark.rect["x"] + mark.rect["width"] <= body.rect["x"] + body.rect["width"] + 1

    # Text selected with the mouse across a line shown cut takes that line whole.
    second, fourth = (
        driver.find_element(By.CSS_SELECTOR, f"#huge-view .huge-line[data-line='{number}'] .huge-text")
        for number in (2, 4)
    )
    ActionChains(driver).move_to_element_with_offset(
        second, 1 - second.rect["width"] / 2, 0
    ).click_and_hold().move_to_element_with_offset(fourth, 1 - fourth.rect["width"] / 2, 0).release().perform()
    shortcut(driver, Keys.CONTROL, "c")
    wait_for_clipboard(("\n".join(lines[1:3]) + "\n").encode(), "the lines the mouse went over, the long one whole")

    body.click()
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    for keys in [(Keys.SHIFT, Keys.PAGE_DOWN), (Keys.SHIFT, Keys.PAGE_DOWN), (Keys.SHIFT, Keys.DOWN)]:
        shortcut(driver, *keys)
    selected = wait_for(lambda: status_text(driver, "count"), PATIENCE, "the selection in the status bar")
    many = int(selected.split(" ")[0])
    assert selected == f"{many} lignes sélectionnées" and many > len(shown_lines(driver))
    shortcut(driver, Keys.CONTROL, "c")
    wait_for_clipboard("\n".join(lines[:many]).encode(), f"the {many} first lines, the long one whole")

    # Ctrl+A takes every line, also those never shown; Maj+↑ from the end, the last ones.
    shortcut(driver, Keys.CONTROL, "a")
    shortcut(driver, Keys.CONTROL, "c")
    wait_for_clipboard("\n".join(lines).encode(), "every line")
    shortcut(driver, Keys.CONTROL, Keys.END)
    shortcut(driver, Keys.SHIFT, Keys.UP)
    shortcut(driver, Keys.CONTROL, "c")
    wait_for_clipboard("\n".join(lines[-2:]).encode(), "the two last lines")
    assert notices(driver) == [], "no notice for a selection within the bound"


def test_a_selection_past_64_mib_copies_that_much_and_says_so(start_notepad, files):
    line = b"x" * 99 + b"\n"
    path = files / "gros.log"
    path.write_bytes(line * 700_000)
    notepad = start_notepad()
    driver = notepad.driver
    open_in_view(notepad, path)
    driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-lines").click()
    shortcut(driver, Keys.CONTROL, "a")
    shortcut(driver, Keys.CONTROL, "c")
    told = wait_for_notice(driver, "La sélection dépasse 64")
    assert told == (
        "La sélection dépasse 64\u00a0Mio\u00a0: seuls ses 64 premiers Mio sont copiés "
        "(671\u202f089 lignes sur 700\u202f000)."
    )
    copied = wait_for(lambda: read_selection("clipboard"), PATIENCE, "the clipboard")
    assert len(copied) == 64 * 1024 * 1024
    assert copied.startswith(line) and copied.endswith(b"\n" + b"x" * 64)
