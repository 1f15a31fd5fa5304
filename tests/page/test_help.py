"""Aide › « Raccourcis clavier » in the real program, from the keyboard alone."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import click_editor, shortcut, type_text, wait_for_lines


def test_the_shortcut_list_opens_from_the_help_menu_and_escape_gives_the_text_back(start_notepad, files):
    driver = start_notepad().driver
    click_editor(driver)
    type_text(driver, "abc")
    shortcut(driver, Keys.ALT, "i")
    # R, the item's underlined letter, runs it.
    type_text(driver, "r")
    dialog = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, "dialog.shortcuts-dialog[open]"), PATIENCE, "the list"
    )[0]
    rows = {
        row.get_attribute("data-command"): [cell.text for cell in row.find_elements(By.TAG_NAME, "td")]
        for row in dialog.find_elements(By.CSS_SELECTOR, "tr")
    }
    assert rows["saveAs"] == ["Enregistrer sous…", "Ctrl+Maj+S"]
    assert rows["selectAll"] == ["Tout sélectionner", "Ctrl+A"]
    assert rows["zoomIn"] == ["Zoom avant", "Ctrl++ ou Ctrl+= ou Ctrl++ (pavé numérique)"]
    assert driver.execute_script("return document.activeElement.dataset.choice") == "close"
    type_text(driver, Keys.ESCAPE)
    wait_for(
        lambda: not driver.find_elements(By.CSS_SELECTOR, "dialog.shortcuts-dialog"), PATIENCE, "the list to close"
    )
    type_text(driver, "d")
    wait_for_lines(driver, ["abcd"])
