"""The history of saved files in the editor: « Versions précédentes… » after a restart lists
the texts three saves replaced, and « Restaurer » brings one back as one undoable edit."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import click_editor, menu_command, quit_with_keys, shortcut, title, type_text, wait_for_lines


def version_options(driver) -> list[str]:
    return driver.execute_script(
        "return [...document.querySelectorAll('.version-dialog[open] option')]" ".map((option) => option.textContent)"
    )


def test_three_saves_are_offered_back_after_a_restart(start_notepad, files):
    path = files / "liste.txt"
    path.write_text("zéro", encoding="utf-8")
    session = start_notepad(str(path))
    driver = session.driver
    wait_for_lines(driver, ["zéro"])
    click_editor(driver)
    for text in ("un", "deux", "trois"):
        shortcut(driver, Keys.CONTROL, "a")
        type_text(driver, text)
        shortcut(driver, Keys.CONTROL, "s")
        wait_for(lambda: path.read_text(encoding="utf-8") == text, PATIENCE, f"{text!r} on disk")
        wait_for(lambda: title(driver) == "liste.txt – Tessavin Notepad", PATIENCE, "the saved title")
    quit_with_keys(session)

    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["trois"])
    menu_command(driver, "Fichier", "versions")
    options = wait_for(lambda: version_options(driver) or None, PATIENCE, "the list of versions")
    assert [option.split(" — ")[1] for option in options] == ["4 octets", "2 octets", "5 octets"]
    assert all(option.startswith("aujourd’hui ") for option in options), options
    # Keyboard only: the list has the focus, the newest first; Enter restores the one chosen.
    type_text(driver, Keys.DOWN)
    type_text(driver, Keys.ENTER)
    wait_for_lines(driver, ["un"])
    assert not driver.find_elements(By.CSS_SELECTOR, ".version-dialog")
    assert path.read_text(encoding="utf-8") == "trois", "a restore is not a save"
    shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["trois"])
