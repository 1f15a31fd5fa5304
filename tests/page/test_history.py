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


def diff_shown(driver) -> dict:
    """What the versions dialog's diff shows: the older lines taken out, the lines of the current text, its caption."""
    return driver.execute_script(
        "const pane = document.querySelector('.version-dialog[open] .version-diff');"
        "const texts = (selector) => [...pane.querySelectorAll(selector)].map((node) => node.textContent);"
        "return {deleted: texts('.cm-deletedChunk .cm-deletedLine'), inserted: texts('.cm-changedLine'),"
        " caption: pane.querySelector('.version-diff-caption').textContent,"
        " sideBySide: pane.querySelector('.cm-mergeView') !== null,"
        " focus: document.activeElement.tagName === 'SELECT' ? 'list'"
        " : document.activeElement.closest('.version-diff') ? 'diff' : document.activeElement.tagName}"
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
    # The rows on screen are summed up against the current text, and the newest one's diff is shown.
    wait_for(lambda: [option.split(" — ")[2:] for option in version_options(driver)] == [["+1 ligne, −1"]] * 3,
             PATIENCE, "each row's summary")
    shown = wait_for(lambda: (shown := diff_shown(driver))["deleted"] == ["deux"] and shown, PATIENCE, "the newest version's diff")
    assert shown["inserted"] == ["trois"] and not shown["sideBySide"], shown
    assert shown["caption"].endswith(" → texte actuel : +1 ligne, −1"), shown
    # Keyboard only: the list has the focus, the newest first; Tab goes to the diff and back.
    type_text(driver, Keys.DOWN)
    wait_for(lambda: diff_shown(driver)["deleted"] == ["un"], PATIENCE, "the chosen version's diff")
    type_text(driver, Keys.TAB)
    assert diff_shown(driver)["focus"] == "diff", diff_shown(driver)
    type_text(driver, Keys.TAB)
    type_text(driver, Keys.SPACE)
    shown = wait_for(lambda: (shown := diff_shown(driver))["sideBySide"] and shown, PATIENCE, "the diff side by side")
    assert shown["deleted"] == [] and shown["caption"].endswith(" : +1 ligne, −1"), shown
    for _ in range(3):
        shortcut(driver, Keys.SHIFT, Keys.TAB)
    assert diff_shown(driver)["focus"] == "list", diff_shown(driver)
    # Enter restores the one chosen.
    type_text(driver, Keys.ENTER)
    wait_for_lines(driver, ["un"])
    assert not driver.find_elements(By.CSS_SELECTOR, ".version-dialog")
    assert path.read_text(encoding="utf-8") == "trois", "a restore is not a save"
    shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["trois"])
    # Escape closes the list and gives the text the focus back.
    menu_command(driver, "Fichier", "versions")
    wait_for(lambda: version_options(driver) or None, PATIENCE, "the list of versions")
    type_text(driver, Keys.ESCAPE)
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, ".version-dialog"), PATIENCE, "the list to close")
    assert driver.execute_script("return document.activeElement.classList.contains('cm-content')")
