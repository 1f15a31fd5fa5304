"""Editing features of the page in the real program: search and replace, go to
line, the date typed in, zoom, dropped files and recent files."""

import re

from datetime import datetime, timedelta

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from notepad_harness import wait_for
from page_actions import (
    click_editor,
    editor_lines,
    menu_command,
    notices,
    shortcut,
    status,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
    wait_until_on_disk,
)


def test_replace_all_with_a_regular_expression(start_notepad, files):
    (files / "dates.txt").write_text("le 2024-01-31\nle 1999-12-01\n")
    driver = start_notepad("dates.txt").driver
    wait_for_lines(driver, ["le 2024-01-31", "le 1999-12-01", ""])
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "h")
    panel = driver.find_element(By.CSS_SELECTOR, ".cm-search")
    panel.find_element(By.CSS_SELECTOR, "input[name=search]").send_keys(r"(\d{4})-(\d\d)-(\d\d)")
    panel.find_element(By.CSS_SELECTOR, "input[name=replace]").send_keys("$3/$2/$1")
    regexp = next(label for label in panel.find_elements(By.TAG_NAME, "label") if label.text == "Expression régulière")
    regexp.click()
    next(button for button in panel.find_elements(By.TAG_NAME, "button") if button.text == "Tout remplacer").click()
    wait_for_lines(driver, ["le 31/01/2024", "le 01/12/1999", ""])
    assert title(driver).startswith("*dates.txt")


def test_search_counts_matches_and_replace_all_undoes_in_one_step(start_notepad, files):
    (files / "journal.txt").write_text("Erreur : disque\nok\nerreur réseau ; ERREUR\n")
    driver = start_notepad("journal.txt").driver
    wait_for_lines(driver, ["Erreur : disque", "ok", "erreur réseau ; ERREUR", ""])
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "h")
    panel = driver.find_element(By.CSS_SELECTOR, ".cm-search")
    count = lambda: panel.find_element(By.CSS_SELECTOR, ".cm-search-count").text  # noqa: E731
    field = panel.find_element(By.CSS_SELECTOR, "input[name=search]")
    field.send_keys("erreur")
    wait_for(lambda: count() == "3 occurrences", 10, "the count")
    field.send_keys(Keys.ENTER)
    wait_for(lambda: count() == "1 sur 3", 10, "the first match selected")
    field.send_keys(Keys.ENTER)
    wait_for(lambda: count() == "2 sur 3", 10, "the second match selected")
    panel.find_element(By.CSS_SELECTOR, "input[name=replace]").send_keys("avertissement")
    next(button for button in panel.find_elements(By.TAG_NAME, "button") if button.text == "Tout remplacer").click()
    wait_for_lines(driver, ["avertissement : disque", "ok", "avertissement réseau ; avertissement", ""])
    wait_for(lambda: count() == "Aucune occurrence", 10, "the count after replacing")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["Erreur : disque", "ok", "erreur réseau ; ERREUR", ""])


def test_go_to_line_moves_the_cursor(start_notepad, files):
    (files / "lignes.txt").write_text("".join(f"ligne {number}\n" for number in range(1, 51)))
    driver = start_notepad("lignes.txt").driver
    wait_for(lambda: editor_lines(driver)[:1] == ["ligne 1"], 10, "the launch file")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "g")
    field = wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, ".cm-goto-line input[name=line]"), 5, "go to line")[
        0
    ]
    assert driver.find_element(By.CSS_SELECTOR, ".cm-goto-line").text.startswith("Aller à la ligne")
    field.send_keys(Keys.CONTROL, "a")
    field.send_keys("42", Keys.ENTER)
    wait_for(lambda: status(driver, "position") == "Ligne 42, colonne 1", 5, "the cursor on line 42")


def test_f5_types_the_date_and_time_at_the_caret(start_notepad):
    driver = start_notepad().driver
    click_editor(driver)
    type_text(driver, "Le ")
    before = datetime.now().replace(second=0, microsecond=0)
    shortcut(driver, Keys.F5)
    line = wait_for(lambda: next(iter(editor_lines(driver)), "") != "Le " and editor_lines(driver)[0], 5, "the date")
    after = datetime.now()
    found = re.fullmatch(r"Le (\d\d/\d\d/\d{4} \d\d:\d\d)", line)
    assert found, line
    typed = datetime.strptime(found[1], "%d/%m/%Y %H:%M")
    assert before <= typed <= after, f"{typed} is not the clock's {before:%H:%M}–{after:%H:%M}"
    assert after - typed < timedelta(minutes=1)
    assert title(driver).startswith("*")


def test_lines_sorted_and_cased_from_the_edit_menu_by_keyboard(start_notepad, files):
    (files / "noms.txt").write_text("école\nÉlan\neau\n")
    driver = start_notepad("noms.txt").driver
    wait_for_lines(driver, ["école", "Élan", "eau", ""])
    click_editor(driver)
    # Édition › Lignes › Trier de A à Z, then › Casse › Première Lettre, keys only (L, the
    # underlined letter of « Lignes », opens its submenu).
    for keys in [
        ("l", Keys.ENTER),
        ("l", Keys.ARROW_LEFT, Keys.DOWN, Keys.ARROW_RIGHT, Keys.END, Keys.ENTER),
    ]:
        shortcut(driver, Keys.ALT, "e")
        for key in keys:
            ActionChains(driver).send_keys(key).perform()
    wait_for_lines(driver, ["Eau", "École", "Élan", ""])
    shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["eau", "école", "Élan", ""])
    shortcut(driver, Keys.CONTROL, "z")
    wait_for_lines(driver, ["école", "Élan", "eau", ""])


def test_zoom_shortcuts_change_the_text_size_and_status(start_notepad):
    driver = start_notepad().driver
    font_size = "return getComputedStyle(document.querySelector('.cm-content')).fontSize"
    assert (status(driver, "zoom"), driver.execute_script(font_size)) == ("100 %", "14px")
    steps = [
        ((Keys.CONTROL, "+"), "110 %"),
        ((Keys.CONTROL, "+"), "125 %"),
        ((Keys.CONTROL, "-"), "110 %"),
        ((Keys.CONTROL, "0"), "100 %"),
    ]
    for keys, level in steps:
        shortcut(driver, *keys)
        wait_for(lambda: status(driver, "zoom") == level, 5, f"zoom {level}")
    shortcut(driver, Keys.CONTROL, "+")
    wait_for(lambda: driver.execute_script(font_size) == "15.4px", 5, "the larger text")


DROP = """
const [name, bytes] = arguments;
const transfer = new DataTransfer();
transfer.items.add(new File([new Uint8Array(bytes)], name));
const target = document.querySelector('.cm-content');
for (const type of ['dragenter', 'dragover', 'drop']) {
  target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
}
"""


def test_a_dropped_file_opens_as_a_new_unsaved_document(start_notepad):
    driver = start_notepad().driver
    driver.execute_script(DROP, "tableau.csv", list("a,b\r\n1,2\r\n".encode()))
    wait_for_lines(driver, ["a,b", "1,2", ""])
    assert title(driver) == "*tableau.csv – Tessavin Notepad"
    assert [status(driver, field) for field in ("eol", "language")] == ["CRLF", "CSV"]

    driver.execute_script(DROP, "latin1.txt", list("été".encode("latin-1")))
    assert (
        wait_for_notice(driver, "Lecture impossible")
        == "Lecture impossible de latin1.txt\u00a0: stream did not contain valid UTF-8"
    )
    assert editor_lines(driver) == ["a,b", "1,2", ""]


COLOURED = [
    # (file name, text, a piece that gets its own colour)
    ("notes.md", "# Titre\n", "#"),
    ("data.json", '{"clé": 42}\n', "42"),
    ("page.html", "<p>salut</p>\n", "p"),
    ("style.css", "a { color: red; }\n", "color"),
    ("app.js", "const x = 1;\n", "const"),
    ("php.ini", "[section]\n", "section"),
    ("table.csv", "nom,ville\n", "ville"),
    ("table.tsv", "nom\tville\n", "ville"),
    ("syslog.log", "2024-01-31 ERROR panne\n", "ERROR"),
]

# The colour of the first span holding exactly `piece`, and the colour of plain text.
COLOURS = """
const piece = arguments[0];
const span = [...document.querySelectorAll('.cm-line span')].find((each) => each.textContent === piece);
return [span ? getComputedStyle(span).color : null, getComputedStyle(document.querySelector('.cm-line')).color];
"""


def test_colouring_follows_the_file_name(start_notepad):
    driver = start_notepad().driver
    for name, text, piece in COLOURED:
        # Each dropped file opens in a tab of its own.
        driver.execute_script(DROP, name, list(text.encode()))
        wait_for(lambda: title(driver) == f"*{name} – Tessavin Notepad", 10, name)
        token, plain = wait_for(
            lambda: (colours := driver.execute_script(COLOURS, piece))[0] and colours,
            10,
            f"{piece!r} coloured in {name}",
        )
        assert token != plain, name


def test_recent_files_are_kept_between_runs(start_notepad, files, home):
    (files / "premier.txt").write_text("premier\n")
    first = start_notepad(str(files / "premier.txt"))
    wait_for_lines(first.driver, ["premier", ""])
    wait_until_on_disk(home, str(files / "premier.txt"))
    first.__exit__()

    driver = start_notepad().driver
    menu_command(driver, "Fichier", "recentFiles", "recent")
    wait_for_lines(driver, ["premier", ""])
    assert title(driver) == "premier.txt – Tessavin Notepad"
    assert not notices(driver)
