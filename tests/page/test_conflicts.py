"""A file changed on disk by another program while it is open: the page follows it when it
can, asks or tells when it cannot, and never writes over the other program's text silently."""

import os
import subprocess
import time

import pytest
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import process_tree
from notepad_harness import PATIENCE, main_window_criteria, wait_for, window_ids, xdotool
from page_actions import (
    choose_in_dialog,
    click_editor,
    editor_lines,
    go_to_end_of_line,
    notices,
    shortcut,
    status,
    title,
    type_text,
    wait_for_lines,
    wait_for_notice,
)
from test_tabs import restored

SAVED_TITLE = "note.txt – Tessavin Notepad"


def replace_file(path, data: bytes) -> None:
    """Saves as many programs do: a new file renamed over the old one, in one step."""
    fresh = path.with_name(path.name + ".nouveau")
    fresh.write_bytes(data)
    os.replace(fresh, path)


def notice_action(driver, label: str):
    return wait_for(
        lambda: next(
            (
                button
                for button in driver.find_elements(By.CSS_SELECTOR, ".notice .notice-action")
                if button.text == label
            ),
            None,
        ),
        10,
        f"the notice action {label!r}",
    )


def open_and_edit(start_notepad, path):
    """Starts on `path` ("un", "deux"), adds " !" to the first line and waits until it counts as modified."""
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["un", "deux", ""])
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " !")
    wait_for(lambda: title(driver).startswith("*note.txt"), 10, "the modified marker")
    return driver


def test_saving_over_a_file_changed_on_disk_asks_first(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    driver = open_and_edit(start_notepad, path)
    with path.open("ab") as other_program:  # one write, in place
        other_program.write(b"trois\n")
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")

    shortcut(driver, Keys.CONTROL, "s")
    question = wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"), 10, "the question")[0]
    assert question.find_element(By.CSS_SELECTOR, ".dialog-title").text == "Fichier modifié sur le disque"
    assert (
        question.find_element(By.CSS_SELECTOR, ".dialog-message")
        .get_attribute("textContent")
        .startswith("«\u00a0note.txt\u00a0» a été modifié par un autre programme depuis son ouverture.")
    )
    assert [button.text for button in question.find_elements(By.CSS_SELECTOR, "button")] == [
        "Écraser",
        "Recharger",
        "Annuler",
    ]
    # Annuler is where the focus lands: Enter alone never overwrites.
    assert driver.switch_to.active_element.text == "Annuler"
    choose_in_dialog(driver, "cancel")
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"), 10, "the question to close")
    assert path.read_bytes() == b"un\ndeux\ntrois\n"
    assert title(driver).startswith("*note.txt")

    shortcut(driver, Keys.CONTROL, "s")
    choose_in_dialog(driver, "overwrite")
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the saved title")
    assert path.read_bytes() == b"un !\ndeux\n"
    assert editor_lines(driver) == ["un !", "deux", ""]


def question_title(driver) -> str:
    question = wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"), 10, "the question")[0]
    return question.find_element(By.CSS_SELECTOR, ".dialog-title").text


def test_a_change_on_disk_under_unsaved_text_is_still_asked_about_after_a_restart(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    first = start_notepad(str(path))
    driver = first.driver
    wait_for_lines(driver, ["un", "deux", ""])
    click_editor(driver)
    go_to_end_of_line(driver, 1)
    type_text(driver, " !")
    wait_for(lambda: title(driver).startswith("*note.txt"), 10, "the modified marker")
    with path.open("ab") as other_program:
        other_program.write(b"trois\n")
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")
    shortcut(driver, Keys.CONTROL, "q")
    wait_for(lambda: not process_tree.alive(first.program_pid), PATIENCE, "the program to end")

    driver = start_notepad().driver
    restored(driver)
    wait_for_lines(driver, ["un !", "deux", ""])
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "s")
    assert question_title(driver) == "Fichier modifié sur le disque"
    choose_in_dialog(driver, "cancel")
    wait_for(lambda: not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]"), 10, "the question to close")
    assert path.read_bytes() == b"un\ndeux\ntrois\n"
    assert title(driver).startswith("*note.txt")


@pytest.fixture
def small_disk(tmp_path):
    """A 64 KiB tmpfs of its own: a disk that really fills up."""
    disk = tmp_path / "disque"
    disk.mkdir()
    if os.geteuid() != 0 or subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", str(disk)]).returncode:
        pytest.skip("needs a small disk of its own (a tmpfs mount, as root)")
    yield disk
    subprocess.run(["umount", "-l", str(disk)], check=False)


def test_a_save_that_fails_on_a_full_disk_is_not_taken_for_a_change_on_disk(start_notepad, small_disk):
    path = small_disk / "note.txt"
    text = b"ligne de texte\n" * 266
    path.write_bytes(text)
    # Room left for the backup of the old text, not for the longer new one.
    room = os.statvfs(small_disk)
    (small_disk / "plein").write_bytes(b"-" * (room.f_bavail * room.f_frsize - 4096))
    driver = start_notepad(str(path)).driver
    wait_for(lambda: editor_lines(driver)[:1] == ["ligne de texte"], 30, "the file")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    type_text(driver, "ajouté " * 30)
    wait_for(lambda: title(driver).startswith("*note.txt"), 10, "the modified marker")

    shortcut(driver, Keys.CONTROL, "s")
    wait_for_notice(driver, "Impossible d’enregistrer note.txt\u00a0: le disque est plein.")
    # The file monitor has long told of the old text put back by then.
    time.sleep(3)
    assert not [text for text in notices(driver) if "modifié sur le disque" in text]
    assert path.read_bytes() == text
    assert title(driver).startswith("*note.txt")
    assert editor_lines(driver)[0] == "ajouté " * 30 + "ligne de texte"

    # Once there is room, the same text is saved without a question.
    (small_disk / "plein").unlink()
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the saved title")
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")
    assert path.read_bytes() == b"ajout\xc3\xa9 " * 30 + text


def test_reload_in_the_question_shows_the_disk_text(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    driver = open_and_edit(start_notepad, path)
    replace_file(path, b"autre version\n")
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")
    shortcut(driver, Keys.CONTROL, "s")
    choose_in_dialog(driver, "reload")
    wait_for_lines(driver, ["autre version", ""])
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the unmodified title")
    assert path.read_bytes() == b"autre version\n"


def test_an_unedited_file_follows_the_disk_keeping_the_cursor(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\ntrois\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["un", "deux", "trois", ""])
    click_editor(driver)
    go_to_end_of_line(driver, 2)
    wait_for(lambda: status(driver, "position") == "Ligne 2, colonne 5", 10, "the cursor on line 2")

    with path.open("r+b") as other_program:  # one write, in place, over the old bytes
        other_program.write(b"UN\nDEUX\nTROIS\nQUATRE\n")
    wait_for_lines(driver, ["UN", "DEUX", "TROIS", "QUATRE", ""])
    assert title(driver) == SAVED_TITLE
    assert status(driver, "position") == "Ligne 2, colonne 5"

    # Still followed after the first change, through a replacement this time.
    replace_file(path, b"encore\n")
    wait_for_lines(driver, ["encore", ""])
    assert not notices(driver)


# How far the editor is scrolled from its end, in pixels, and the line on top.
SCROLL = """
const scroller = document.querySelector('.cm-scroller');
return [scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight, scroller.scrollTop];
"""


def test_a_growing_log_shows_its_new_lines_at_the_end_until_the_user_scrolls_up(start_notepad, files):
    path = files / "suivi.log"
    path.write_text("".join(f"ligne {number}\n" for number in range(1, 201)))
    session = start_notepad(str(path))
    driver = session.driver
    wait_for(lambda: status(driver, "position") == "Ligne 1, colonne 1", 10, "the log open")
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, Keys.END)
    wait_for(lambda: status(driver, "position") == "Ligne 201, colonne 1", 10, "the caret at the end")

    def append(first: int, last: int) -> None:
        """Another program writes lines at the end, one at a time, as a logger does."""
        subprocess.run(
            ["sh", "-c", f'for n in $(seq {first} {last}); do echo "ligne $n" >> "$0"; sleep 0.02; done', path],
            check=True,
        )

    append(201, 240)
    wait_for(lambda: status(driver, "position") == "Ligne 241, colonne 1", 10, "the caret at the new end")
    wait_for(lambda: driver.execute_script(SCROLL)[0] < 5, 10, "the view at the end")
    assert driver.execute_script("return document.title") == "suivi.log – Tessavin Notepad"
    assert not notices(driver)

    # Scrolled up with the wheel, the view stays where the user reads while the lines come.
    window = window_ids(**main_window_criteria(session.program_pid))[0]
    xdotool("mousemove", "--window", window, "500", "300", "click", "--repeat", "5", "4")
    wait_for(lambda: driver.execute_script(SCROLL)[0] > 100, 10, "the view scrolled up")
    top = driver.execute_script(SCROLL)[1]
    append(241, 260)
    wait_for(lambda: status(driver, "position") == "Ligne 261, colonne 1", 10, "the lines added")
    assert driver.execute_script(SCROLL)[1] == top
    assert path.read_text().endswith("ligne 260\n")


def test_local_edits_are_kept_until_the_user_reloads(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    driver = open_and_edit(start_notepad, path)
    replace_file(path, b"version du disque\n")
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")
    assert editor_lines(driver) == ["un !", "deux", ""]

    notice_action(driver, "Recharger").click()
    wait_for_lines(driver, ["version du disque", ""])
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the unmodified title")
    assert not notices(driver)


# A file the page reads in several parts (its first part is 256 KiB).
STREAMED = b"".join(b"ligne %06d du journal\n" % number for number in range(200_000))


@pytest.mark.parametrize(
    "before, after",
    [
        (b"un\ndeux\n", b"autre version\n"),
        (STREAMED, b"en t\xc3\xaate\n" + STREAMED[STREAMED.index(b"\n") + 1 :] + b"ajout\xc3\xa9e\n"),
    ],
    ids=["small", "streamed"],
)
def test_a_reload_is_undone_and_redone_in_one_step(start_notepad, files, before, after):
    path = files / "note.txt"
    path.write_bytes(before)
    first_line = lambda data: data[: data.index(b"\n")].decode()
    driver = start_notepad(str(path)).driver
    wait_for(lambda: editor_lines(driver)[:1] == [first_line(before)], 30, "the file")
    wait_for(lambda: title(driver) == SAVED_TITLE, 30, "the whole file")
    replace_file(path, after)
    wait_for(lambda: editor_lines(driver)[:1] == [first_line(after)], 30, "the reload")
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the unmodified title")

    click_editor(driver)
    for keys, data, shown in [
        ((Keys.CONTROL, "z"), before, "*note.txt – Tessavin Notepad"),
        ((Keys.CONTROL, "y"), after, SAVED_TITLE),
        ((Keys.CONTROL, "z"), before, "*note.txt – Tessavin Notepad"),
        ((Keys.CONTROL, Keys.SHIFT, "z"), after, SAVED_TITLE),
        ((Keys.CONTROL, "z"), before, "*note.txt – Tessavin Notepad"),
    ]:
        shortcut(driver, *keys)
        wait_for(
            lambda: editor_lines(driver)[:1] == [first_line(data)] and title(driver) == shown,
            10,
            f"{data[:20]!r} shown as {shown!r} after {keys!r}",
        )

    # The old text is written over the file as it is now, without a question.
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == SAVED_TITLE, 30, "the saved title")
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")
    assert path.read_bytes() == before
    assert not notices(driver)


def test_keeping_my_version_saves_it_without_asking_again(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    driver = open_and_edit(start_notepad, path)
    replace_file(path, b"version du disque\n")
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» a été modifié sur le disque.")
    notice_action(driver, "Garder ma version").click()
    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the saved title")
    assert path.read_bytes() == b"un !\ndeux\n"


def test_a_deleted_file_is_announced_and_saving_recreates_it(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\ndeux\n")
    driver = start_notepad(str(path)).driver
    wait_for_lines(driver, ["un", "deux", ""])
    path.unlink()
    wait_for_notice(driver, "«\u00a0note.txt\u00a0» n’existe plus sur le disque.")
    # Its text is now nowhere else: it counts as unsaved.
    wait_for(lambda: title(driver).startswith("*note.txt"), 10, "the modified marker")

    click_editor(driver)
    shortcut(driver, Keys.CONTROL, "s")
    wait_for(lambda: title(driver) == SAVED_TITLE, 10, "the saved title")
    assert path.read_bytes() == b"un\ndeux\n"
    assert not driver.find_elements(By.CSS_SELECTOR, "#choice-dialog[open]")


WATCHES = """
const [path, done] = [arguments[0], arguments[arguments.length - 1]];
const invoke = (name, args) => window.__TESSAVIN__.core.invoke(name, args).then(
  (value) => ({ value }), (error) => ({ error: String(error) }));
(async () => {
  const stamp = (await invoke('file_stamp', { path })).value;
  const changedAlready = await invoke('watch_file', { path: path + '.absent', stamp });
  const badStamp = await invoke('watch_file', { path, stamp: 42 });
  const waiting = Array.from({ length: 16 }, () => invoke('watch_file', { path, stamp }));
  const refused = await invoke('watch_file', { path, stamp });
  const letGo = await invoke('unwatch_file', { path });
  done({ stamp, refused, badStamp, changedAlready, letGo, waiting: await Promise.all(waiting) });
})();
"""


def test_watches_are_limited_checked_and_let_go(start_notepad, files):
    path = files / "note.txt"
    path.write_bytes(b"un\n")
    driver = start_notepad().driver
    answers = driver.execute_async_script(WATCHES, str(path))
    assert set(answers["stamp"]) == {"size", "modified", "changed", "inode", "device"}
    assert answers["refused"] == {
        "error": f"Surveillance impossible de {path} : trop de fichiers surveillés (16 au plus)"
    }
    assert answers["badStamp"] == {
        "error": "invalid args `stamp` for command `watch_file`: invalid type: integer `42`, "
        "expected a file stamp or null"
    }
    assert answers["changedAlready"] == {"value": {"stamp": None}}
    assert answers["letGo"] == {"value": None}
    assert answers["waiting"] == [{"value": None}] * 16
