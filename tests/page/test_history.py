"""The history of saved files in the editor: « Versions précédentes… » after a restart lists
the texts three saves replaced, each with its diff, and « Restaurer » brings one back as one undoable edit;
« Qu’ai-je modifié ? » shows the unsaved edits against the file on disk."""

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import (
    choose_in_dialog,
    click_editor,
    menu_command,
    quit_with_keys,
    shortcut,
    title,
    type_text,
    wait_for_lines,
)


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
    wait_for(
        lambda: [option.split(" — ")[2:] for option in version_options(driver)] == [["+1 ligne, −1"]] * 3,
        PATIENCE,
        "each row's summary",
    )
    shown = wait_for(
        lambda: (shown := diff_shown(driver))["deleted"] == ["deux"] and shown, PATIENCE, "the newest version's diff"
    )
    assert shown["inserted"] == ["trois"] and not shown["sideBySide"], shown
    assert shown["caption"].endswith(" → texte actuel\u00a0: +1 ligne, −1"), shown
    # Keyboard only: the list has the focus, the newest first; Tab goes to the diff and back.
    type_text(driver, Keys.DOWN)
    wait_for(lambda: diff_shown(driver)["deleted"] == ["un"], PATIENCE, "the chosen version's diff")
    type_text(driver, Keys.TAB)
    assert diff_shown(driver)["focus"] == "diff", diff_shown(driver)
    type_text(driver, Keys.TAB)
    type_text(driver, Keys.SPACE)
    shown = wait_for(lambda: (shown := diff_shown(driver))["sideBySide"] and shown, PATIENCE, "the diff side by side")
    assert shown["deleted"] == [] and shown["caption"].endswith("\u00a0: +1 ligne, −1"), shown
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
    assert usage_line(driver).endswith(" sur 300 Mo"), usage_line(driver)
    type_text(driver, Keys.ESCAPE)
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, ".version-dialog"), PATIENCE, "the list to close")
    assert driver.execute_script("return document.activeElement.classList.contains('cm-content')")

    # « Taille de l’historique… »: the budget in force chosen first, one up is 100 Mo.
    menu_command(driver, "Fichier", "historyBudget")
    wait_for(
        lambda: driver.execute_script(
            "return document.querySelector('.history-budget-dialog[open] select')?.selectedOptions[0]?.textContent"
        )
        == "300 Mo",
        PATIENCE,
        "the budget dialog",
    )
    type_text(driver, Keys.UP + Keys.ENTER)
    wait_for(
        lambda: any(
            line.startswith("Historique\u00a0: ") and line.endswith(" sur 100 Mo")
            for line in driver.execute_script(
                "return [...document.querySelectorAll('.notice .notice-text')].map((text) => text.textContent)"
            )
        ),
        PATIENCE,
        "the new budget told",
    )
    menu_command(driver, "Fichier", "versions")
    wait_for(lambda: usage_line(driver).endswith(" sur 100 Mo"), PATIENCE, "the new budget in the list")
    assert len(version_options(driver)) == 3, "three small texts are well within it"
    type_text(driver, Keys.ESCAPE)


def usage_line(driver) -> str:
    return driver.execute_script(
        "return document.querySelector('.version-dialog[open] .version-usage')?.textContent ?? ''"
    )


def edits_shown(driver) -> dict | None:
    """The open diff of « Qu’ai-je modifié ? »: its title, the disk's lines taken out and the lines typed; None when closed."""
    return driver.execute_script(
        "const dialog = document.querySelector('.diff-dialog[open]');"
        "if (!dialog) return null;"
        "const texts = (selector) => [...dialog.querySelectorAll(selector)].map((node) => node.textContent);"
        "return {title: dialog.querySelector('.dialog-title').textContent, deleted: texts('.cm-deletedLine'),"
        " inserted: texts('.cm-changedLine'), caption: dialog.querySelector('.diff-dialog-caption').textContent,"
        " focused: dialog.contains(document.activeElement)}"
    )


# The notice bar's button named arguments[0], or null.
NOTICE_ACTION = (
    "const button = [...document.querySelectorAll('.notice .notice-action')]"
    ".find((action) => action.textContent === arguments[0]) ?? null;"
)


def close_diff_with_escape(driver) -> None:
    type_text(driver, Keys.ESCAPE)
    wait_for(lambda: edits_shown(driver) is None, PATIENCE, "the diff to close")


def test_what_i_changed_is_shown_from_the_menu_the_close_question_and_the_disk_bar(start_notepad, files):
    path = files / "courses.txt"
    path.write_text("pain\nlait\nœufs\n", encoding="utf-8")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["pain", "lait", "œufs", ""])
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    type_text(driver, Keys.DOWN + Keys.END + " demi-écrémé")
    wait_for(lambda: title(driver).startswith("*courses.txt"), PATIENCE, "the modified marker")

    menu_command(driver, "Édition", "whatChanged")
    shown = wait_for(lambda: edits_shown(driver), PATIENCE, "the diff of the edits")
    assert shown["title"] == "Qu’ai-je modifié dans «\u00a0courses.txt\u00a0»\u202f?"
    assert (shown["deleted"], shown["inserted"]) == (["lait"], ["lait demi-écrémé"]), shown
    assert shown["caption"] == "Fichier sur le disque → Votre texte\u00a0: +1 ligne, −1" and shown["focused"], shown
    close_diff_with_escape(driver)
    assert driver.execute_script("return document.activeElement.classList.contains('cm-content')")

    # From the close question, the diff, then the question again.
    shortcut(driver, Keys.CONTROL, "w")
    choose_in_dialog(driver, "show")
    assert wait_for(lambda: edits_shown(driver), PATIENCE, "the diff from the close question")["inserted"] == [
        "lait demi-écrémé"
    ]
    driver.find_element(By.CSS_SELECTOR, ".diff-dialog[open] [data-choice='close']").click()
    choose_in_dialog(driver, "cancel")
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, "dialog[open]"), PATIENCE, "the question to close")
    wait_for_lines(driver, ["pain", "lait demi-écrémé", "œufs", ""])

    # Another program changes the file: my version against the disk's, and the choice is still there.
    path.write_text("pain\nlait\nœufs\nbeurre\n", encoding="utf-8")
    # The bar may be drawn again while it is looked at: found and clicked in one script.
    wait_for(
        lambda: driver.execute_script(
            NOTICE_ACTION + "if (button) button.click(); return button !== null;", "Comparer"
        ),
        PATIENCE,
        "the disk bar's Comparer",
    )
    shown = wait_for(lambda: edits_shown(driver), PATIENCE, "my version against the disk's")
    assert (shown["deleted"], shown["inserted"]) == (["lait", "beurre"], ["lait demi-écrémé"]), shown
    assert shown["caption"].startswith("Version du disque → Votre version\u00a0: "), shown
    close_diff_with_escape(driver)
    wait_for(
        lambda: driver.execute_script(NOTICE_ACTION + "return button !== null;", "Recharger"),
        PATIENCE,
        "the disk bar again",
    )
