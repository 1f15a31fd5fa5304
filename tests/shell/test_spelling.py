"""Spell checking in the real program: the engine underlines misspelt French words in text
the page marks for checking, and only there."""

import io

import pytest
from PIL import Image

from notepad_harness import PATIENCE, focus_window, wait_for, xdotool

# A field in one half of the page, marked (or not) for spell checking, its text large enough
# to see the underlines.
FIELD = """
    const [id, checked, top] = arguments;
    const field = document.createElement('div');
    field.id = id;
    field.contentEditable = 'true';
    field.spellcheck = checked;
    field.style.cssText = `position:fixed; left:0; right:0; top:${top}%; height:50%;`
                        + 'font:40px sans-serif; background:#fff; color:#000; z-index:9';
    document.body.append(field);
    field.focus();
"""


def underlined(session, half: str) -> int:
    """How many pixels of the page's top or bottom half are drawn in the red of a spelling
    underline."""
    image = Image.open(io.BytesIO(session.driver.get_screenshot_as_png())).convert("RGB")
    width, height = image.size
    box = (0, 0, width, height // 2) if half == "top" else (0, height // 2, width, height)
    return sum(1 for red, green, blue in image.crop(box).getdata() if red > 150 and green < 90 and blue < 90)


def type_into_new_field(session, id: str, checked: bool, half: str, text: str) -> None:
    session.driver.execute_script(FIELD, id, checked, 0 if half == "top" else 50)
    focus_window(pid=session.program_pid, name="^Tessavin Notepad$")
    # A word is checked once it is finished: the space after it ends it.
    xdotool("type", "--delay", "20", text + " ")
    wait_for(
        lambda: session.driver.execute_script("return document.getElementById(arguments[0]).textContent.trim()", id)
        == text,
        PATIENCE,
        f"the text typed into {id}",
    )


@pytest.mark.parametrize(
    "checked, text, marked",
    [
        (True, "une maisonn", True),  # misspelt French
        (True, "une maison bleue", False),  # right in French
        (True, "a blue house", False),  # right in English
        (False, "une maisonn", False),  # the page did not ask for checking
    ],
)
def test_misspelt_words_are_underlined_where_the_page_asks(session, checked, text, marked):
    type_into_new_field(session, "tried", checked, "top", text)
    if marked:
        wait_for(lambda: underlined(session, "top") > 20, PATIENCE, "the underline")
        return
    # A misspelt word typed afterwards, in a checked field: once it is underlined, the
    # checker has been through the first text too.
    type_into_new_field(session, "witness", True, "bottom", "fautte")
    wait_for(lambda: underlined(session, "bottom") > 20, PATIENCE, "the witness's underline")
    assert underlined(session, "top") == 0
