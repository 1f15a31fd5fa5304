"""A file the user may not write, in the real program: it opens read-only, keys typed change
nothing and are told once, and saving offers another name."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import (
    answer_file_dialog,
    click_editor,
    editor_lines,
    notices,
    open_windows,
    shortcut,
    status,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
)

READ_ONLY_NOTICE = "«\u00a0protégé.txt\u00a0» est en lecture seule"


def read_only_shown(driver) -> bool:
    return driver.find_element(By.ID, "status-read-only").is_displayed()


def tab_text(driver) -> str:
    return driver.find_element(By.CSS_SELECTOR, ".tab[aria-selected=true]").text


def test_a_file_nobody_may_write_opens_read_only_and_a_save_offers_another_name(start_notepad, files):
    path = files / "protégé.txt"
    path.write_text("texte d’origine\n")
    path.chmod(0o444)
    session = start_notepad(str(path))
    driver = session.driver
    wait_for_lines(driver, ["texte d’origine", ""])
    assert read_only_shown(driver) and status(driver, "read-only") == "Lecture seule"
    assert "lecture seule" in tab_text(driver)

    # Keys typed, a line break and a deletion change nothing; the notice comes once.
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.END)
    type_text(driver, "ajout")
    type_text(driver, Keys.ENTER)
    type_text(driver, Keys.BACKSPACE)
    wait_for_notice(driver, READ_ONLY_NOTICE)
    type_text(driver, "encore")
    assert [text for text in notices(driver) if text.startswith(READ_ONLY_NOTICE)] == [
        READ_ONLY_NOTICE + "\u00a0: son texte ne peut pas être modifié."
    ]
    assert editor_lines(driver) == ["texte d’origine", ""]
    assert not title(driver).startswith("*")

    # Ctrl+S asks; Enter takes « Enregistrer sous… », and the copy is the user's to edit.
    shortcut(driver, Keys.CONTROL, "s")
    question = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"), PATIENCE, "the question"
    )[0]
    assert "Fichier en lecture seule" in question.text
    before = open_windows(session)
    type_text(driver, Keys.ENTER)
    copy = files / "copie.txt"
    answer_file_dialog(session, before, copy)
    wait_for(lambda: title(driver) == "copie.txt – Tessavin Notepad", PATIENCE, "the copy's title")
    assert copy.read_text() == "texte d’origine\n"
    assert path.read_text() == "texte d’origine\n" and path.stat().st_mode & 0o777 == 0o444
    wait_for(lambda: not read_only_shown(driver), PATIENCE, "the copy to be editable")
    assert "lecture seule" not in tab_text(driver)
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    type_text(driver, "> ")
    wait_for_lines(driver, ["> texte d’origine", ""])


def test_lecture_seule_in_the_file_menu_makes_any_text_read_only_and_back(start_notepad, files):
    (files / "notes.txt").write_text("notes\n")
    driver = start_notepad("notes.txt").driver
    wait_for_lines(driver, ["notes", ""])
    assert not read_only_shown(driver)
    # From the keyboard: Alt+F, then its letter.
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    shortcut(driver, Keys.ALT, "f")
    assert (
        driver.find_element(By.CSS_SELECTOR, ".menu-item[data-command='readOnly']")
        .get_attribute("textContent")
        .startswith("Lecture seule")
    )
    type_text(driver, "l")
    type_text(driver, Keys.ENTER)
    wait_for(lambda: read_only_shown(driver), PATIENCE, "«\u00a0Lecture seule\u00a0»")
    type_text(driver, "x")
    wait_for_notice(driver, "«\u00a0notes.txt\u00a0» est en lecture seule")
    assert editor_lines(driver) == ["notes", ""]
    # The field in the status bar turns it off again, and the keys reach the text.
    driver.find_element(By.ID, "status-read-only").click()
    wait_for(lambda: not read_only_shown(driver), PATIENCE, "the text to be editable")
    type_text(driver, "x")
    wait_for_lines(driver, ["xnotes", ""])
