"""Where the keyboard goes in the real program after a notice is closed, and what Ctrl+A
selects when a button of the search panel has it."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import click_editor, menu_command, shortcut, status, type_text, wait_for_lines, wait_for_notice

IN_TEXT = """
const selection = document.getSelection();
return selection.rangeCount === 0 || document.querySelector('.cm-content').contains(selection.getRangeAt(0).commonAncestorContainer);
"""
HAS_KEYBOARD = (
    "return document.activeElement.className + (document.activeElement.name ? ':' + document.activeElement.name : '')"
)


def test_closing_a_notice_with_its_cross_gives_the_keyboard_back_to_the_text(start_notepad, files):
    driver = start_notepad().driver
    click_editor(driver)
    type_text(driver, "abc")
    for how in ("mouse", "keyboard"):
        # An untitled text has no earlier versions: the notice says so.
        menu_command(driver, "Fichier", "versions")
        wait_for_notice(driver, "Ce document n’a pas encore de fichier")
        close = driver.find_element(By.CSS_SELECTOR, ".notice .notice-close")
        if how == "mouse":
            close.click()
        else:
            driver.execute_script("arguments[0].focus()", close)
            type_text(driver, Keys.ENTER)
        wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, ".notice"), PATIENCE, "the notice to close")
        assert driver.execute_script(HAS_KEYBOARD) == "cm-content", how
        type_text(driver, "d")
    wait_for_lines(driver, ["abcdd"])


def test_ctrl_a_on_a_search_panel_button_selects_the_text(start_notepad, files):
    (files / "texte.txt").write_text("un deux\ntrois\n")
    driver = start_notepad("texte.txt").driver
    wait_for_lines(driver, ["un deux", "trois", ""])
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "f")
    wait_for(lambda: driver.execute_script(HAS_KEYBOARD).endswith(":search"), PATIENCE, "the search field")
    type_text(driver, Keys.TAB)
    assert driver.execute_script(HAS_KEYBOARD).endswith(":next")
    shortcut(driver, Keys.CONTROL, "a")
    wait_for(lambda: status(driver, "position").endswith("(14 sélectionnés)"), PATIENCE, "the whole text selected")
    # The page's own selection lies in the text, not around the panel and the gutter.
    assert driver.execute_script(IN_TEXT)
    assert driver.execute_script(HAS_KEYBOARD) == "cm-content"
