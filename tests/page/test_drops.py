"""Drops from another program, as a person makes them: a real drag from another X client onto the
window. Every drop is the page's: a file opens in a tab, text lands where it was dropped, and a
dropped web link never takes the window away from the editor."""

import pytest

from drag_source import DragSource
from notepad_harness import PATIENCE, main_window_criteria, wait_for, window_ids, xdotool
from page_actions import click_editor, editor_lines, notices, type_text, wait_for_lines
from test_tabs import restored, tabs, wait_for_tabs

LINK = "https://example.org/rapport?id=1"
# Where each part of the window is dropped on: a point inside its element.
TARGETS = {
    "text": ".cm-content",
    "menu bar": "#menubar",
    "tab bar": "#tabbar",
    "status bar": "#statusbar",
}


def screen_point(session, selector: str) -> tuple[int, int]:
    """The screen position of a point inside the element: its box's middle, left part."""
    driver = session.driver
    box = driver.execute_script(
        "const box = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return [box.left, box.top, box.width, box.height];",
        selector,
    )
    window = window_ids(**main_window_criteria(session.program_pid))[0]
    geometry = dict(line.strip().split("=", 1) for line in xdotool("getwindowgeometry", "--shell", window).splitlines())
    return (int(geometry["X"]) + int(box[0] + min(box[2] / 4, 200)), int(geometry["Y"]) + int(box[1] + box[3] / 2))


def drop(session, types: dict[str, str], target: str) -> list[str]:
    """Drags `types` from another program onto the target; returns the types the window asked for."""
    with DragSource(types) as source:
        source.drag_to(*screen_point(session, TARGETS[target]))
        return source.requested


def still_the_editor(session, text: list[str]) -> None:
    """The window shows the editor with `text`, and no box asks about leaving it."""
    driver = session.driver
    assert driver.current_url == session_url(driver)
    assert editor_lines(driver) == text
    assert window_ids(pid=session.program_pid, role="^message$") == []


def session_url(driver) -> str:
    return driver.execute_script("return location.origin") + "/notepad.php"


@pytest.fixture
def notepad(start_notepad):
    session = start_notepad()
    restored(session.driver)
    click_editor(session.driver)
    type_text(session.driver, "déjà là")
    return session


@pytest.mark.parametrize("target", ["text", "tab bar", "status bar", "menu bar"])
def test_a_file_dropped_from_a_file_manager_opens_in_a_tab(notepad, files, target):
    dropped = files / "notes du café é.txt"
    dropped.write_text("première ligne\nseconde\n")
    address = "file://" + str(dropped).replace(" ", "%20").replace("é", "%C3%A9")
    drop(notepad, {"text/uri-list": f"{address}\r\n"}, target)
    wait_for_tabs(notepad.driver, ["Sans titre*", "[notes du café é.txt]"])
    wait_for_lines(notepad.driver, ["première ligne", "seconde", ""])
    # The text typed before is as it was: no address, no file text inserted into it.
    notepad.driver.execute_script("document.querySelector('#tabbar [role=tab]').click()")
    wait_for_lines(notepad.driver, ["déjà là"])
    assert notices(notepad.driver) == []


def sentinel_drop(session) -> None:
    """Drops a word on the text and waits for it: drops are handled in order, so whatever an
    earlier drop did has been done by then."""
    drop(session, {"text/plain": "fin"}, "text")
    wait_for(lambda: "fin" in "".join(editor_lines(session.driver)), PATIENCE, "the sentinel drop")


@pytest.mark.parametrize("target", ["text", "tab bar", "status bar", "menu bar"])
@pytest.mark.parametrize(
    "types",
    [
        {"text/uri-list": f"{LINK}\r\n", "text/plain": LINK},
        {"text/uri-list": f"{LINK}\r\n"},
    ],
    ids=["link with its text", "link alone"],
)
def test_a_dropped_web_link_never_takes_the_window(notepad, types, target):
    drop(notepad, types, target)
    sentinel_drop(notepad)
    text = "".join(editor_lines(notepad.driver))
    # On the text the link is text, as the engine offers it; elsewhere nothing happens.
    assert text.count(LINK) == (1 if target == "text" else 0)
    assert sorted(text.replace(LINK, "")) == sorted("déjà làfin")
    still_the_editor(notepad, editor_lines(notepad.driver))
    assert tabs(notepad.driver) == ["[Sans titre*]"]


def test_dropped_text_is_inserted_where_it_is_dropped(notepad):
    drop(notepad, {"text/plain": "glissé "}, "text")
    wait_for(lambda: "glissé " in editor_lines(notepad.driver)[0], PATIENCE, "the dropped text")
    assert sorted(editor_lines(notepad.driver)[0]) == sorted("glissé déjà là")
    still_the_editor(notepad, editor_lines(notepad.driver))


def test_a_download_the_page_starts_is_refused_with_a_notice(notepad, home):
    # As a script of the page (or one it lets in) would: a frame to a file sent as an attachment.
    notepad.driver.execute_script(
        """
        const frame = document.createElement('iframe');
        frame.src = '/__download/rapport.odt';
        document.body.append(frame);"""
    )
    wait_for(
        lambda: any("«\u00a0rapport.odt\u00a0» n’a pas été téléchargé" in text for text in notices(notepad.driver)),
        PATIENCE,
        "the refused download's notice",
    )
    assert not any(path.name == "rapport.odt" for path in home.rglob("*"))
    still_the_editor(notepad, ["déjà là"])
