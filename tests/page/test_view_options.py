"""Printing, the text's font and spell checking, chosen as a person does: the keyboard, the
menus and the dialogs of the real program."""

import re

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.select import Select

from notepad_harness import PATIENCE, pdf_text, print_to_the_file_printer, wait_for
from page_actions import click_editor, editor_lines, menu_command, shortcut


def test_ctrl_p_prints_every_line_of_the_document(start_notepad, files, home):
    (files / "lignes.txt").write_text("".join(f"ligne {number:03d}\n" for number in range(1, 301)))
    session = start_notepad("lignes.txt")
    driver = session.driver
    wait_for(lambda: editor_lines(driver)[:1] == ["ligne 001"], PATIENCE, "the launch file")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "p")
    print_to_the_file_printer(session.program_pid)

    # The editor shows a few dozen lines; the PDF has them all, under the file's name.
    printed = wait_for(lambda: (home / "lignes.pdf").exists() and pdf_text(home / "lignes.pdf"), PATIENCE, "the PDF")
    assert re.findall(r"ligne (\d{3})", printed) == [f"{number:03d}" for number in range(1, 301)]
    assert "lignes.txt" in printed


def content_style(driver, name):
    return driver.execute_script("return getComputedStyle(document.querySelector('.cm-content'))[arguments[0]]", name)


def spellcheck(driver):
    return driver.find_element(By.CSS_SELECTOR, ".cm-content").get_attribute("spellcheck")


def test_the_font_and_spell_checking_are_chosen_in_the_view_menu_and_kept(start_notepad, files):
    driver = start_notepad().driver
    menu_command(driver, "Affichage", "font")
    dialog = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, "dialog.font-dialog[open]"), PATIENCE, "the font dialog"
    )[0]
    families = Select(dialog.find_element(By.NAME, "family"))
    # The built-in list first, then the desktop's proportional font, then the monospace ones.
    assert families.first_selected_option.text == "Par défaut (chasse fixe)"
    # Every installed family, the proportional ones too, and the size written the French way.
    groups = [group.get_attribute("label") for group in dialog.find_elements(By.TAG_NAME, "optgroup")]
    assert groups == ["Chasse fixe", "Proportionnelles"]
    assert dialog.find_element(By.NAME, "size").get_attribute("value") == "10,5"
    chosen = families.options[-1].get_attribute("value")
    families.select_by_value(chosen)
    size = dialog.find_element(By.NAME, "size")
    size.clear()
    size.send_keys("2", Keys.ENTER)
    assert "de 6 à 48 points" in dialog.find_element(By.CSS_SELECTOR, ".dialog-error").text
    size.send_keys(Keys.CONTROL, "a")
    size.send_keys("15", Keys.ENTER)
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, "dialog.font-dialog"), PATIENCE, "the dialog to close")
    assert content_style(driver, "fontSize") == "20px"
    assert chosen in content_style(driver, "fontFamily")

    # Untitled text is prose: checked until the user turns checking off.
    assert spellcheck(driver) == "true"
    menu_command(driver, "Affichage", "spellCheck")
    assert spellcheck(driver) == "false"

    driver.refresh()
    wait_for(
        lambda: driver.execute_script("return document.body?.dataset.ready === 'true'"), PATIENCE, "the page again"
    )
    assert (content_style(driver, "fontSize"), spellcheck(driver)) == ("20px", "false")
    assert chosen in content_style(driver, "fontFamily")


def test_code_and_data_files_are_not_spell_checked(start_notepad, files):
    (files / "notes.md").write_text("# Titre\n")
    (files / "data.json").write_text("{}\n")
    driver = start_notepad("data.json").driver
    wait_for(lambda: editor_lines(driver)[:1] == ["{}"], PATIENCE, "the launch file")
    assert spellcheck(driver) == "false"
    driver = start_notepad("notes.md").driver
    wait_for(lambda: editor_lines(driver)[:1] == ["# Titre"], PATIENCE, "the launch file")
    assert spellcheck(driver) == "true"
