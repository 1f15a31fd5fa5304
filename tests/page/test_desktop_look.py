"""The page as the desktop's accessibility settings ask: the high-contrast theme and a larger
text size, set the way the desktop hands them to every program (the GTK theme, the screen's
font resolution that the text-scaling factor sets)."""

from pathlib import Path

import pytest

from notepad_harness import (
    DriverSession,
    SessionBus,
    ctest_setting,
    main_window_criteria,
    program_environment,
    window_geometry,
    window_ids,
)
from page_actions import wait_ready

LOOK = """
// A colour of the palette as the engine resolves it.
const probe = document.body.appendChild(document.createElement('div'));
probe.style.color = 'var(--border)';
const border = getComputedStyle(probe).color;
probe.remove();
const text = getComputedStyle(document.querySelector('.cm-content'));
return {
  border,
  text: text.color,
  background: getComputedStyle(document.querySelector('.cm-editor')).backgroundColor,
  width: innerWidth,
};
"""


@pytest.mark.parametrize(
    "theme, scale, border, text, background",
    [
        ("Adwaita", "1", "rgb(223, 226, 230)", "rgb(31, 35, 40)", "rgb(255, 255, 255)"),
        ("HighContrast", "1", "rgb(0, 0, 0)", "rgb(0, 0, 0)", "rgb(255, 255, 255)"),
        ("Adwaita", "1.5", "rgb(223, 226, 230)", "rgb(31, 35, 40)", "rgb(255, 255, 255)"),
        ("HighContrast", "2", "rgb(0, 0, 0)", "rgb(0, 0, 0)", "rgb(255, 255, 255)"),
    ],
)
def test_the_page_follows_the_high_contrast_theme_and_the_text_size(
    page_server, home, files, monkeypatch, theme, scale, border, text, background
):
    monkeypatch.chdir(files)
    program = Path(ctest_setting("NOTEPAD_BINARY_DIR")) / "tessavin-notepad"
    with SessionBus() as bus:
        env = program_environment(home, bus, {"GTK_THEME": theme, "GDK_DPI_SCALE": scale})
        with DriverSession(program, env) as session:
            wait_ready(session.driver)
            look = session.driver.execute_script(LOOK)
            window = window_ids(**main_window_criteria(session.program_pid))[0]
            window_width = window_geometry(window)["width"]
    assert (look["border"], look["text"], look["background"]) == (border, text, background)
    # Everything is drawn larger by the factor: the window holds that much less of the page.
    assert look["width"] == pytest.approx(window_width / float(scale), rel=0.02)
