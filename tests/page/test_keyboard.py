"""The page from the keyboard alone, as a new user meets it: the menus (F10, Alt and a
letter, arrows, Enter, Escape), their width, search and replace, going to a line, and the
question before the notepad becomes the default program for text files."""

import configparser
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import PATIENCE, wait_for
from page_actions import click_editor, editor_lines, shortcut, status, wait_for_lines, wait_for_notice

# What has the keyboard: the command of a menu item, the name of a field, or a class.
FOCUSED = """
const element = document.activeElement;
return element.dataset.command ?? (element.name || element.className);
"""


def focused(driver) -> str:
    return driver.execute_script(FOCUSED)


def press(driver, *keys: str) -> None:
    """Presses keys one after the other."""
    ActionChains(driver).send_keys(*keys).perform()


def open_menu(driver) -> str | None:
    return driver.execute_script(
        "return document.querySelector('.menu-button[aria-expanded=true]')?.textContent ?? null"
    )


def start_with_text(start_notepad, files, text: str):
    (files / "texte.txt").write_text(text)
    driver = start_notepad("texte.txt").driver
    first = text.split("\n")[0]
    wait_for(lambda: editor_lines(driver)[:1] == [first], PATIENCE, "the launch file")
    click_editor(driver)
    return driver


# (how the menu opens, what is done in it, how it closes)
CLOSING = [
    ("F10", [Keys.F10], [], [Keys.ESCAPE]),
    ("F10 twice", [Keys.F10], [], [Keys.F10]),
    ("Alt+E, moving about", [(Keys.ALT, "e")], [Keys.DOWN, Keys.RIGHT, Keys.LEFT, Keys.LEFT], [Keys.ESCAPE]),
    ("Alt+A then Tab", [(Keys.ALT, "a")], [Keys.END], [Keys.TAB]),
]


def test_a_menu_closed_from_the_keyboard_gives_the_text_back_its_cursor(start_notepad, files):
    driver = start_with_text(start_notepad, files, "abcd")
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    press(driver, Keys.RIGHT)
    typed = "abcd"
    for label, opening, moves, closing in CLOSING:
        for key in opening:
            shortcut(driver, *key) if isinstance(key, tuple) else press(driver, key)
        assert open_menu(driver) is not None, label
        assert driver.execute_script("return document.activeElement.classList.contains('menu-item')"), label
        press(driver, *moves, *closing)
        assert open_menu(driver) is None, label
        assert focused(driver) == "cm-content", label
        # The next key goes to the text, where the cursor was.
        press(driver, "x")
        typed = typed[:1] + "x" + typed[1:]
        wait_for_lines(driver, [typed])

    # Opened with the mouse, a menu still answers the keyboard, and Escape leaves the text as it was.
    driver.find_element(By.CSS_SELECTOR, ".menu-button").click()
    press(driver, Keys.DOWN, Keys.ESCAPE)
    assert (open_menu(driver), focused(driver)) == (None, "cm-content")
    press(driver, "y")
    wait_for_lines(driver, ["axxxxybcd"])


def test_menus_open_with_alt_and_their_letter_and_are_walked_with_the_arrows(start_notepad, files):
    driver = start_with_text(start_notepad, files, "une ligne un peu longue pour la voir se replier")
    underline = "return getComputedStyle(document.querySelector('.menu-button .mnemonic')).textDecorationLine"
    assert driver.execute_script(underline) == "none"
    ActionChains(driver).key_down(Keys.ALT).perform()
    assert driver.execute_script(underline) == "underline"
    ActionChains(driver).key_up(Keys.ALT).perform()
    assert driver.execute_script(underline) == "none"

    steps = [
        # (keys, the open menu, the focused item)
        ([(Keys.ALT, "f")], "Fichier", "newTab"),
        ([Keys.DOWN, Keys.DOWN, Keys.DOWN], "Fichier", "saveAs"),
        # Nothing to undo or redo yet: those two are greyed out and the arrows pass them by.
        ([Keys.RIGHT], "Édition", "whatChanged"),
        ([Keys.UP], "Édition", "bom"),
        ([Keys.LEFT, Keys.LEFT], "Aide", "about"),
        ([(Keys.ALT, "e")], "Édition", "whatChanged"),
        ([(Keys.ALT, "i")], "Aide", "about"),
        ([(Keys.ALT, "a")], "Affichage", "wrap"),
        ([Keys.END], "Affichage", "previousTab"),
        ([Keys.HOME], "Affichage", "wrap"),
    ]
    for keys, menu, item in steps:
        for key in keys:
            shortcut(driver, *key) if isinstance(key, tuple) else press(driver, key)
        assert (open_menu(driver), focused(driver)) == (menu, item), keys
        # The underlined letters stay shown while the menus are used from the keyboard.
        assert driver.execute_script(underline) == "underline"
    # The focused item stands out from the others.
    item_colours = """
    const items = [...document.querySelectorAll('.menu-item')];
    return items.map((item) => getComputedStyle(item).backgroundColor);
    """
    colours = driver.execute_script(item_colours)
    assert colours[0] != colours[1]
    greyed = (
        "return [...document.querySelectorAll('.menu-item[aria-disabled=true]')].map((item) => item.dataset.command)"
    )
    shortcut(driver, Keys.ALT, "e")
    assert driver.execute_script(greyed) == ["undo", "redo"]

    # Each item has its underlined letter, which runs it: R for « Retour à la ligne automatique ».
    shortcut(driver, Keys.ALT, "a")
    letters = (
        "return [...document.querySelectorAll('.menu-popup .menu-item .mnemonic')].map((letter) => letter.textContent)"
    )
    assert driver.execute_script(letters)[0] == "R"
    press(driver, "r")
    assert open_menu(driver) is None
    wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, ".cm-lineWrapping"), PATIENCE, "word wrap")
    assert driver.execute_script(underline) == "none"
    shortcut(driver, Keys.CONTROL, Keys.END)
    press(driver, " !")
    wait_for_lines(driver, ["une ligne un peu longue pour la voir se replier !"])


# For each item of the open menu: whether its label is cut, whether it runs into its shortcut,
# and whether the menu overflows the window.
MEASURE = """
const popup = document.querySelector('.menu-popup');
const box = popup.getBoundingClientRect();
return {
  overflows: box.left < 0 || box.right > document.documentElement.clientWidth,
  items: [...popup.querySelectorAll('.menu-item')].map((item) => {
    const label = item.querySelector('.menu-label');
    const shortcut = item.querySelector('.menu-shortcut');
    return {
      label: label.textContent,
      cut: label.scrollWidth > label.clientWidth,
      overlaps: shortcut.textContent !== '' && label.getBoundingClientRect().right > shortcut.getBoundingClientRect().left,
    };
  }),
};
"""


def test_menus_are_wide_enough_for_their_labels_and_shortcuts(start_notepad):
    driver = start_notepad().driver
    click_editor(driver)
    # As the window opens, then as narrow as it can be.
    for size in (None, (640, 480)):
        if size:
            driver.set_window_size(*size)
            wait_for(lambda: driver.execute_script("return innerWidth") <= size[0], PATIENCE, "the narrow window")
        for letter in "feai":
            shortcut(driver, Keys.ALT, letter)
            measured = driver.execute_script(MEASURE)
            press(driver, Keys.ESCAPE)
            assert not measured["overflows"], (letter, size)
            assert [item for item in measured["items"] if item["cut"] or item["overlaps"]] == [], (letter, size)


def test_ctrl_h_starts_in_the_search_field_with_the_replace_field_shown(start_notepad, files):
    driver = start_with_text(start_notepad, files, "un deux un")
    shortcut(driver, Keys.CONTROL, "h")
    assert focused(driver) == "search"
    replace = driver.find_element(By.CSS_SELECTOR, ".cm-search input[name=replace]")
    assert replace.is_displayed()
    press(driver, "un")
    replace.click()
    press(driver, "1")
    # Again from the replace field: back to the search field, its text selected.
    shortcut(driver, Keys.CONTROL, "h")
    assert focused(driver) == "search"
    assert driver.execute_script(
        "const field = document.activeElement; return [field.selectionStart, field.selectionEnd]"
    ) == [0, 2]
    next(
        button
        for button in driver.find_elements(By.CSS_SELECTOR, ".cm-search button")
        if button.text == "Tout remplacer"
    ).click()
    wait_for_lines(driver, ["1 deux 1"])


# Whether each of the search panel's two fields has its caret in the blink's hidden half.
CARETS_HIDDEN = """
return [...document.querySelectorAll('.cm-search input[name=search], .cm-search input[name=replace]')]
  .map((field) => field.classList.contains('caret-hidden'));
"""


def caret_states(driver, seconds: float) -> set[tuple[bool, bool]]:
    """The (search, replace) hidden states seen over `seconds`."""
    seen = set()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        seen.add(tuple(driver.execute_script(CARETS_HIDDEN)))
        time.sleep(0.05)
    return seen


def test_the_focused_fields_caret_blinks_and_the_field_left_shows_none_hidden(start_notepad, files):
    driver = start_with_text(start_notepad, files, "un deux un")
    shortcut(driver, Keys.CONTROL, "h")
    press(driver, "un")
    assert caret_states(driver, 2.0) == {(False, False), (True, False)}
    # Left in its hidden half or not, the search field's caret is not kept hidden.
    for _ in range(10):
        press(driver, Keys.TAB)
        if focused(driver) == "replace":
            break
    assert caret_states(driver, 2.0) == {(False, False), (False, True)}
    click_editor(driver)
    assert caret_states(driver, 1.5) == {(False, False)}


def test_go_to_line_says_when_the_text_is_not_a_line_number(start_notepad, files):
    driver = start_with_text(start_notepad, files, "".join(f"ligne {number}\n" for number in range(1, 51)))
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    field = ".cm-goto-line input[name=line]"
    error = ".cm-goto-line .cm-goto-line-error"
    # (typed, the error shown or None, the cursor's position afterwards)
    cases = [
        (
            "abc",
            "«\u00a0abc\u00a0» n’est pas un numéro de ligne\u00a0: tapez un nombre de 1 à 51.",
            "Ligne 1, colonne 1",
        ),
        ("", "Tapez un numéro de ligne, de 1 à 51.", "Ligne 1, colonne 1"),
        ("0", "«\u00a00\u00a0» n’est pas un numéro de ligne\u00a0: tapez un nombre de 1 à 51.", "Ligne 1, colonne 1"),
        ("7:3", None, "Ligne 7, colonne 3"),
        ("999", None, "Ligne 51, colonne 1"),
        ("12:99", None, "Ligne 12, colonne 9"),
    ]
    for typed, message, position in cases:
        shortcut(driver, Keys.CONTROL, "g")
        assert focused(driver) == "line", typed
        # The field starts with the current line, selected: typing replaces it.
        press(driver, Keys.BACKSPACE, typed, Keys.ENTER)
        if message:
            assert driver.find_element(By.CSS_SELECTOR, error).get_attribute("textContent") == message
            # The panel stays, with what was typed, for the user to correct it.
            assert driver.find_element(By.CSS_SELECTOR, field).get_attribute("value") == typed
            assert focused(driver) == "line"
            press(driver, Keys.ESCAPE)
            assert not driver.find_elements(By.CSS_SELECTOR, ".cm-goto-line")
        else:
            wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, ".cm-goto-line"), PATIENCE, typed)
        assert status(driver, "position") == position, typed
        assert focused(driver) == "cm-content", typed


def default_types(home) -> set[str]:
    """The types mimeapps.list gives to the notepad."""
    defaults = configparser.ConfigParser(delimiters=("=",), interpolation=None)
    defaults.optionxform = str
    defaults.read(home / ".config/mimeapps.list")
    return {mime for mime, app in defaults["Default Applications"].items() if app == "tessavin-notepad.desktop"}


def test_associating_asks_first_lists_what_changes_and_says_how_to_undo_it(start_notepad, home, files):
    driver = start_with_text(start_notepad, files, "texte")
    shortcut(driver, Keys.CONTROL, Keys.END)
    desktop_entry = home / ".local/share/applications/tessavin-notepad.desktop"
    question = "#choice-dialog[open]"

    # Associer, run by its underlined letter in Fichier; Escape answers no, and nothing is written.
    shortcut(driver, Keys.ALT, "f")
    press(driver, "a")
    wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, question), PATIENCE, "the question")
    assert focused(driver) == "dialog-button primary"
    press(driver, Keys.ESCAPE)
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, question), PATIENCE, "the question to close")
    assert not desktop_entry.exists() and not (home / ".config/mimeapps.list").exists()
    assert not driver.find_elements(By.CSS_SELECTOR, ".notice")

    shortcut(driver, Keys.ALT, "f")
    press(driver, "a")
    dialog = wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, question), PATIENCE, "the question")[0]
    listed = [(item.text, item.get_attribute("title")) for item in dialog.find_elements(By.CSS_SELECTOR, "li")]
    assert listed[:2] == [("Texte brut (.txt)", "text/txt, text/plain"), ("CSV (.csv)", "text/csv")]
    assert "Applications par défaut" in dialog.text and "Ouvrir avec" in dialog.text
    press(driver, Keys.ENTER)

    notice = wait_for_notice(driver, "Associations créées")
    assert notice == (
        f"Associations créées : {desktop_entry} (réinstallez ou relancez le gestionnaire de fichiers). "
        "Pour revenir en arrière\u00a0: «\u00a0Applications par défaut\u00a0» dans les paramètres du bureau, "
        "ou «\u00a0Ouvrir avec\u00a0» sur un fichier pour choisir un autre programme."
    )
    # The page's list is exactly what the program wrote, in mimeapps.list and in the desktop entry.
    shown = {mime for _, types in listed for mime in types.split(", ")}
    assert default_types(home) == shown
    mime_line = next(line for line in desktop_entry.read_text().splitlines() if line.startswith("MimeType="))
    assert set(mime_line.removeprefix("MimeType=").split(";")) - {""} == shown
    # The keyboard is back in the text.
    press(driver, "!")
    wait_for_lines(driver, ["texte!"])
