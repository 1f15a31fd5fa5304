"""Spelling in the real program, from the keyboard: a misspelt French word added to the dictionary
from the text's context menu (Maj+F10) is no longer underlined nor marked misspelt for assistive
technology, then or after a restart; one ignored is underlined again at the next start."""

import io

from PIL import Image

from notepad_harness import PATIENCE, HarnessError, focus_window, wait_for, window_ids, xdotool
from page_actions import quit_with_keys, wait_for_lines

LINES = ["Il y a une maisonn dans la forrêt", "et elle est bleue comme le chatt"]

# The box of a word of the text, in the page's pixels.
WORD_BOX = """
    const word = arguments[0];
    const walker = document.createTreeWalker(document.querySelector('.cm-content'), NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const at = node.data.indexOf(word);
        if (at < 0) continue;
        const range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + word.length);
        const box = range.getBoundingClientRect();
        return [box.left, box.top, box.right, box.bottom];
    }
    return null;
"""


def underline(session, word: str) -> int:
    """How many pixels just under `word` are drawn in the red of a spelling underline."""
    left, top, right, bottom = session.driver.execute_script(WORD_BOX, word)
    image = Image.open(io.BytesIO(session.driver.get_screenshot_as_png())).convert("RGB")
    band = image.crop((int(left), int((top + bottom) / 2), int(right) + 1, int(bottom) + 4))
    return sum(1 for red, green, blue in band.getdata() if red > 200 and red - green > 80 and red - blue > 80)


def exposed(session) -> list[str]:
    """The words the page marks as misspelt for assistive technology."""
    return session.driver.execute_script(
        "return [...document.querySelectorAll('.cm-content [aria-invalid=spelling]')].map((e) => e.textContent)"
    )


def through_the_text(session, *words: str) -> None:
    """Moves the caret word by word through the text, as the checker looks at each word the caret
    leaves, until `words` are underlined: it starts once the window has painted, so it may miss
    the first moves."""

    def underlined() -> bool:
        keys(session, "ctrl+Home", *["ctrl+Right"] * 20)
        try:
            wait_for(lambda: all(underline(session, word) > 10 for word in words), 2, "the underlines")
        except HarnessError:
            return False
        return True

    wait_for(underlined, PATIENCE, f"the underlines of {', '.join(words)}")


def keys(session, *names: str) -> None:
    focus_window(pid=session.program_pid, name="^Tessavin Notepad$")
    xdotool("key", "--delay", "30", *names)


def from_context_menu(session, mnemonic: str) -> None:
    """Maj+F10 opens the context menu of the word at the caret; its item is chosen by its letter."""
    before = set(window_ids(pid=session.program_pid))
    keys(session, "shift+F10")
    wait_for(lambda: set(window_ids(pid=session.program_pid)) - before, PATIENCE, "the context menu")
    xdotool("key", mnemonic)
    wait_for(lambda: set(window_ids(pid=session.program_pid)) <= before, PATIENCE, "the menu to close")


def test_a_word_added_to_the_dictionary_stays_known_and_an_ignored_one_only_for_the_run(start_notepad, files, home):
    (files / "lettre.txt").write_text("\n".join(LINES) + "\n")
    session = start_notepad("lettre.txt")
    wait_for_lines(session.driver, LINES + [""])
    through_the_text(session, "maisonn", "forrêt", "chatt")
    wait_for(lambda: exposed(session) == ["maisonn", "forrêt", "chatt"], PATIENCE, "the words marked misspelt")

    # The caret inside the word, as a person puts it with the arrows.
    keys(session, "ctrl+Home", *["Right"] * 13)
    from_context_menu(session, "a")  # « Ajouter au dictionnaire »
    wait_for(lambda: underline(session, "maisonn") == 0, PATIENCE, "« maisonn » no longer underlined")
    keys(session, "ctrl+Home", "Down", "End", "Left", "Left")
    from_context_menu(session, "g")  # « Ignorer »
    wait_for(lambda: underline(session, "chatt") == 0, PATIENCE, "« chatt » no longer underlined")
    assert underline(session, "forrêt") > 10
    wait_for(lambda: exposed(session) == ["forrêt"], PATIENCE, "only « forrêt » marked misspelt")
    # The text is as it was: the menu acted on the words, not on the text.
    wait_for_lines(session.driver, LINES + [""])

    # The word is in the notepad's own list for the French dictionary, and nowhere else.
    words = home / ".local/share/tessavin-notepad/spelling/fr_FR.dic"
    assert "maisonn" in words.read_text().split()
    assert "chatt" not in words.read_text().split()
    assert not any("maisonn" in path.read_text() for path in (home / ".config").rglob("*.dic"))

    quit_with_keys(session)
    session = start_notepad("lettre.txt")
    wait_for_lines(session.driver, LINES + [""])
    # The ignored word and an untouched one are underlined again: the checker has been through the line.
    through_the_text(session, "forrêt", "chatt")
    assert underline(session, "maisonn") == 0
    wait_for(lambda: exposed(session) == ["forrêt", "chatt"], PATIENCE, "the words marked misspelt again")
