"""The X clipboard and primary selection between the notepad and another program (xclip), with
real keys and the middle button: every character goes both ways as it is, and to disk."""

import re
import subprocess

import pytest

from notepad_harness import PATIENCE, focus_and_type, main_window_criteria, wait_for, window_ids, xdotool
from page_actions import editor_lines, menu_command, title

# (what it holds, the text)
TRICKY_TEXTS = [
    ("French no-break spaces", "Prix\u00a0: 10\u202f€ «\u00a0citation\u00a0»"),
    ("a lone no-break space", "\u00a0"),
    ("tabs", "\tcolonne\tautre\t\t"),
    ("spaces of other widths", "a\u2002b\u2003c\u2009d\u200ae\u3000f\u2007g"),
    ("a lone character of another script", "ж"),
    ("characters of other scripts", "日本 عربي עברית ไทย 한국어 Ελληνικά"),
    ("outside the basic plane, joined and combining", "𝄞 👍🏽 👩\u200d💻 e\u0301 \ufeff"),
    ("several lines", "première\u00a0ligne\n\tdeuxième\n"),
    ("a lone CR", "avant\rensuite"),
    ("Windows line ends", "un\r\ndeux\r\n"),
    ("every kind of line end", "a\rb\nc\r\nd\r"),
]


class OtherProgram:
    """xclip: the owner of a selection holding `text`, until it is killed (by its pid)."""

    def __init__(self, selection: str, text: str) -> None:
        self.process = subprocess.Popen(
            ["xclip", "-quiet", "-selection", selection, "-i"],
            stdin=subprocess.PIPE,
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        self.process.stdin.write(text.encode())
        self.process.stdin.close()
        wait_for(lambda: read_selection(selection) == text.encode(), PATIENCE, f"xclip to own the {selection}")

    def stop(self) -> None:
        self.process.kill()
        self.process.wait()


@pytest.fixture
def other_program():
    started = []

    def start(selection: str, text: str) -> OtherProgram:
        program = OtherProgram(selection, text)
        started.append(program)
        return program

    yield start
    for program in started:
        program.stop()


def read_selection(selection: str) -> bytes | None:
    """What another program pastes from the selection: its owner's UTF-8 bytes."""
    try:
        result = subprocess.run(
            ["xclip", "-o", "-selection", selection, "-t", "UTF8_STRING"], capture_output=True, timeout=10
        )
    except subprocess.TimeoutExpired:
        return None
    return result.stdout if result.returncode == 0 else None


def wait_for_selection(selection: str, text: str) -> None:
    wait_for(
        lambda: read_selection(selection) == text.encode(),
        PATIENCE,
        f"the {selection} to hold {text[:40]!r}, not {(read_selection(selection) or b'')[-40:]!r}",
    )


def wait_for_file(path, text: str) -> None:
    expected = text.encode()
    try:
        wait_for(lambda: path.read_bytes() == expected, PATIENCE, f"{path.name} to hold {text[:40]!r}")
    except Exception:
        assert path.read_bytes() == expected


def start_with_file(start_notepad, files, text: str):
    path = files / "texte.txt"
    path.write_bytes(text.encode())
    session = start_notepad("texte.txt")
    first = text.split("\n")[0]
    wait_for(lambda: editor_lines(session.driver)[:1] == [first], PATIENCE, "the launch file")
    return session, path, keyboard(session)


def keyboard(session):
    """Presses keys in the notepad's window with real (XTEST) key events."""
    criteria = main_window_criteria(session.program_pid)
    return lambda *keys: focus_and_type(*keys, **criteria)


def screen_point(session, script: str) -> tuple[int, int]:
    """The screen position of the point `script` answers as [left, top] inside the page."""
    left, top = session.driver.execute_script(script)
    window = window_ids(**main_window_criteria(session.program_pid))[0]
    geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return int(geometry["X"]) + int(left), int(geometry["Y"]) + int(top)


def middle_click(point: tuple[int, int]) -> None:
    xdotool("mousemove", "--sync", str(point[0]), str(point[1]))
    xdotool("click", "2")


INSIDE_LINE = """
const [number, column] = arguments;
const line = document.querySelectorAll('.cm-content .cm-line')[number - 1];
const range = document.createRange();
range.setStart(line.firstChild, column);
const box = range.getBoundingClientRect();
return [box.left + 1, box.top + box.height / 2];
"""


def test_cut_paste_and_save_keep_every_character(start_notepad, files):
    text = "\n".join(text for _, text in TRICKY_TEXTS)
    session, path, keys = start_with_file(start_notepad, files, text)
    keys("ctrl+a", "ctrl+x")
    wait_for_selection("clipboard", text)
    wait_for(lambda: editor_lines(session.driver) == [""], PATIENCE, "the text cut")
    keys("ctrl+v")
    # The menu's paste, then the save, come another way than the keys: each waits for the one before.
    lines = len(re.split(r"\r\n?|\n", text))
    wait_for(lambda: len(editor_lines(session.driver)) == lines, PATIENCE, "the text pasted")
    menu_command(session.driver, "Édition", "paste")
    wait_for(lambda: len(editor_lines(session.driver)) == 2 * lines - 1, PATIENCE, "the text pasted again")
    keys("ctrl+s")
    wait_for_file(path, text + text)


def test_each_text_goes_both_ways_between_the_notepad_and_another_program(start_notepad, files, other_program):
    session, path, keys = start_with_file(start_notepad, files, "")
    for label, text in TRICKY_TEXTS:
        pasted = other_program("clipboard", text)
        keys("ctrl+a", "ctrl+v", "ctrl+s")
        wait_for_file(path, text)
        pasted.stop()
        # Selecting offers the primary selection; copying, the clipboard.
        keys("ctrl+a")
        wait_for_selection("primary", text)
        keys("ctrl+c")
        wait_for_selection("clipboard", text)


def test_a_text_of_a_few_megabytes_goes_both_ways(start_notepad, files, other_program):
    text = "".join(f"ligne {number}\u00a0: «\u00a0donnée\u00a0»\t{number * 7}\u202f€ ж\n" for number in range(90_000))
    assert len(text.encode()) > 4_000_000
    session, path, keys = start_with_file(start_notepad, files, "")
    other_program("clipboard", text)
    keys("ctrl+v", "ctrl+s")
    wait_for_file(path, text)
    keys("ctrl+a")
    wait_for_selection("primary", text)
    keys("ctrl+c")
    wait_for_selection("clipboard", text)


def test_middle_click_pastes_the_primary_selection_where_it_points(start_notepad, files, other_program):
    session, path, keys = start_with_file(start_notepad, files, "abc\u00a0def\nligne deux\n")
    # Another program's selection, at the point clicked, the text around it untouched.
    other_program("primary", "«\u00a0ici\u00a0»\t")
    middle_click(screen_point(session, INSIDE_LINE.replace("arguments", "[2, 3]")))
    keys("ctrl+s")
    wait_for_file(path, "abc\u00a0def\nlig«\u00a0ici\u00a0»\tne deux\n")
    # The notepad's own selection, pasted elsewhere in it.
    keys("ctrl+Home", "shift+End")
    wait_for_selection("primary", "abc\u00a0def")
    middle_click(screen_point(session, INSIDE_LINE.replace("arguments", "[2, 0]")))
    keys("ctrl+s")
    wait_for_file(path, "abc\u00a0def\nabc\u00a0deflig«\u00a0ici\u00a0»\tne deux\n")
    # The middle button on a tab still closes it, and pastes nothing.
    keys("ctrl+t")
    wait_for(
        lambda: len(session.driver.find_elements("css selector", "#tabbar [role=tab]")) == 2, PATIENCE, "a new tab"
    )
    middle_click(
        screen_point(
            session,
            """
      const box = document.querySelectorAll('#tabbar [role=tab]')[1].getBoundingClientRect();
      return [box.left + box.width / 2, box.top + box.height / 2];""",
        )
    )
    wait_for(
        lambda: len(session.driver.find_elements("css selector", "#tabbar [role=tab]")) == 1,
        PATIENCE,
        "the new tab closed",
    )
    assert title(session.driver).startswith("texte.txt")
    assert path.read_bytes() == "abc\u00a0def\nabc\u00a0deflig«\u00a0ici\u00a0»\tne deux\n".encode()


def test_a_selection_in_a_field_of_the_page_is_offered_in_place_of_the_text(start_notepad, files):
    session, path, keys = start_with_file(start_notepad, files, "le\u00a0texte")
    keys("ctrl+a")
    wait_for_selection("primary", "le\u00a0texte")
    keys("ctrl+f")
    wait_for(
        lambda: session.driver.find_elements("css selector", ".cm-search input[name=search]"),
        PATIENCE,
        "the search field",
    )
    xdotool("type", "--delay", "20", "cherche")
    keys("ctrl+a")
    wait_for_selection("primary", "cherche")
    keys("ctrl+c")
    wait_for_selection("clipboard", "cherche")
