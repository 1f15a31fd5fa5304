"""Files in other encodings than UTF-8 in the real program: read, shown, and written back in their
own encoding, checked byte for byte on disk."""

import os

import pytest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

from notepad_harness import PATIENCE, wait_for
from page_actions import (
    choose_in_dialog,
    click_editor,
    editor_lines,
    go_to_end_of_line,
    menu_command,
    notices,
    shortcut,
    status,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
)

# The eight-byte signature and the start of the header chunk of a PNG image.
PNG = b"\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06\x00\x00\x00\x1f\x15\xc4\x89"


def save_and_wait(driver, name: str) -> None:
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == f"{name} – Tessavin Notepad", 15, "the saved title")


def test_windows_1252_file_is_shown_and_saved_in_its_encoding(start_notepad, files):
    path = files / "ancien.txt"
    path.write_bytes(b"caf\xe9 cr\xe8me\r\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["café crème", ""])
    wait_for(lambda: status(driver, "encoding") == "Europe de l’Ouest (Windows-1252)", 5, "the encoding's label")
    assert status(driver, "eol") == "CRLF"
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, "é")
    wait_for(lambda: title(driver).startswith("*ancien.txt"), 5, "the modified marker")
    save_and_wait(driver, "ancien.txt")
    assert path.read_bytes() == b"caf\xe9 cr\xe8me\xe9\r\n"
    assert status(driver, "encoding") == "Europe de l’Ouest (Windows-1252)"


def test_utf16_file_saved_unchanged_is_the_same_file(start_notepad, files):
    original = b"\xff\xfe" + "Première ligne\r\nœ ∑ 😀\r\nfin".encode("utf-16-le")
    path = files / "large.txt"
    path.write_bytes(original)
    # An old time, so that the save's own is seen.
    os.utime(path, ns=(1_000_000_000, 1_000_000_000))
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["Première ligne", "œ ∑ 😀", "fin"])
    wait_for(lambda: status(driver, "encoding") == "UTF-16 LE avec BOM", 5, "the encoding's label")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: path.stat().st_mtime_ns != 1_000_000_000, PATIENCE, "the save")
    assert path.read_bytes() == original
    assert title(driver) == "large.txt – Tessavin Notepad"


# Files of other scripts, each in the legacy encoding uchardet names for it: read as their own
# text, named in French in the status bar, and an edit saved in the same encoding.
LEGACY_FILES = [
    (
        "russe.txt",
        "WINDOWS-1251",
        "Cyrillique (Windows-1251)",
        [
            "Съешь же ещё этих мягких французских булок, да выпей чаю.",
            "Широкая электрификация южных губерний даст мощный толчок подъёму сельского хозяйства.",
            "",
        ],
        " Ура",
    ),
    (
        "japonais.txt",
        "SHIFT_JIS",
        "Japonais (Shift_JIS)",
        ["日本語のテキストです。これはテストです、よろしくお願いします。", "いろはにほへと　ちりぬるを　わかよたれそ　つねならむ。", ""],
        "です",
    ),
]


@pytest.mark.parametrize("name, encoding, status_name, lines, typed", LEGACY_FILES, ids=["russian", "japanese"])
def test_a_file_of_another_script_is_read_and_saved_in_its_own_encoding(
    start_notepad, files, name, encoding, status_name, lines, typed
):
    codec = encoding.replace("WINDOWS-", "cp")
    path = files / name
    path.write_bytes("\r\n".join(lines).encode(codec))
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, lines)
    wait_for(lambda: status(driver, "encoding") == status_name, 5, f"{encoding} named in French")
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, typed)
    wait_for(lambda: title(driver).startswith(f"*{name}"), 5, "the modified marker")
    save_and_wait(driver, name)
    edited = [lines[0] + typed] + lines[1:]
    assert path.read_bytes() == "\r\n".join(edited).encode(codec)
    assert status(driver, "encoding") == status_name


def pick_encoding(driver, encoding: str) -> None:
    dialog = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, ".encoding-dialog[open]"), PATIENCE, "the list of encodings"
    )[0]
    Select(dialog.find_element(By.TAG_NAME, "select")).select_by_value(encoding)
    dialog.find_element(By.CSS_SELECTOR, "[data-choice='choose']").click()


def reopen_in(driver, encoding: str) -> None:
    """Reads the file again in `encoding`, from the status bar's encoding."""
    driver.find_element(By.ID, "status-encoding").click()
    choose_in_dialog(driver, "reopen")
    pick_encoding(driver, encoding)


def test_text_the_encoding_cannot_hold_is_saved_in_utf8_when_the_user_agrees(start_notepad, files):
    path = files / "latin.txt"
    path.write_bytes(b"un\ndeux\ntrois\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["un", "deux", "trois", ""])
    reopen_in(driver, "ISO-8859-1")
    wait_for(lambda: status(driver, "encoding") == "Europe de l’Ouest (ISO-8859-1)", PATIENCE, "the file read again")
    assert title(driver) == "latin.txt – Tessavin Notepad"

    click_editor(driver)
    go_to_end_of_line(driver, 3)
    type_text(driver, "œ")
    wait_for(lambda: title(driver).startswith("*latin.txt"), 5, "the modified marker")
    shortcut(driver, Keys.CONTROL, "s")
    question = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open] .dialog-message"), PATIENCE, "the question"
    )[0]
    assert question.get_attribute("textContent").startswith(
        "Le caractère «\u00a0œ\u00a0» (ligne 3) n’existe pas en ISO-8859-1."
    )
    assert path.read_bytes() == b"un\ndeux\ntrois\n"
    choose_in_dialog(driver, "utf8")
    wait_for(lambda: title(driver) == "latin.txt – Tessavin Notepad", 15, "the saved title")
    assert path.read_bytes() == "un\ndeux\ntroisœ\n".encode()
    assert status(driver, "encoding") == "UTF-8"


def test_saving_with_another_encoding_converts_the_file(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes("déjà vu\n".encode())
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["déjà vu", ""])
    menu_command(driver, "Fichier", "saveWithEncoding")
    pick_encoding(driver, "WINDOWS-1252")
    wait_for(lambda: title(driver).startswith("*note.txt"), 5, "the modified marker")
    assert status(driver, "encoding") == "Europe de l’Ouest (Windows-1252)"
    assert path.read_bytes() == "déjà vu\n".encode()
    save_and_wait(driver, "note.txt")
    assert path.read_bytes() == b"d\xe9j\xe0 vu\n"


def test_an_encoding_found_on_little_evidence_is_told_with_the_way_to_another(start_notepad, files):
    path = files / "court.txt"
    # One byte beyond ASCII, which uchardet takes for Mac Central European: read as Western text.
    path.write_bytes(b"No\xebl\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["Noël", ""])
    notice = wait_for_notice(driver, "Encodage choisi\u00a0: ")
    assert notice.startswith("Encodage choisi\u00a0: Europe de l’Ouest (Windows-1252).")
    driver.find_element(By.XPATH, "//button[@class='notice-action'][text()='Choisir un autre encodage…']").click()
    dialog = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, ".encoding-dialog[open]"), PATIENCE, "the list of encodings"
    )[0]
    # The filter leaves the one encoding it names, selected.
    dialog.find_element(By.CSS_SELECTOR, "input[type='search']").send_keys("dos 852")
    wait_for(
        lambda: [option.get_attribute("value") for option in dialog.find_elements(By.TAG_NAME, "option")] == ["IBM852"],
        5,
        "the filtered list",
    )
    dialog.find_element(By.CSS_SELECTOR, "[data-choice='choose']").click()
    wait_for(lambda: status(driver, "encoding") == "Europe centrale (DOS 852)", PATIENCE, "the file read again")
    wait_for_lines(driver, ["NoŰl", ""])
    assert path.read_bytes() == b"No\xebl\n"


def test_reopening_in_an_encoding_that_does_not_fit_keeps_the_document(start_notepad, files):
    path = files / "court.txt"
    path.write_bytes(b"abc")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["abc"])
    reopen_in(driver, "UTF-16LE")
    notice = wait_for_notice(driver, "Impossible d’ouvrir court.txt\u00a0: ")
    assert notice == "Impossible d’ouvrir court.txt\u00a0: son contenu n’est pas du texte valide en UTF-16 LE."
    detail = driver.find_element(By.CSS_SELECTOR, ".notice .notice-detail").text
    assert detail == (
        f"Lecture impossible de {path} : "
        "le fichier se termine au milieu d’un caractère UTF-16 LE à la position 2 (ligne 1)"
    )
    assert editor_lines(driver) == ["abc"]
    assert title(driver) == "court.txt – Tessavin Notepad"
    assert status(driver, "encoding") == "UTF-8"


def test_binary_launch_file_is_refused_in_french_and_left_alone(start_notepad, files):
    path = files / "image.png"
    path.write_bytes(PNG)
    driver = start_notepad(str(path)).driver
    notice = wait_for_notice(driver, "Impossible d’ouvrir image.png")
    assert notice == "Impossible d’ouvrir image.png\u00a0: ce n’est pas un fichier texte."
    detail = driver.find_element(By.CSS_SELECTOR, ".notice .notice-detail").text
    assert detail.startswith(f"Lecture impossible de {path} : le fichier ne semble pas être du texte (type image/png)")
    assert editor_lines(driver) == [""]
    assert title(driver) == "Sans titre – Tessavin Notepad"
    assert len(notices(driver)) == 1
    assert path.read_bytes() == PNG
