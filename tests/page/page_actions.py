"""What a person does and sees in the editor page, for the end-to-end tests."""

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import notepad_harness
import process_tree
from notepad_harness import PATIENCE, HarnessError, main_window_criteria, wait_for, window_ids, xdotool


def wait_ready(driver, timeout: float = PATIENCE) -> None:
    def ready() -> bool:
        try:
            return driver.execute_script("return document.body?.dataset.ready === 'true'")
        except WebDriverException:  # the script met a navigation (the start page leaving)
            return False

    try:
        wait_for(ready, timeout, "the editor page to be ready")
    except HarnessError as error:
        shown = driver.execute_script("return location.href + ': ' + (document.body?.innerText ?? '').slice(0, 300)")
        raise HarnessError(f"{error}; the window shows {shown}") from None


def editor_lines(driver) -> list[str]:
    return driver.execute_script(
        "return [...document.querySelectorAll('.cm-content .cm-line')].map((line) => line.textContent)"
    )


def wait_for_lines(driver, expected: list[str], timeout: float = PATIENCE) -> None:
    wait_for(lambda: editor_lines(driver) == expected, timeout, f"the editor to show {expected!r}")


def status(driver, field: str) -> str:
    return driver.find_element(By.ID, f"status-{field}").text


def notices(driver) -> list[str]:
    """The notices' texts as written, their non-breaking spaces kept (WebDriver's text makes
    U+00A0 a plain space)."""
    return [
        notice.get_attribute("textContent") for notice in driver.find_elements(By.CSS_SELECTOR, ".notice .notice-text")
    ]


def wait_for_notice(driver, start: str, timeout: float = PATIENCE) -> str:
    return wait_for(
        lambda: next((text for text in notices(driver) if text.startswith(start)), None),
        timeout,
        f"a notice starting with {start!r}",
    )


def click_editor(driver) -> None:
    driver.find_element(By.CSS_SELECTOR, ".cm-content").click()


def type_text(driver, text: str) -> None:
    ActionChains(driver).send_keys(text).perform()


def quit_with_keys(session) -> None:
    """Quitter (Ctrl+Q), then the program's end. The window may close before the keys' release
    is answered, which fails that WebDriver call: only the program's end tells."""
    try:
        shortcut(session.driver, Keys.CONTROL, "q")
    except WebDriverException:
        pass
    wait_for(lambda: not process_tree.alive(session.program_pid), PATIENCE, "the program to end")


def shortcut(driver, *keys: str) -> None:
    """Presses keys together, e.g. shortcut(driver, Keys.CONTROL, Keys.SHIFT, 's')."""
    chain = ActionChains(driver)
    for key in keys[:-1]:
        chain.key_down(key)
    chain.send_keys(keys[-1])
    for key in reversed(keys[:-1]):
        chain.key_up(key)
    chain.perform()


def go_to_end_of_line(driver, number: int) -> None:
    shortcut(driver, Keys.CONTROL, Keys.HOME)
    for _ in range(number - 1):
        ActionChains(driver).send_keys(Keys.DOWN).perform()
    ActionChains(driver).send_keys(Keys.END).perform()


def menu_command(driver, menu: str, *commands: str) -> None:
    """Clicks a menu, then its items in turn (a submenu's item, then the command in it)."""
    next(button for button in driver.find_elements(By.CSS_SELECTOR, ".menu-button") if button.text == menu).click()
    for command in commands:
        driver.find_element(By.CSS_SELECTOR, f".menu-item[data-command='{command}']").click()


def choose_in_dialog(driver, choice: str) -> None:
    """Answers the page's own question box: 'save', 'discard' or 'cancel'."""
    button = wait_for(
        lambda: driver.find_elements(By.CSS_SELECTOR, f"#choice-dialog[open] [data-choice='{choice}']"),
        PATIENCE,
        "the page's question",
    )[0]
    button.click()


def title(driver) -> str:
    return driver.execute_script("return document.title")


def open_windows(session) -> set[str]:
    return set(window_ids(pid=session.program_pid))


def answer_file_dialog(session, before: set[str], path) -> None:
    """Types a full path into the native file dialog (open or save) that opened after `before`
    was taken, confirms it and waits until the dialog is gone."""
    notepad_harness.answer_file_dialog(str(path), pid=session.program_pid, role="^(open|save)-dialog$", exclude=before)


def open_with_dialog(session, path) -> None:
    """Opens `path` with Ctrl+O and the native file dialog."""
    before = open_windows(session)
    shortcut(session.driver, Keys.CONTROL, "o")
    answer_file_dialog(session, before, path)


def _from_storage(driver, store: str, read: str):
    """What `read` answers through `done`: JavaScript run with the page's storage open as `database`;
    [] when the storage cannot be opened or has no `store` yet."""
    return driver.execute_async_script(
        """
        const [store, done] = arguments;
        const request = indexedDB.open('tessavin-notepad');
        request.onerror = () => done([]);
        request.onsuccess = () => {
          const database = request.result;
          if (!database.objectStoreNames.contains(store)) return done([]);
        """
        + read
        + """
        };
        """,
        store,
    )


def stored_drafts(driver) -> list[dict]:
    """The drafts in the page's storage, as the next start will find them: {name, text} for text
    kept whole, {name, changes} for the edits of a file."""
    return _from_storage(
        driver,
        "draft-chunks",
        """
          const transaction = database.transaction(['drafts', 'draft-chunks']);
          const chunks = transaction.objectStore('draft-chunks');
          const found = [];
          const all = transaction.objectStore('drafts').getAll();
          all.onsuccess = () => {
            for (const draft of all.result) {
              if (draft.kind === 'edits') {
                found.push({ name: draft.name, changes: draft.changes });
                continue;
              }
              const entry = { name: draft.name, text: '' };
              found.push(entry);
              for (const number of draft.chunks) {
                chunks.get([draft.id, number]).onsuccess = (event) => (entry.text += event.target.result.text);
              }
            }
          };
          transaction.oncomplete = () => done(found);
          transaction.onerror = () => done([]);
        """,
    )


def stored_sessions(driver) -> list[dict]:
    """The windows' session records in the page's storage: {paths: [path, ...], closed} per window."""
    return _from_storage(
        driver,
        "windows",
        """
          const all = database.transaction('windows').objectStore('windows').getAll();
          all.onsuccess = () => done(all.result.map((record) => ({ paths: record.tabs.map((tab) => tab.path), closed: record.closed })));
          all.onerror = () => done([]);
        """,
    )


def drop_on_editor(driver, types: dict[str, str]) -> None:
    """Drops data on the text as another program does: `types` maps a type (text/uri-list for files
    from a file manager, text/plain) to its data."""
    driver.execute_script(
        """
        const [types] = arguments;
        const transfer = new DataTransfer();
        for (const [type, data] of Object.entries(types)) transfer.setData(type, data);
        const target = document.querySelector('.cm-content');
        const box = target.getBoundingClientRect();
        const at = { clientX: box.left + 5, clientY: box.top + 5 };
        for (const type of ['dragenter', 'dragover', 'drop']) {
          target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer, ...at }));
        }
        """,
        types,
    )


def wait_until_on_disk(home, text: str, timeout: float = PATIENCE) -> None:
    """Waits until the web view's storage under `home` holds `text`: it writes localStorage to disk a little later."""
    encodings = [text.encode(), text.encode("utf-16-le")]

    def stored() -> bool:
        for path in (home / ".local/share").rglob("*"):
            try:
                data = path.read_bytes() if path.is_file() else b""
            except OSError:
                continue
            if any(encoded in data for encoded in encodings):
                return True
        return False

    wait_for(stored, timeout, f"{text!r} in the web view's storage", interval=0.2)


# The text area as the page lays it out: the part of the scroller the lines are drawn in (its
# visible height, without a scroll bar), and the height of a line.
TEXT_AREA = """
const scroller = document.querySelector('.cm-scroller');
const box = scroller.getBoundingClientRect();
const content = document.querySelector('.cm-content').getBoundingClientRect();
return [content.left, box.top, box.top + scroller.clientHeight, document.querySelector('.cm-line').getBoundingClientRect().height];
"""


def tallest_blank_band(session) -> tuple[int, float]:
    """What the screen shows of the text: the height in pixels of the tallest band of the text area
    with nothing drawn in it (no pixel darker than the background along the first 300 pixels of
    the lines), and the height of a line."""
    from PIL import ImageGrab

    left, top, bottom, line = session.driver.execute_script(TEXT_AREA)
    window = window_ids(**main_window_criteria(session.program_pid))[0]
    geometry = dict(
        entry.strip().split("=", 1) for entry in xdotool("getwindowgeometry", "--shell", window).splitlines()
    )
    x, y = int(geometry["X"]) + int(left) + 4, int(geometry["Y"]) + int(top)
    area = ImageGrab.grab().convert("L").crop((x, y, x + 300, y + int(bottom - top)))
    tallest = run = 0
    for row in range(area.height):
        darkest, _ = area.crop((0, row, area.width, row + 1)).getextrema()
        run = run + 1 if darkest > 200 else 0
        tallest = max(tallest, run)
    return tallest, line
