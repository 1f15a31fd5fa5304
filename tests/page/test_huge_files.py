"""A log far past the editor's limit opens read-only in a view of its own: its first screen, its
end and a search near its end, through the real program; and a file of too many lines opened
with the file dialog, a part of it extracted into an ordinary tab."""

import shutil

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import click_editor, editor_lines, open_with_dialog, shortcut, type_text
from test_clipboard import read_selection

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


def test_a_log_past_the_limit_opens_read_only_to_its_end_and_finds_a_line_near_it(start_notepad, big_log):
    path, lines = big_log
    notepad = start_notepad(str(path))
    driver = notepad.driver

    wait_for(lambda: shown_lines(driver).get(1) == FIRST, PATIENCE, "the first line on screen")
    note = driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-note").text
    assert note.startswith("Lecture seule") and "Extraire les lignes" in note
    assert len(driver.find_elements(By.CSS_SELECTOR, ".tab")) == 1, "no tab for the huge file"

    # The end is where the index ends: once it is whole, Ctrl+End shows the file's last line.
    wait_for(lambda: view_data(driver, "indexed") == "true", 120, "the whole file indexed")
    assert view_data(driver, "lines") == str(lines)
    driver.find_element(By.CSS_SELECTOR, "#huge-view .huge-lines").click()
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: shown_lines(driver).get(lines) == LAST, PATIENCE, "the last line on screen")
    assert shown_lines(driver).get(lines - 1) == NEAR_END

    # What is copied is the lines' text as the file has it, without the line numbers.
    shortcut(driver, Keys.CONTROL, "a")
    shortcut(driver, Keys.CONTROL, "c")
    wait_for(
        lambda: (read_selection("clipboard") or b"").endswith(f"{NEAR_END}\n{LAST}".encode()),
        PATIENCE,
        "the screen's lines on the clipboard",
    )
    assert read_selection("clipboard").decode().startswith(BLOCK_LINE)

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
    assert len(driver.find_elements(By.CSS_SELECTOR, ".tab")) == 2, "the draft's tab kept, the extract's added"
    type_text(driver, "y")
    assert editor_lines(driver)[0] == "yx", "the extract is an ordinary document"
